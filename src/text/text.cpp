#include "text/text.h"

#include <cstdio>
#include <cstring>

#include "driver/demo.h"
#include "driver/random.h"
#include "graphics/pixel.h"

void draw_text(int16_t x, int16_t y, const char* text, uint8_t red, uint8_t green, uint8_t blue) {
    if (text == nullptr) return;
    // The length is kept in 8 bits; the terminating zero is visited too and draws nothing.
    const int32_t n = static_cast<int32_t>(std::strlen(text) % 256);
    for (int32_t i = 0; i <= n; ++i) {
        const uint8_t* glyph = small_font + 16 * static_cast<uint8_t>(text[i]);
        for (int32_t j = 0; j < 16; ++j) {
            const uint8_t row = glyph[j];
            if (row == 0) continue;
            for (int32_t b = 7; b >= 0; --b) {
                if ((row >> b) & 1)
                    put_pixel(static_cast<int16_t>(x + 9 * i + 8 - b), static_cast<int16_t>(y + j),
                              red, green, blue, 0);
            }
        }
    }
}

void draw_countdown() {
    char buffer[84];
    std::snprintf(buffer, sizeof buffer, "frames until end:%i ", 1000 - frame_counter);
    const int32_t y = 40 + demo_rand() % 180;
    draw_text(20, static_cast<int16_t>(y), buffer, 255, 255, 255);
}
