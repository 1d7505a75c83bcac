// A progress bar for long captures, on standard error, only when that is a terminal. It keeps to
// a line of its own: it never writes over a line the show wrote, and it is gone before the show's
// shutdown output begins.
#pragma once
#include <cstdint>

// Returns whether the bar is shown.
bool progress_begin(uint32_t expected_frames);
// Redraws the bar now and then.
void progress_frame(uint32_t frames_done);
// Clears the bar; the show's next text then starts where the bar stood.
void progress_end();
