// three-capture's audio track: the music as the show played it, rendered offline to a WAV file.
#pragma once
#include <cstddef>

// Creates the file the track is written into: a temporary one beside `path`, so that a path
// that cannot be written is found before the show runs. Returns false with a one-line reason in
// `error` when it cannot be created.
bool capture_audio_open(const char* path, char* error, std::size_t error_size);

// Renders the module that play started, once, from its first order, as 48 kHz 16-bit stereo PCM
// for exactly round(seconds * 48000) sample frames (silence after the song's end, or throughout
// when no module plays), and moves the finished file to `path`. Opens the temporary file itself
// when capture_audio_open was not called. Returns false with a one-line reason in `error`; then
// nothing is left under `path` (an earlier file of that name is kept as it was).
bool capture_write_audio(const char* path, double seconds, char* error, std::size_t error_size);
