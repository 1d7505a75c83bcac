#include "effects/plasma.h"

#include <algorithm>
#include <cmath>

#include "driver/random.h"
#include "graphics/pixel.h"

// Slightly above pi; a few table entries depend on it.
static constexpr double kPi = 3.141592654;

void build_trig_tables() {
    for (int32_t k = 0; k < 360; ++k) {
        const double theta = static_cast<double>(k) * kPi / 180.0;
        cosine_table[k] = static_cast<int32_t>(128.0 * std::cos(theta));
        sine_table[k] = static_cast<int32_t>(64.0 * std::sin(theta));
    }
    plasma_phases = {0, 0, 0};
}

// The column term of the blue value, low 8 bits, for every visible column of one call. Scratch,
// not state: each call fills what it reads.
static uint8_t column_term[32768];

void draw_plasma(int16_t x0, int16_t y0, int16_t width, int16_t height) {
    const PlasmaPhases ph = plasma_phases;
    plasma_phases.row_phase += 1;
    plasma_phases.column_sine_phase += 4;
    plasma_phases.column_cosine_phase += 1;
    if (width <= 0 || height <= 0) return;

    // x0 + j is formed in 16 bits; past 32767 it wraps to a negative column, which is clipped.
    // So the visible columns are those with 0 <= x0 + j < frame width, likewise for rows.
    const int32_t frame_w = back_buffer != nullptr ? video_mode.width : 0;
    const int32_t frame_h = back_buffer != nullptr ? video_mode.height : 0;
    const int32_t j_begin = std::clamp<int32_t>(-x0, 0, width);
    const int32_t j_end = std::clamp<int32_t>(frame_w - x0, j_begin, width);
    const int32_t i_begin = std::clamp<int32_t>(-y0, 0, height);
    const int32_t i_end = std::clamp<int32_t>(frame_h - y0, i_begin, height);

    for (int32_t j = j_begin; j < j_end; ++j) {
        const int32_t sa = (ph.column_sine_phase + 2 * j) % 360;
        const int32_t ca = (ph.column_cosine_phase + 2 * j) % 360;
        column_term[j] = static_cast<uint8_t>(sine_table[sa] + 2 * cosine_table[ca]);
    }
    const uint8_t green[2] = {static_cast<uint8_t>(150 - cosine_table[0]),
                              static_cast<uint8_t>(150 - cosine_table[1])};

    // One generator number per pixel of the rectangle, visible or not, in row order.
    for (int32_t i = 0; i < height; ++i) {
        if (i < i_begin || i >= i_end) {
            for (int32_t j = 0; j < width; ++j) demo_rand();
            continue;
        }
        const uint8_t row_term = static_cast<uint8_t>(sine_table[(ph.row_phase + 2 * i) % 360]);
        for (int32_t j = 0; j < j_begin; ++j) demo_rand();
        uint8_t* p = back_buffer + ((y0 + i) * frame_w + x0 + j_begin) * 4;
        for (int32_t j = j_begin; j < j_end; ++j, p += 4) {
            p[0] = static_cast<uint8_t>(row_term + column_term[j]);
            p[1] = green[demo_rand() % 2];
            p[2] = 100;
            p[3] = 0;
        }
        for (int32_t j = j_end; j < width; ++j) demo_rand();
    }
}
