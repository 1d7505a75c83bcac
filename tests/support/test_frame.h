// Helpers shared by the unit tests: a fresh 320 x 240 x 32 frame on the headless display.
#pragma once
#include <cstdint>

#include "graphics/video.h"

// Sets the show's mode on the headless display (all buffers zero). Returns set_video_mode's result.
int32_t use_test_mode(int32_t width = 320, int32_t height = 240, int32_t bits = 32);

// The four bytes of back_buffer's pixel (x, y).
inline uint8_t* frame_pixel(int32_t x, int32_t y) {
    return back_buffer + (y * video_mode.width + x) * 4;
}
