// The backdrop: the title over a sunset, a starry sky, mountains and a perspective grid. It is
// drawn under every frame and stays visible through the blur, inversion and feedback effects, so it
// has fine detail (stars, grid lines) and strong colour edges (title, sun, bars).
#include <cmath>

#include "detmath.hpp"
#include "font.hpp"
#include "pictures.hpp"

namespace datagen {

namespace {

constexpr int kW = 320;
constexpr int kH = 240;
constexpr int kHorizon = 172;
constexpr int kSunX = 160;
constexpr int kSunY = kHorizon - 4;
constexpr int kSunRadius = 58;

Col sky(int y) {
    const double t = double(y) / kHorizon;
    Col c = mix(hex(0x040214), hex(0x2A0A48), t * t);
    // A warm haze just above the horizon.
    const double haze = t * t * t * t * t * t;
    return c + hex(0x7A1A5A) * haze;
}

void draw_sky(Canvas& c) {
    for (int y = 0; y < kHorizon; ++y)
        for (int x = 0; x < kW; ++x) c.at(x, y) = to_rgb(sky(y));
}

void draw_stars(Canvas& c) {
    Rng rng{0x51A75u};
    for (int i = 0; i < 220; ++i) {
        const int x = rng.below(kW);
        const int y = rng.below(kHorizon - 30);
        const double fade = 1.0 - double(y) / (kHorizon - 30);
        const double bright = (0.35 + 0.65 * rng.unit()) * (0.4 + 0.6 * fade);
        const int hue = rng.below(3);
        Col tint = hue == 0 ? hex(0xFFFFFF) : (hue == 1 ? hex(0xBFD8FF) : hex(0xFFE0C0));
        c.blend(x, y, tint, bright);
        if (bright > 0.75) {
            // The brightest stars get a small cross.
            c.blend(x - 1, y, tint, bright * 0.45);
            c.blend(x + 1, y, tint, bright * 0.45);
            c.blend(x, y - 1, tint, bright * 0.45);
            c.blend(x, y + 1, tint, bright * 0.45);
        }
    }
    draw_sparkle(c, 34, 22, 6, hex(0xFFFFFF));
    draw_sparkle(c, 291, 40, 5, hex(0xCFE4FF));
    draw_sparkle(c, 258, 128, 4, hex(0xFFD8F0));
    draw_sparkle(c, 52, 118, 4, hex(0xFFFFFF));
}

// A row of colour per scan line, as the old copper bars were made.
void draw_copper_bar(Canvas& c, int centre, int half, Col edge, Col core) {
    for (int y = centre - half; y <= centre + half; ++y) {
        const double d = std::fabs(double(y - centre)) / (half + 1);
        const double k = 1.0 - d * d;
        Col line = mix(edge, core, k);
        line = mix(line, hex(0xFFFFFF), k > 0.93 ? (k - 0.93) / 0.07 * 0.8 : 0.0);
        for (int x = 0; x < kW; ++x) {
            // Fade the ends of the bar into the sky.
            const double ex = std::fabs(double(x) - 159.5) / 160.0;
            const double along = 1.0 - ex * ex * ex * ex;
            c.blend(x, y, line, 0.85 * along);
        }
    }
}

void draw_sun(Canvas& c) {
    for (int y = kSunY - kSunRadius - 24; y < kHorizon; ++y) {
        for (int x = kSunX - kSunRadius - 24; x <= kSunX + kSunRadius + 24; ++x) {
            const double dx = x - kSunX;
            const double dy = y - kSunY;
            const double d = std::sqrt(dx * dx + dy * dy);
            if (d > kSunRadius) {
                // Glow around the disc.
                const double g = 1.0 - (d - kSunRadius) / 24.0;
                if (g > 0.0) c.blend(x, y, hex(0xFF4FA0), g * g * 0.45);
                continue;
            }
            // Cuts through the lower half, wider toward the horizon.
            const double below = (dy + kSunRadius * 0.55) / (kSunRadius * 0.6);
            if (below > 0.0) {
                const int band = (kSunY - y + 400) % 9;
                const int gap = int(below * 7.0);
                if (band < gap) continue;
            }
            const double t = (dy + kSunRadius) / (2.0 * kSunRadius);
            Col disc = t < 0.5 ? mix(hex(0xFFF5A0), hex(0xFFB040), t * 2.0)
                               : mix(hex(0xFFB040), hex(0xFF2A8A), (t - 0.5) * 2.0);
            const double edge = clamp01(kSunRadius - d);  // soft rim
            c.blend(x, y, disc, edge);
        }
    }
}

void draw_mountains(Canvas& c) {
    for (int x = 0; x < kW; ++x) {
        const double fx = x;
        double h = 14.0 + 6.0 * det_sin(fx * 0.031 + 0.7) + 4.0 * det_sin(fx * 0.083 + 2.1) +
                   2.2 * det_sin(fx * 0.21 + 0.3) +
                   7.0 * (fractal_noise(fx * 0.05, 3.0, 3, 77u) - 0.5);
        // Lower in the middle so the sun stays whole.
        const double mid = std::fabs(fx - kSunX) / 160.0;
        h *= 0.35 + 0.65 * mid;
        const int top = kHorizon - int(h);
        for (int y = top; y < kHorizon; ++y) {
            const double depth = double(y - top) / (h + 1.0);
            Col rock = mix(hex(0x3A1050), hex(0x12041E), depth);
            if (y == top) rock = hex(0xC05AB0);  // rim light from the sun
            c.at(x, y) = to_rgb(rock);
        }
    }
}

void draw_floor(Canvas& c) {
    constexpr double kFocal = 160.0;
    constexpr double kHeight = 1.0;
    constexpr double kSpacing = 0.55;
    constexpr int kSub = 4;
    for (int y = kHorizon; y < kH; ++y) {
        const double near = double(y - kHorizon) / double(kH - kHorizon);
        const Col base = mix(hex(0x35083F), hex(0x07010E), std::sqrt(near));
        for (int x = 0; x < kW; ++x) {
            double line = 0.0;
            double glow = 0.0;
            for (int sy = 0; sy < kSub; ++sy) {
                const double dy = (y - kHorizon) + (sy + 0.5) / kSub;
                const double z = kFocal * kHeight / dy;
                const double zf = z / kSpacing - std::floor(z / kSpacing);
                for (int sx = 0; sx < kSub; ++sx) {
                    const double wx = (x + (sx + 0.5) / kSub - kW / 2.0) * z / kFocal;
                    const double xf = wx / kSpacing - std::floor(wx / kSpacing);
                    const double dz = std::fmin(zf, 1.0 - zf);
                    const double dx = std::fmin(xf, 1.0 - xf);
                    const double d = std::fmin(dz, dx);
                    if (d < 0.035) line += 1.0;
                    if (d < 0.11) glow += 1.0;
                }
            }
            line /= kSub * kSub;
            glow /= kSub * kSub;
            // Far lines melt into the haze.
            const double fade = 0.25 + 0.75 * near;
            Col p = base;
            p = mix(p, hex(0xB0208F), glow * 0.35 * fade);
            p = mix(p, hex(0xFF5AE0), line * fade);
            // Reflection of the sun close to the horizon.
            const double rx = std::fabs(double(x - kSunX)) / kSunRadius;
            if (rx < 1.0 && near < 0.5) p = mix(p, hex(0xFF7A70), (1.0 - rx) * (0.5 - near) * 0.6);
            c.at(x, y) = to_rgb(p);
        }
    }
    for (int x = 0; x < kW; ++x) c.blend(x, kHorizon, hex(0xFFB0E0), 0.9);
}

void draw_titles(Canvas& c) {
    constexpr int kScale = 9;
    const char* title = "THREE";
    const int tw = text_width(title, kScale);
    const int tx = (kW - tw) / 2;
    constexpr int kTop = 22;
    Mask letters(kW, kH);
    draw_text_joined(title, tx, kTop, kScale, [&](int x, int y) { letters.set(x, y); });
    TitleStyle style{hex(0xFFFFE6), hex(0xFFC23A), hex(0xFF7A1E), hex(0xB01850), hex(0x14000F)};
    draw_title(c, letters, kTop, kGlyphHeight * kScale, style);
    draw_sparkle(c, tx + 2, kTop + 2, 7, hex(0xFFFFFF));
    draw_sparkle(c, tx + tw - 6, kTop + 5 * kScale + 4, 5, hex(0xFFF0C0));

    const char* sub = "PARTY VERSION 1999";
    const int sw = text_width(sub, 2);
    const int sx = (kW - sw) / 2;
    constexpr int kSubTop = 104;
    Mask subtitle(kW, kH);
    draw_text_joined(sub, sx, kSubTop, 2, [&](int x, int y) { subtitle.set(x, y); });
    TitleStyle small{
        hex(0xE8FFFF), hex(0x7FE8FF), hex(0x30A8FF), hex(0x2050D0), hex(0x000010), 2, 2, 0.6};
    draw_title(c, subtitle, kSubTop, kGlyphHeight * 2, small);
}

}  // namespace

Canvas make_logo() {
    Canvas c(kW, kH);
    draw_sky(c);
    draw_stars(c);
    draw_copper_bar(c, 56, 9, hex(0x0A0630), hex(0x2F7CFF));
    draw_copper_bar(c, 110, 6, hex(0x200020), hex(0xC0208F));
    draw_sun(c);
    draw_mountains(c);
    draw_floor(c);
    draw_titles(c);
    return c;
}

void draw_title(Canvas& c, const Mask& letters, int top, int height, const TitleStyle& s) {
    // Drop shadow and outline first, so the letters sit on them.
    for (int y = 0; y < c.height; ++y) {
        for (int x = 0; x < c.width; ++x) {
            if (letters.get(x, y)) continue;
            bool ring = false;
            for (int dy = -2; dy <= 2 && !ring; ++dy)
                for (int dx = -2; dx <= 2 && !ring; ++dx)
                    if (std::abs(dx) + std::abs(dy) <= 3 && letters.get(x + dx, y + dy))
                        ring = true;
            if (ring) {
                c.at(x, y) = to_rgb(s.outline);
            } else if (letters.get(x - s.shadow_dx, y - s.shadow_dy)) {
                c.at(x, y) = to_rgb(col(c.at(x, y)) * (1.0 - s.shadow));
            }
        }
    }
    for (int y = 0; y < c.height; ++y) {
        for (int x = 0; x < c.width; ++x) {
            if (!letters.get(x, y)) continue;
            const double t = double(y - top) / height;
            Col fill =
                t < 0.5 ? mix(s.top, s.middle, t * 2.0) : mix(s.bright, s.bottom, (t - 0.5) * 2.0);
            if ((y - top) % 4 == 3) fill = fill * 0.86;  // fine scan lines
            const bool lit = !letters.get(x - 1, y - 1) || !letters.get(x - 2, y - 2);
            const bool dark = !letters.get(x + 1, y + 1) || !letters.get(x + 2, y + 2);
            if (lit && !dark) fill = mix(fill, hex(0xFFFFFF), 0.55);
            if (dark && !lit) fill = fill * 0.55;
            c.at(x, y) = to_rgb(fill);
        }
    }
}

void draw_sparkle(Canvas& c, int x, int y, int radius, Col colour) {
    for (int d = -radius; d <= radius; ++d) {
        const double k = 1.0 - double(std::abs(d)) / (radius + 1);
        c.blend(x + d, y, colour, k * k);
        c.blend(x, y + d, colour, k * k);
        if (std::abs(d) <= radius / 2) {
            c.blend(x + d, y + d, colour, k * k * 0.5);
            c.blend(x + d, y - d, colour, k * k * 0.5);
        }
    }
    c.blend(x, y, hex(0xFFFFFF), 1.0);
}

}  // namespace datagen
