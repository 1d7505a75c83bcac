// A progress bar for long captures, on standard error, only when that is a terminal.
#pragma once
#include <cstdint>

void progress_begin(uint32_t expected_frames);
void progress_frame(uint32_t frames_done);
void progress_end();
