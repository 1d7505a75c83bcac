#include "detmath.hpp"

#include <cmath>

namespace datagen {

double det_sin(double x) {
    const double two_pi = 2.0 * kPi;
    double r = x - std::floor(x / two_pi + 0.5) * two_pi;  // -pi .. pi
    if (r > kPi / 2.0) {
        r = kPi - r;
    } else if (r < -kPi / 2.0) {
        r = -kPi - r;
    }
    // Taylor series: on -pi/2 .. pi/2 the terms past r^17 are below 1e-15.
    const double r2 = r * r;
    double term = r;
    double sum = r;
    for (int n = 1; n <= 8; ++n) {
        term *= -r2 / static_cast<double>((2 * n) * (2 * n + 1));
        sum += term;
    }
    return sum;
}

double det_cos(double x) {
    return det_sin(x + kPi / 2.0);
}

double det_exp(double x) {
    if (x < -700.0) return 0.0;
    int halvings = 0;
    double r = x;
    while (r > 0.25 || r < -0.25) {
        r /= 2.0;  // exact
        ++halvings;
    }
    double term = 1.0;
    double sum = 1.0;
    for (int n = 1; n < 16; ++n) {
        term *= r / n;
        sum += term;
    }
    while (halvings-- > 0) sum *= sum;
    return sum;
}

double det_pow2(double x) {
    return det_exp(x * 0.69314718055994530942);
}

double det_log2(double x) {
    if (!(x > 0.0)) return -1e300;
    double exponent = 0.0;
    while (x >= 2.0) {
        x /= 2.0;  // exact
        exponent += 1.0;
    }
    while (x < 1.0) {
        x *= 2.0;
        exponent -= 1.0;
    }
    // ln x = 2 atanh(y) with y = (x - 1) / (x + 1), here at most 1/3.
    const double y = (x - 1.0) / (x + 1.0);
    const double y2 = y * y;
    double power = y;
    double sum = y;
    for (int n = 1; n <= 20; ++n) {
        power *= y2;
        sum += power / static_cast<double>(2 * n + 1);
    }
    return exponent + 2.0 * sum / 0.69314718055994530942;
}

// atan on 0..1 by the half-angle shift to |t| <= tan(pi/8) and the odd series.
static double atan_unit(double t) {
    bool shifted = false;
    if (t > 0.41421356237309503) {
        t = (t - 1.0) / (t + 1.0);
        shifted = true;
    }
    const double t2 = t * t;
    double power = t;
    double sum = t;
    for (int n = 1; n <= 14; ++n) {
        power *= -t2;
        sum += power / static_cast<double>(2 * n + 1);
    }
    return shifted ? kPi / 4.0 + sum : sum;
}

double det_atan2(double y, double x) {
    if (x == 0.0 && y == 0.0) return 0.0;
    const double ax = x < 0.0 ? -x : x;
    const double ay = y < 0.0 ? -y : y;
    double a = ay <= ax ? atan_unit(ay / ax) : kPi / 2.0 - atan_unit(ax / ay);
    if (x < 0.0) a = kPi - a;
    return y < 0.0 ? -a : a;
}

uint32_t hash2(int32_t x, int32_t y, uint32_t seed) {
    uint32_t h = seed ^ 0x9E3779B9u;
    h ^= static_cast<uint32_t>(x) * 0x85EBCA6Bu;
    h = (h << 13) | (h >> 19);
    h ^= static_cast<uint32_t>(y) * 0xC2B2AE35u;
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    h *= 0x846CA68Bu;
    h ^= h >> 16;
    return h;
}

double value_noise(double x, double y, uint32_t seed) {
    const double fx = std::floor(x);
    const double fy = std::floor(y);
    const int32_t ix = static_cast<int32_t>(fx);
    const int32_t iy = static_cast<int32_t>(fy);
    double tx = x - fx;
    double ty = y - fy;
    tx = tx * tx * (3.0 - 2.0 * tx);
    ty = ty * ty * (3.0 - 2.0 * ty);
    auto corner = [&](int32_t cx, int32_t cy) {
        return (hash2(cx, cy, seed) >> 8) * (1.0 / 16777216.0);
    };
    const double a = corner(ix, iy);
    const double b = corner(ix + 1, iy);
    const double c = corner(ix, iy + 1);
    const double d = corner(ix + 1, iy + 1);
    const double top = a + (b - a) * tx;
    const double bottom = c + (d - c) * tx;
    return top + (bottom - top) * ty;
}

double fractal_noise(double x, double y, int octaves, uint32_t seed) {
    double sum = 0.0;
    double weight = 1.0;
    double total = 0.0;
    for (int o = 0; o < octaves; ++o) {
        sum += value_noise(x, y, seed + static_cast<uint32_t>(o) * 7919u) * weight;
        total += weight;
        weight *= 0.5;
        x *= 2.0;
        y *= 2.0;
    }
    return sum / total;
}

}  // namespace datagen
