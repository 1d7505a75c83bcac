// What show_probe writes for every presented frame.
#pragma once
#include <cstdint>

#include "driver/demo.h"
#include "driver/random.h"
#include "driver/show.h"
#include "graphics/video.h"
#include "support/frame_hash.h"

struct PresentRecord {
    int32_t frame_counter;
    uint8_t feedback_on, invert_on, blur_on, plasma_on, landscape_on, radial_blur_on, depth16_on;
    uint8_t bits_per_pixel;
    uint32_t rand_state;
    uint8_t has_pixels;  // 320 x 240 RGB24 follow the record
    uint64_t hash;       // of the presented frame, as RGB24
};

// The show's state now, at a present of the frame rgb (width x height RGB24).
inline PresentRecord current_present_record(const uint8_t* rgb, int32_t width, int32_t height) {
    PresentRecord r{};
    r.frame_counter = frame_counter;
    r.feedback_on = feedback_on;
    r.invert_on = invert_on;
    r.blur_on = blur_on;
    r.plasma_on = plasma_on;
    r.landscape_on = landscape_on;
    r.radial_blur_on = radial_blur_on;
    r.depth16_on = depth16_on;
    r.bits_per_pixel = video_mode.mode_info.bits_per_pixel;
    r.rand_state = rand_state;
    r.hash = width == 320 && height == 240 ? frame_hash(rgb) : 0;
    return r;
}
