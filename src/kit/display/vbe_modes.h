// The mode list every host offers, like a VBE 2.0 adapter's: 640 x 400 at 8 bits a pixel, and
// 640 x 480 and 320 x 240 at 8, 16 and 32 (16 bits as red 5 at 11, green 6 at 5, blue 5 at 0; 32
// as blue, green, red and an unused byte). vbe_detect and vbe_get_mode_info (platform/display.h)
// are defined here for every host, over this list and host_display_available.
#pragma once
#include <cstdint>

#include "platform/display.h"

// The largest listed mode's frame: 640 x 480 pixels.
inline constexpr int32_t kVbeLargestModePixels = 640 * 480;

// The description of a listed mode; false for a number not in the list.
bool vbe_mode_describe(int32_t mode, ModeInfo* info);
