// What three-capture writes: the raw frames, the PNG files, the video and the sound track. Every
// file goes to a temporary first and takes its name only when it is whole; a failed output
// leaves nothing under its name, and the others are kept.
#pragma once
#include <cstddef>
#include <cstdint>

#include "hosts/capture/capture_options.h"
#include "kit/display/memory_framebuffer.h"

// Makes every output's temporary and starts ffmpeg, before the show runs. With --raw -, standard
// output is kept for the frames alone and the show's own text goes to standard error from here
// on. False with a one-line reason in `error`; nothing is left behind then.
bool outputs_open(const CaptureOptions& options, char* error, std::size_t error_size);

// Whether any output wants the presented frames; whether any wants the music.
bool outputs_want_frames();
bool outputs_want_music();

// Takes one presented frame. A closed pipe on standard output (or a named pipe) ends the capture
// at once, quietly (capture_stop_now); any other failure is reported by outputs_finish.
void outputs_frame(const MemoryFramebuffer& framebuffer);

// The show waited `milliseconds`: the video holds its last frame that long and the music plays on.
void outputs_wait(uint32_t milliseconds);

// After the show: ends every output and gives each its name. Prints a line of its own, on a new
// line, for every output that failed. Returns the exit status: 0, or 1 when any output failed.
int outputs_finish();
