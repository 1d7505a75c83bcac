// What show_probe writes for every presented frame.
#pragma once
#include <cstdint>

struct PresentRecord {
    int32_t frame_counter;
    uint8_t feedback_on, invert_on, blur_on, plasma_on, landscape_on, radial_blur_on, depth16_on;
    uint8_t bits_per_pixel;
    uint32_t rand_state;
    uint8_t has_pixels;  // 320 x 240 RGB24 follow the record
    uint64_t hash;       // of the presented frame, as RGB24
};
