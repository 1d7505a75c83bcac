#include "effects/plasma.h"

#include <cmath>

#include "driver/random.h"
#include "graphics/pixel.h"

int32_t cosine_table[360];
int32_t sine_table[360];
PlasmaPhases plasma_phases = {0, 0, 0};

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

void draw_plasma(int16_t x0, int16_t y0, int16_t width, int16_t height) {
    for (int32_t i = 0; i < height; ++i) {
        for (int32_t j = 0; j < width; ++j) {
            const int32_t ra = (plasma_phases.row_phase + 2 * i) % 360;
            const int32_t sa = (plasma_phases.column_sine_phase + 2 * j) % 360;
            const int32_t ca = (plasma_phases.column_cosine_phase + 2 * j) % 360;
            const uint8_t blue =
                static_cast<uint8_t>(sine_table[ra] + sine_table[sa] + 2 * cosine_table[ca]);
            const uint8_t green = static_cast<uint8_t>(150 - cosine_table[demo_rand() % 2]);
            put_pixel(static_cast<int16_t>(x0 + j), static_cast<int16_t>(y0 + i), 100, green, blue,
                      0);
        }
    }
    plasma_phases.row_phase += 1;
    plasma_phases.column_sine_phase += 4;
    plasma_phases.column_cosine_phase += 1;
}
