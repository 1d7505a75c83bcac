#include "text/text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "driver/demo.h"
#include "driver/random.h"
#include "support/test_frame.h"

namespace {

using Point = std::pair<int32_t, int32_t>;

const uint8_t* glyph(int32_t code) {
    return small_font + 16 * code;
}

// Pixels of the frame that differ from the fill byte 0x20.
std::set<Point> lit_pixels() {
    std::set<Point> lit;
    for (int32_t y = 0; y < video_mode.height; ++y)
        for (int32_t x = 0; x < video_mode.width; ++x)
            if (std::memcmp(frame_pixel(x, y), "\x20\x20\x20\x20", 4) != 0) lit.insert({x, y});
    return lit;
}

// Where a string's set bits land, before clipping is applied.
std::set<Point> glyph_pixels(int32_t x, int32_t y, const std::string& text, bool clip) {
    std::set<Point> points;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const uint8_t* g = glyph(static_cast<uint8_t>(text[i]));
        for (int32_t j = 0; j < 16; ++j)
            for (int32_t b = 7; b >= 0; --b)
                if ((g[j] >> b) & 1) {
                    const int32_t px = x + 9 * static_cast<int32_t>(i) + 8 - b, py = y + j;
                    if (!clip || (px >= 0 && px < 320 && py >= 0 && py < 240))
                        points.insert({px, py});
                }
    }
    return points;
}

class TextTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(use_test_mode(), 1);
        std::memset(back_buffer, 0x20, 307200);
    }
};

