// A broadcast-style test card: castellated border, grid, a large circle holding colour bars, a grey
// wedge, frequency gratings, a grey ramp, primaries and a black level strip. Crisp edges only, so
// the picture keeps at most 256 colours and its palette is exact.
#include <cmath>

#include "font.hpp"
#include "pictures.hpp"

namespace datagen {

namespace {

constexpr int kW = 320;
constexpr int kH = 240;
constexpr int kCx = 160;
constexpr int kCy = 120;
constexpr int kRadius = 100;
constexpr int kLeft = kCx - kRadius;  // bands inside the circle span 60..259
constexpr int kSpan = 2 * kRadius;

constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kGrey{104, 104, 104};

bool in_circle(int x, int y, int r) {
    const int dx = x - kCx;
    const int dy = y - kCy;
    return dx * dx + dy * dy < r * r;
}

// Colour of the circle's contents at (x, y), by horizontal band.
Rgb inner(int x, int y) {
    const int u = x - kLeft;  // 0 .. 199 across the circle
    if (y < 40) return kBlack;
    if (y < 80) {
        static constexpr Rgb kBars[8] = {{191, 191, 191}, {191, 191, 0}, {0, 191, 191}, {0, 191, 0},
                                         {191, 0, 191},   {191, 0, 0},   {0, 0, 191},   {0, 0, 0}};
        return kBars[u * 8 / kSpan];
    }
    if (y < 100) {
        const int step = u * 8 / kSpan;
        const uint8_t v = uint8_t(step * 255 / 7);
        return {v, v, v};
    }
    if (y < 140) {
        // Gratings, coarse at the edges and fine toward the centre.
        static constexpr int kPeriods[4] = {10, 6, 4, 2};
        const int half = u < kSpan / 2 ? u : kSpan - 1 - u;
        const int group = half * 4 / (kSpan / 2);
        const int period = kPeriods[group];
        return (half % period) < period / 2 ? kWhite : kBlack;
    }
    if (y < 160) {
        const uint8_t v = uint8_t((u * 255 / (kSpan - 1)) & ~1);
        return {v, v, v};
    }
    if (y < 180) return kWhite;
    if (y < 200) {
        static constexpr Rgb kPrimaries[6] = {{255, 0, 0},   {0, 255, 0},   {0, 0, 255},
                                              {0, 255, 255}, {255, 0, 255}, {255, 255, 0}};
        return kPrimaries[u * 6 / kSpan];
    }
    // Black level check: blocks just above and below black.
    static constexpr uint8_t kLevels[5] = {0, 8, 0, 20, 0};
    const uint8_t v = kLevels[u * 5 / kSpan];
    return {v, v, v};
}

void ring(Canvas& c, int cx, int cy, int r0, int r1, Rgb colour) {
    for (int y = cy - r1; y <= cy + r1; ++y) {
        for (int x = cx - r1; x <= cx + r1; ++x) {
            const int d2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
            if (d2 >= r0 * r0 && d2 < r1 * r1) c.set(x, y, colour);
        }
    }
}

void text(Canvas& c, const char* s, int y, int scale, Rgb colour) {
    const int x = (kW - text_width(s, scale)) / 2;
    draw_text(s, x, y, scale, [&](int px, int py) { c.set(px, py, colour); });
}

}  // namespace

Canvas make_testcard() {
    Canvas c(kW, kH, kGrey);
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            const bool border = x < 10 || x >= kW - 10 || y < 10 || y >= kH - 10;
            if (border) {
                const int cell = (x < 10 || x >= kW - 10) ? y / 20 : x / 20;
                c.at(x, y) = cell % 2 == 0 ? kBlack : kWhite;
            } else if (x % 20 == 0 || y % 20 == 0) {
                c.at(x, y) = kWhite;
            }
        }
    }
    for (const auto& [cx, cy] : {std::pair{40, 40}, {280, 40}, {40, 200}, {280, 200}}) {
        ring(c, cx, cy, 0, 17, kBlack);
        ring(c, cx, cy, 13, 16, kWhite);
        ring(c, cx, cy, 6, 8, kWhite);
    }
    for (int y = kCy - kRadius; y < kCy + kRadius; ++y)
        for (int x = kLeft; x < kLeft + kSpan; ++x)
            if (in_circle(x, y, kRadius)) c.at(x, y) = inner(x, y);
    ring(c, kCx, kCy, kRadius, kRadius + 2, kWhite);

    // Centre cross and circle over the gratings.
    for (int i = -30; i <= 30; ++i) {
        c.set(kCx + i, kCy, kWhite);
        c.set(kCx, kCy + i, kWhite);
    }
    ring(c, kCx, kCy, 10, 12, kWhite);
    for (int y = kCy - 9; y <= kCy + 9; ++y)
        for (int x = kCx - 9; x <= kCx + 9; ++x)
            if (in_circle(x, y, 10) && x != kCx && y != kCy) c.at(x, y) = kBlack;

    text(c, "THREE", 24, 2, kWhite);
    text(c, "TEST CARD 3", 163, 2, kBlack);
    return c;
}

}  // namespace datagen
