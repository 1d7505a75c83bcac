// Whole-frame filters over back_buffer, each one pass in place.
#pragma once
#include <cstdint>

// Averages back_buffer with history_buffer, then copies back_buffer into history_buffer.
void feedback_blend();
// 3 x 3 box blur, in place, in increasing address order.
void box_blur();
// Streaks the frame toward its centre; strength is negative (0 or more changes nothing).
void radial_blur(int32_t strength);
// 255 minus each of the first count bytes.
void invert_bytes(uint8_t* buffer, int32_t count);