TEST(SmallFont, CountdownGlyphs) {
    struct Glyph {
        char c;
        uint8_t rows[8];
    };
    const Glyph glyphs[] = {
        {' ', {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
        {':', {0x00, 0x00, 0x60, 0x60, 0x00, 0x60, 0x60, 0x00}},
        {'0', {0x70, 0x88, 0x98, 0xA8, 0xC8, 0x88, 0x70, 0x00}},
        {'1', {0x40, 0xC0, 0x40, 0x40, 0x40, 0x40, 0xE0, 0x00}},
        {'2', {0x70, 0x88, 0x08, 0x10, 0x20, 0x40, 0xF8, 0x00}},
        {'3', {0x70, 0x88, 0x08, 0x10, 0x08, 0x88, 0x70, 0x00}},
        {'4', {0x08, 0x18, 0x28, 0x48, 0xFC, 0x08, 0x08, 0x00}},
        {'5', {0xF8, 0x80, 0x80, 0xF0, 0x08, 0x88, 0x70, 0x00}},
        {'6', {0x20, 0x40, 0x80, 0xF0, 0x88, 0x88, 0x70, 0x00}},
        {'7', {0xF8, 0x08, 0x10, 0x20, 0x40, 0x40, 0x40, 0x00}},
        {'8', {0x70, 0x88, 0x88, 0x70, 0x88, 0x88, 0x70, 0x00}},
        {'9', {0x70, 0x88, 0x88, 0x78, 0x08, 0x08, 0x70, 0x00}},
        {'a', {0x00, 0x00, 0x70, 0x08, 0x78, 0x88, 0x74, 0x00}},
        {'d', {0x08, 0x08, 0x68, 0x98, 0x88, 0x98, 0x68, 0x00}},
        {'e', {0x00, 0x00, 0x70, 0x88, 0xF8, 0x80, 0x70, 0x00}},
        {'f', {0x30, 0x48, 0x40, 0xE0, 0x40, 0x40, 0x40, 0x00}},
        {'i', {0x20, 0x00, 0x60, 0x20, 0x20, 0x20, 0x70, 0x00}},
        {'l', {0xC0, 0x40, 0x40, 0x40, 0x40, 0x40, 0xE0, 0x00}},
        {'m', {0x00, 0x00, 0xEC, 0x92, 0x92, 0x92, 0x92, 0x00}},
        {'n', {0x00, 0x00, 0xB0, 0xC8, 0x88, 0x88, 0x88, 0x00}},
        {'r', {0x00, 0x00, 0xB0, 0xC8, 0x80, 0x80, 0x80, 0x00}},
        {'s', {0x00, 0x00, 0x78, 0x80, 0x70, 0x08, 0xF0, 0x00}},
        {'t', {0x40, 0x40, 0xE0, 0x40, 0x40, 0x50, 0x20, 0x00}},
        {'u', {0x00, 0x00, 0x88, 0x88, 0x88, 0x98, 0x68, 0x00}},
    };
    for (const Glyph& g : glyphs) {
        const uint8_t* rows = glyph(static_cast<uint8_t>(g.c));
        for (int32_t j = 0; j < 16; ++j)
            EXPECT_EQ(rows[j], j < 8 ? g.rows[j] : 0) << "'" << g.c << "' row " << j;
    }
}

// The look: which rows and columns each class of glyph may use.
TEST(SmallFont, GlyphsKeepToTheirPartOfTheCell) {
    auto rows_used = [](int32_t code) {
        int32_t first = -1, last = -1;
        for (int32_t j = 0; j < 16; ++j)
            if (glyph(code)[j] != 0) {
                if (first < 0) first = j;
                last = j;
            }
        return std::pair<int32_t, int32_t>(first, last);
    };
    auto columns_mask = [](int32_t code) {
        uint8_t mask = 0;
        for (int32_t j = 0; j < 16; ++j) mask |= glyph(code)[j];
        return mask;
    };
    for (const int32_t code : {0, 32, 255}) EXPECT_EQ(rows_used(code).first, -1) << code;
    for (int32_t code = 33; code <= 126; ++code) {
        EXPECT_NE(rows_used(code).first, -1) << code;
        EXPECT_LE(rows_used(code).second, 8) << code;
        EXPECT_EQ(columns_mask(code) & 0x01, 0) << code;
    }
    const std::string wide = "MWmw/\\~";
    for (int32_t code = 'A'; code <= 'Z'; ++code) {
        EXPECT_EQ(rows_used(code), std::make_pair(0, 6)) << char(code);
        const uint8_t mask = wide.find(char(code)) == std::string::npos ? 0xF8 : 0xFE;
        EXPECT_EQ(columns_mask(code) & ~mask, 0) << char(code);
    }
    for (const char c : wide) EXPECT_EQ(columns_mask(c) & 0xFE, columns_mask(c)) << c;
    for (const char c : wide) EXPECT_NE(columns_mask(c) & 0x02, 0) << c;
    struct Rows {
        const char* letters;
        int32_t first, last;
    };
    const Rows classes[] = {{"acemnorsuvwxz", 2, 6},
                            {"bdhklt", 0, 6},
                            {"gpqy", 2, 7},
                            {"j", 0, 7},
                            {",", 5, 7},
                            {";", 3, 8}};
    for (const Rows& r : classes)
        for (const char* c = r.letters; *c; ++c)
            EXPECT_EQ(rows_used(*c), std::make_pair(r.first, r.last)) << *c;
    // Shading and box drawing join up with the glyphs above and below.
    for (const int32_t code : {176, 177, 178, 179, 186, 197, 206, 219, 221, 222})
        EXPECT_EQ(rows_used(code), std::make_pair(0, 15)) << code;
    for (int32_t code = 176; code <= 223; ++code) EXPECT_NE(rows_used(code).first, -1) << code;
}

TEST_F(TextTest, DrawsTheOne) {
    draw_text(0, 0, "1", 255, 255, 255);
    const std::set<Point> expected = {{2, 0}, {1, 1}, {2, 1}, {2, 2}, {2, 3},
                                      {2, 4}, {2, 5}, {1, 6}, {2, 6}, {3, 6}};
    EXPECT_EQ(lit_pixels(), expected);
    for (const Point& p : expected) {
        const uint8_t* px = frame_pixel(p.first, p.second);
        EXPECT_EQ(px[0], 255);
        EXPECT_EQ(px[3], 0);
    }
}

TEST_F(TextTest, PlacesStringsAndClipsAtEveryEdge) {
    struct Case {
        int32_t x, y;
        const char* text;
    };
    const Case cases[] = {{20, 40, "frames until end:750 "},
                          {300, 10, "WWWW"},
                          {-12, 5, "Mmm0"},
                          {100, 232, "gjpqy;"},
                          {50, -4, "Hello"},
                          {310, 235, "\xDB\xDB"},
                          {0, 0, ""}};
    for (const Case& c : cases) {
        std::memset(back_buffer, 0x20, 307200);
        draw_text(static_cast<int16_t>(c.x), static_cast<int16_t>(c.y), c.text, 1, 2, 3);
        EXPECT_EQ(lit_pixels(), glyph_pixels(c.x, c.y, c.text, true)) << c.text;
    }
}

TEST_F(TextTest, HighBytesDrawTheirOwnGlyphs) {
    for (int32_t code = 128; code <= 255; ++code) {
        std::memset(back_buffer, 0x20, 307200);
        const char text[2] = {static_cast<char>(code), 0};
        draw_text(30, 30, text, 9, 9, 9);
        ASSERT_EQ(lit_pixels(), glyph_pixels(30, 30, text, true)) << code;
    }
}

TEST_F(TextTest, CountdownShowsTheFramesLeftAtARandomHeight) {
    struct Case {
        int32_t frame;
        const char* text;
    };
    const Case cases[] = {{250, "frames until end:750 "},
                          {999, "frames until end:1 "},
                          {0, "frames until end:1000 "},
                          {1000, "frames until end:0 "}};
    const int32_t saved = frame_counter;
    for (const Case& c : cases) {
        std::memset(back_buffer, 0x20, 307200);
        frame_counter = c.frame;
        rand_state = 12345;
        const int32_t y = 40 + demo_rand() % 180;
        const uint32_t after = rand_state;
        rand_state = 12345;
        draw_countdown();
        EXPECT_EQ(rand_state, after);
        const std::set<Point> lit = lit_pixels();
        EXPECT_EQ(lit, glyph_pixels(20, y, c.text, true)) << c.text;
        for (const Point& p : lit)
            ASSERT_EQ(std::memcmp(frame_pixel(p.first, p.second), "\xFF\xFF\xFF\x00", 4), 0);
    }
    frame_counter = saved;
}

}  // namespace
