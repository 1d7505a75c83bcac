// Video files of the capture, encoded by ffmpeg running as a child process (started with an
// argument list, never through a shell).
#pragma once
#include <cstddef>
#include <cstdint>

// Starts ffmpeg reading RGB24 frames of width x height at fps, writing a silent video to a
// temporary file beside `path`. The container and codec follow the name: .mkv lossless FFV1,
// .mp4 (or anything else) H.264 yuv420p. Returns false with a one-line reason in error.
bool video_begin(const char* path, int32_t width, int32_t height, uint32_t fps, char* error,
                 std::size_t error_size);

// Sends one frame. False once the encoder has gone away.
bool video_frame(const uint8_t* rgb);

// Ends the stream, adds the audio track from `wav_path` (or none when null) and moves the result
// to the requested name. On failure nothing is left under that name.
bool video_finish(const char* wav_path, char* error, std::size_t error_size);

// Stops the encoder and removes what it wrote (after the show failed).
void video_abandon();

// True when an ffmpeg program can be found on PATH.
bool video_encoder_available();
