// three-capture's sound track: the music as the show played it, rendered offline from its first
// order on a thread of its own while the show runs, as 48 kHz 16-bit stereo PCM, into a WAV file
// (a temporary beside the requested name, renamed into place once complete), into the writing end
// of a pipe (the video encoder's sound input), or both. One track at a time.
#pragma once
#include <cstddef>
#include <cstdint>

// The longest track a WAV file holds: its data chunk's size is a 32-bit field.
inline constexpr uint64_t kCaptureAudioMaxFrames = (0xFFFFFFFFull - 36) / 4;

// Prepares a track for the WAV file `wav_path` (null for none), whose temporary is made now, so
// that a name that cannot be written is found before the show runs, and for the pipe `pipe_fd`
// (-1 for none), which the track closes when it ends. False with a one-line reason in `error`;
// nothing is left behind then.
bool capture_audio_open(const char* wav_path, int pipe_fd, char* error, std::size_t error_size);

// Starts rendering the module the show's play started. Call it once the show has started its
// music (at its first presented frame); capture_audio_finish starts it when nothing did.
void capture_audio_start();

// Lets the render go as far as `frames` sample frames: the track holds at least that many.
void capture_audio_due(uint64_t frames);

// Ends the track at exactly `frames` sample frames (silence after the song's end, or throughout
// when no module plays): waits for the render, closes the pipe and completes the WAV file.
// *sound_sent tells whether the pipe took the whole track. False when the WAV file could not be
// written, with a one-line reason in `error`; it is removed then. A failing target does not stop
// the other one.
bool capture_audio_finish(uint64_t frames, bool* sound_sent, char* error, std::size_t error_size);

// Then moves the WAV file to its name. False with a one-line reason; nothing is left under the
// name then (an earlier file of that name stays as it was).
bool capture_audio_commit(char* error, std::size_t error_size);

// Stops the render, closes the pipe and removes the temporary WAV file. Nothing when no track is
// open.
void capture_audio_abandon();
