// A 5 x 7 capital pixel font for the titles and labels in the pictures.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace datagen {

inline constexpr int kGlyphWidth = 5;
inline constexpr int kGlyphHeight = 7;
inline constexpr int kGlyphAdvance = 6;

// Seven rows, top first; bit 4 is the leftmost column. Unknown characters are blank.
const std::array<uint8_t, kGlyphHeight>& glyph(char c);

// Width in pixels of the text at the given scale, without the gap after the last letter.
int text_width(std::string_view text, int scale);

// Calls plot(x, y) for every pixel that the text covers, each font dot a scale x scale block.
template <typename Plot>
void draw_text(std::string_view text, int x, int y, int scale, Plot plot) {
    for (char c : text) {
        const auto& rows = glyph(c);
        for (int gy = 0; gy < kGlyphHeight; ++gy) {
            for (int gx = 0; gx < kGlyphWidth; ++gx) {
                if (((rows[size_t(gy)] >> (kGlyphWidth - 1 - gx)) & 1u) == 0) continue;
                for (int sy = 0; sy < scale; ++sy)
                    for (int sx = 0; sx < scale; ++sx)
                        plot(x + gx * scale + sx, y + gy * scale + sy);
            }
        }
        x += kGlyphAdvance * scale;
    }
}

// As draw_text, but dots that touch only at a corner are joined by a diagonal stroke, so large
// letters keep their slanted strokes whole.
template <typename Plot>
void draw_text_joined(std::string_view text, int x, int y, int scale, Plot plot) {
    draw_text(text, x, y, scale, plot);
    for (char c : text) {
        const auto& rows = glyph(c);
        auto on = [&](int gx, int gy) {
            if (gx < 0 || gy < 0 || gx >= kGlyphWidth || gy >= kGlyphHeight) return false;
            return ((rows[size_t(gy)] >> (kGlyphWidth - 1 - gx)) & 1u) != 0;
        };
        for (int gy = 0; gy + 1 < kGlyphHeight; ++gy) {
            for (int gx = -1; gx < kGlyphWidth; ++gx) {
                const bool falling =
                    on(gx, gy) && on(gx + 1, gy + 1) && !on(gx + 1, gy) && !on(gx, gy + 1);
                const bool rising =
                    on(gx + 1, gy) && on(gx, gy + 1) && !on(gx, gy) && !on(gx + 1, gy + 1);
                if (!falling && !rising) continue;
                for (int v = 0; v < 2 * scale; ++v) {
                    for (int u = 0; u < 2 * scale; ++u) {
                        const int d = falling ? u - v : u + v - (2 * scale - 1);
                        if (2 * (d < 0 ? -d : d) <= scale)
                            plot(x + gx * scale + u, y + gy * scale + v);
                    }
                }
            }
        }
        x += kGlyphAdvance * scale;
    }
}

}  // namespace datagen
