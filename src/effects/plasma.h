// Sine tables and the plasma.
#pragma once
#include <cstdint>

#include "driver/show_state.h"

// Where the plasma's waves stand; each call moves them on.
struct PlasmaPhases {
    int32_t row_phase;
    int32_t column_sine_phase;
    int32_t column_cosine_phase;
    bool operator==(const PlasmaPhases&) const = default;
};
inline constexpr PlasmaPhases& plasma_phases = show_record<PlasmaPhases>;

// One entry a whole degree, built once at start-up.
struct TrigTables {
    int32_t cosine_table[360];  // 128 * cos, truncated
    int32_t sine_table[360];    // 64 * sin, truncated
    bool operator==(const TrigTables&) const = default;
};
inline constexpr TrigTables& trig_tables = show_record<TrigTables>;
inline constexpr int32_t (&cosine_table)[360] = trig_tables.cosine_table;
inline constexpr int32_t (&sine_table)[360] = trig_tables.sine_table;

// Fills the two tables and sets the phases to 0.
void build_trig_tables();
// The plasma over the rectangle, one generator number a pixel, visible or not; moves the phases on.
void draw_plasma(int16_t x0, int16_t y0, int16_t width, int16_t height);
