// Pieces of the headless host that its files share.
#pragma once
#include <cstdint>

#include "platform/display.h"

// The framebuffer of the active mode (null when none), and its description.
const uint8_t* capture_framebuffer(ModeInfo* info);
// The presented frame as RGB24, rows top to bottom (x_resolution * y_resolution * 3 bytes).
void capture_frame_rgb(uint8_t* out);
// Delivers the scripted key events due after `frames` presented frames.
void capture_deliver_events(uint32_t frames);
// Back to the state of a fresh process: no frames presented, no event delivered, no handler
// attached, the framebuffer given back (capture_reset_show).
void capture_rewind_display();
void capture_rewind_keyboard();
