// Arithmetic that gives the same bits on every machine and at every optimisation level: only
// +, -, *, /, floor and sqrt, which IEEE 754 rounds exactly, never the C library's transcendental
// functions, whose last bits differ between library versions.
#pragma once

#include <cstdint>

namespace datagen {

inline constexpr double kPi = 3.14159265358979323846;

double det_sin(double x);
double det_cos(double x);
double det_exp(double x);
double det_atan2(double y, double x);
double det_pow2(double x);  // 2 to the power x
double det_log2(double x);  // x > 0

// A small linear congruential generator: the same sequence on every platform.
struct Rng {
    uint32_t state;
    uint32_t next() {
        state = state * 1664525u + 1013904223u;
        return state;
    }
    // 0 <= unit() < 1, from the top 24 bits.
    double unit() { return (next() >> 8) * (1.0 / 16777216.0); }
    double bipolar() { return unit() * 2.0 - 1.0; }
    int below(int n) { return static_cast<int>((next() >> 8) % static_cast<uint32_t>(n)); }
};

uint32_t hash2(int32_t x, int32_t y, uint32_t seed);

// Smooth value noise in 0..1, and a sum of octaves of it, also in 0..1.
double value_noise(double x, double y, uint32_t seed);
double fractal_noise(double x, double y, int octaves, uint32_t seed);

inline double clamp01(double v) {
    return v < 0.0 ? 0.0 : (v > 1.0 ? 1.0 : v);
}
inline double smoothstep(double e0, double e1, double x) {
    double t = clamp01((x - e0) / (e1 - e0));
    return t * t * (3.0 - 2.0 * t);
}

}  // namespace datagen
