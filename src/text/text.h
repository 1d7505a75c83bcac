// Bitmap font text and the count-down overlay.
#pragma once
#include <cstdint>

// 256 glyphs of 8 x 16 pixels; byte 16 * g + j is row j of glyph g, bit 7 leftmost.
extern const uint8_t small_font[4096];

// The text in opaque pixels, its first cell's top-left corner at (x, y), 9 pixels a character.
void draw_text(int16_t x, int16_t y, const char* text, uint8_t red, uint8_t green, uint8_t blue);
// "frames until end:" and 1000 - frame_counter, in white at x 20 and a random height.
void draw_countdown();
