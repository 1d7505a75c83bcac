// The pixel writer: the single door through which everything the show draws enters back_buffer.
#pragma once
#include <cmath>
#include <cstdint>

#include "graphics/video.h"

// The float nearest 1/255 (bit pattern 0x3B808081).
inline constexpr float kAlphaUnit = 1.0f / 255.0f;

// The weight of the colour already in the frame, rounded to single precision first: alpha 255
// gives exactly 1.
inline double blend_factor(uint8_t alpha) {
    const float f = static_cast<float>(alpha) * kAlphaUnit;
    return static_cast<double>(f);
}

// Blends one channel with a factor from blend_factor. Every term is exact in double; the sum is
// truncated.
inline uint8_t blend_with_factor(uint8_t old_value, uint8_t value, double factor) {
    return static_cast<uint8_t>(static_cast<double>(old_value) * factor +
                                (1.0 - factor) * static_cast<double>(value));
}

// Blends one channel: alpha/255 of the old value stays. alpha must be 1..255. Kept for
// completeness; the show blends through store_pixel and blend tables.
inline uint8_t blend_channel(uint8_t old_value, uint8_t value, uint8_t alpha) {
    return blend_with_factor(old_value, value, blend_factor(alpha));
}

// One alpha's blend as a table. The blend's double terms are exact, so the truncated sum is
// value + floor((old - value) * factor): one lookup by the difference, for callers that blend
// many pixels at the same alpha. Gives exactly what blend_channel gives.
struct BlendTable {
    int16_t delta[511];  // by old - value + 255
};

inline void make_blend_table(uint8_t alpha, BlendTable* table) {
    const double factor = blend_factor(alpha);
    for (int32_t d = -255; d <= 255; ++d)
        table->delta[d + 255] = static_cast<int16_t>(std::floor(static_cast<double>(d) * factor));
}

inline uint8_t blend_from_table(const BlendTable& table, uint8_t old_value, uint8_t value) {
    return static_cast<uint8_t>(value + table.delta[old_value - value + 255]);
}

// Stores a pixel of the frame at an address known to be inside it.
inline void store_pixel(uint8_t* p, uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha) {
    if (alpha == 0) {
        p[0] = blue;
        p[1] = green;
        p[2] = red;
        p[3] = 0;
    } else {
        const double factor = blend_factor(alpha);
        p[0] = blend_with_factor(p[0], blue, factor);
        p[1] = blend_with_factor(p[1], green, factor);
        p[2] = blend_with_factor(p[2], red, factor);
    }
}

// Puts one pixel, clipped to the frame. Alpha 0 stores the colour with a 0 alpha byte; 1..255
// keeps alpha/255 of the colour already there and leaves the alpha byte alone.
inline void put_pixel(int16_t x, int16_t y, uint8_t red, uint8_t green, uint8_t blue,
                      uint8_t alpha) {
    if (x < 0 || x >= video_mode.width || y < 0 || y >= video_mode.height) return;
    uint8_t* p = back_buffer + (static_cast<int32_t>(y) * video_mode.width + x) * 4;
    store_pixel(p, red, green, blue, alpha);
}

// A straight line of opaque pixels, walked from left to right. Kept for completeness; the show
// does not call it.
void draw_line(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t red, uint8_t green,
               uint8_t blue);
