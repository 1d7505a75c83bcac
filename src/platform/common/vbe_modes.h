// The mode list every desktop host offers, like a VBE 2.0 adapter's: 320 x 240 and 640 x 480 at
// 8, 16 and 32 bits a pixel (16 bits as red 5 at 11, green 6 at 5, blue 5 at 0).
#pragma once
#include <cstdint>

#include "platform/display.h"

extern const uint16_t vbe_mode_list[];

// The description of a listed mode; false for a number not in the list.
bool vbe_mode_describe(int32_t mode, ModeInfo* info);
