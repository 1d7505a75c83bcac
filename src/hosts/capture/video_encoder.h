// Video files of the capture, encoded by ffmpeg running as a child process (started with an
// argument list, never through a shell, in a process group of its own so that a terminal's
// Ctrl+C reaches three-capture alone). ffmpeg reads the frames from one pipe and the sound track
// from another, and writes the finished file to a temporary beside the requested name, which is
// renamed into place once it is whole. The file's bytes depend only on the frames and the sound:
// fixed thread and slice counts, bit-exact flags, no metadata and no dates.
//
// The frames are written to the pipe by a thread of their own, from a queue: so the show goes on
// drawing while ffmpeg takes a frame. ffmpeg takes a frame only once it has the
// sound up to a block or two beyond it (its sound encoders' blocks are 1024 samples): the queue
// holds the frames that span kVideoLeadSamples, so that the show always gets that far ahead.
#pragma once
#include <cstddef>
#include <cstdint>

enum class VideoContainer : uint8_t {
    unknown,   // a name whose ending names no container three-capture writes
    matroska,  // .mkv: FFV1 and FLAC, lossless
    mp4,       // .mp4: H.264 (yuv420p) and AAC, for video sites
};

// The sound ffmpeg may want ahead of the frames it takes, with a margin: four sound blocks.
inline constexpr uint32_t kVideoLeadSamples = 4096;

// The container a file name asks for, by its ending in any case (".mkv", ".MP4").
VideoContainer video_container_for(const char* path);

// Starts ffmpeg for frames of width x height pixels (4 bytes each: blue, green, red, unused; rows
// top to bottom), enlarged `scale` times, at fps, and 48 kHz 16-bit stereo samples (raw, little
// endian). The sound goes to the pipe returned in *sound_fd, which the caller writes and closes.
// False with a one-line reason in `error`; nothing is left behind then.
bool video_begin(const char* path, VideoContainer container, int32_t width, int32_t height,
                 uint32_t scale, uint32_t fps, int* sound_fd, char* error, std::size_t error_size);

// Queues one frame, or `count` copies of it; waits while the queue is full. False once ffmpeg has
// gone away.
bool video_frame(const uint8_t* bgrx, uint32_t count);

// Ends the frames, so that ffmpeg can finish once the sound pipe is closed too.
void video_end_frames();

// Ends the frames and waits for ffmpeg (the sound pipe must be closed by now). False with a
// one-line reason (video_failure's); the file is removed then.
bool video_finish(char* error, std::size_t error_size);

// "ffmpeg failed to encode 'FILE'", with ": No space left on device" when ffmpeg said so. For a
// video whose frames or sound could not be sent, also after video_abandon (ffmpeg's words are
// kept until the next video begins).
void video_failure(char* error, std::size_t error_size);

// Then moves the file to the requested name. False with a one-line reason; nothing is left under
// the name then.
bool video_commit(char* error, std::size_t error_size);

// Stops ffmpeg and removes what it wrote. Nothing when no video is open.
void video_abandon();

// The same from a signal handler: kills ffmpeg and waits for it to be gone, so that it writes
// nothing more; the temporary is the atomic writer's to remove.
void video_kill_now();

// True when an ffmpeg program can be found on PATH.
bool video_encoder_available();
