// Sine tables and the plasma.
#pragma once
#include <cstdint>

struct PlasmaPhases {
    int32_t row_phase;
    int32_t column_sine_phase;
    int32_t column_cosine_phase;
};

extern int32_t cosine_table[360];  // 128 * cos, truncated
extern int32_t sine_table[360];    // 64 * sin, truncated
extern PlasmaPhases plasma_phases;

void build_trig_tables();
void draw_plasma(int16_t x0, int16_t y0, int16_t width, int16_t height);
