// The pixel writer: the single door through which everything the show draws enters back_buffer.
#pragma once
#include <cmath>
#include <cstdint>
#include <cstring>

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
// completeness; the show blends through store_pixel and BlendFactor.
inline uint8_t blend_channel(uint8_t old_value, uint8_t value, uint8_t alpha) {
    return blend_with_factor(old_value, value, blend_factor(alpha));
}

// One alpha's blend in integers. The blend's double terms are exact, so the truncated sum is
// value + floor((old - value) * factor). The factor is a float of at least 1/255 > 2^-8, so it
// has no bits below 2^-31 and factor * 2^32 is a whole number, split here into high * 2^16 + low;
// for any difference d the floor of d * factor is then (d * high + floor(d * low / 2^16)) / 2^16
// floored, both shifts arithmetic. For callers that blend many pixels at the same alpha: gives
// exactly what blend_channel gives, in loops the compiler vectorises.
struct BlendFactor {
    int32_t high;  // up to 2^16
    int32_t low;   // below 2^16
};

inline BlendFactor make_blend_factor(uint8_t alpha) {
    const int64_t scaled = static_cast<int64_t>(blend_factor(alpha) * 4294967296.0);
    return {static_cast<int32_t>(scaled >> 16), static_cast<int32_t>(scaled & 0xFFFF)};
}

// floor(d * factor) for a difference d of two channel values.
inline int32_t blend_delta(BlendFactor f, int32_t d) {
    return (d * f.high + ((d * f.low) >> 16)) >> 16;
}

// One channel blended.
inline uint8_t blend_by_factor(BlendFactor f, uint8_t old_value, uint8_t value) {
    return static_cast<uint8_t>(value + blend_delta(f, old_value - value));
}

// Integer pixel loops built twice on x86-64, for AVX2 and for the baseline, the one the processor
// runs chosen when the program loads. Integer results do not depend on the instructions chosen.
#if defined(__x86_64__) && defined(__ELF__) && !defined(__EMSCRIPTEN__)
#define WIDE_PIXEL_LOOP __attribute__((target_clones("avx2", "default")))
#else
#define WIDE_PIXEL_LOOP
#endif

// A word laid out in memory as the four bytes, whatever the host's byte order: masks and colours
// for loops that handle whole pixels.
inline uint32_t pixel_word(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3) {
    const uint8_t bytes[4] = {b0, b1, b2, b3};
    uint32_t word;
    std::memcpy(&word, bytes, 4);
    return word;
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
