// A progress bar for long captures, on standard error, only when that is a terminal.
#pragma once
#include <cstdint>

// Returns whether the bar is shown.
bool progress_begin(uint32_t expected_frames);
void progress_frame(uint32_t frames_done);
void progress_end();
