#include "effects/plasma.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "driver/random.h"
#include "graphics/pixel.h"
#include "support/test_frame.h"

namespace {

// The plasma as a plain per-pixel loop through put_pixel.
void reference_plasma(int16_t x0, int16_t y0, int16_t width, int16_t height, PlasmaPhases& ph) {
    for (int32_t i = 0; i < height; ++i) {
        for (int32_t j = 0; j < width; ++j) {
            const int32_t ra = (ph.row_phase + 2 * i) % 360;
            const int32_t sa = (ph.column_sine_phase + 2 * j) % 360;
            const int32_t ca = (ph.column_cosine_phase + 2 * j) % 360;
            const int32_t sum = sine_table[ra] + sine_table[sa] + 2 * cosine_table[ca];
            const int32_t green = 150 - cosine_table[demo_rand() % 2];
            put_pixel(static_cast<int16_t>(x0 + j), static_cast<int16_t>(y0 + i), 100,
                      static_cast<uint8_t>(green), static_cast<uint8_t>(sum & 255), 0);
        }
    }
    ph.row_phase += 1;
    ph.column_sine_phase += 4;
    ph.column_cosine_phase += 1;
}

class PlasmaTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(use_test_mode(), 1);
        build_trig_tables();
        rand_state = 1;
    }
};

TEST_F(PlasmaTest, TablesHoldTheirTruncatedValues) {
    struct Entry {
        int32_t k, cosine, sine;
    };
    const Entry entries[] = {{0, 128, 0},    {1, 127, 1},      {30, 110, 32},   {45, 90, 45},
                             {60, 63, 55},   {90, 0, 64},      {120, -64, 55},  {150, -110, 31},
                             {180, -128, 0}, {210, -110, -32}, {240, -63, -55}, {270, 0, -64},
                             {300, 64, -55}, {330, 110, -31},  {359, 127, -1}};
    for (const Entry& e : entries) {
        EXPECT_EQ(cosine_table[e.k], e.cosine) << e.k;
        EXPECT_EQ(sine_table[e.k], e.sine) << e.k;
    }
    plasma_phases = {5, 6, 7};
    build_trig_tables();
    EXPECT_EQ(plasma_phases.row_phase, 0);
    EXPECT_EQ(plasma_phases.column_sine_phase, 0);
    EXPECT_EQ(plasma_phases.column_cosine_phase, 0);
}

TEST_F(PlasmaTest, FirstAndSecondFrames) {
    struct Probe {
        int32_t x, y;
        uint8_t blue;
    };
    const Probe first[] = {{0, 0, 0},  {1, 0, 0},     {30, 0, 181},    {45, 0, 64},   {0, 45, 64},
                           {90, 0, 0}, {135, 0, 192}, {160, 120, 100}, {319, 239, 27}};
    const Probe second[] = {{0, 0, 3}, {1, 0, 5}, {90, 0, 255}};

    std::memset(back_buffer, 0x5A, 307200);
    draw_plasma(0, 0, 320, 240);
    for (const Probe& p : first) EXPECT_EQ(frame_pixel(p.x, p.y)[0], p.blue) << p.x << "," << p.y;
    // Green follows the generator pixel by pixel, in row order.
    rand_state = 1;
    for (int32_t y = 0; y < 240; ++y) {
        for (int32_t x = 0; x < 320; ++x) {
            const uint8_t* px = frame_pixel(x, y);
            ASSERT_EQ(px[1], demo_rand() % 2 == 0 ? 22 : 23) << x << "," << y;
            ASSERT_EQ(px[2], 100);
            ASSERT_EQ(px[3], 0);
        }
    }
    const uint32_t after_first = rand_state;

    draw_plasma(0, 0, 320, 240);
    EXPECT_EQ(plasma_phases.row_phase, 2);
    EXPECT_EQ(plasma_phases.column_sine_phase, 8);
    EXPECT_EQ(plasma_phases.column_cosine_phase, 2);
    for (const Probe& p : second) EXPECT_EQ(frame_pixel(p.x, p.y)[0], p.blue) << p.x << "," << p.y;
    const uint32_t after_second = rand_state;
    rand_state = after_first;
    for (int32_t i = 0; i < 76800; ++i) demo_rand();
    EXPECT_EQ(rand_state, after_second) << "one number per pixel";
}

TEST_F(PlasmaTest, EmptyRectangleOnlyAdvancesThePhases) {
    std::memset(back_buffer, 0x33, 307200);
    const int16_t sizes[][2] = {{0, 240}, {320, 0}, {-5, 10}, {10, -5}};
    int32_t calls = 0;
    for (const auto& s : sizes) {
        draw_plasma(0, 0, s[0], s[1]);
        ++calls;
        EXPECT_EQ(rand_state, 1u);
        EXPECT_EQ(plasma_phases.row_phase, calls);
        EXPECT_EQ(plasma_phases.column_sine_phase, 4 * calls);
        EXPECT_EQ(plasma_phases.column_cosine_phase, calls);
    }
    EXPECT_EQ(std::vector<uint8_t>(back_buffer, back_buffer + 307200),
              std::vector<uint8_t>(307200, 0x33));
}

// Rectangles partly or wholly off the frame, with 16-bit coordinate wrap, and phases past 360.
TEST_F(PlasmaTest, MatchesReferenceOnAnyRectangle) {
    struct Rect {
        int16_t x, y, w, h;
    };
    const Rect rects[] = {{0, 0, 320, 240},      {-7, -3, 50, 20},   {300, 230, 40, 40},
                          {400, 10, 20, 20},     {10, -100, 20, 50}, {32000, 0, 1000, 2},
                          {-32768, 5, 32767, 1}, {5, 7, 1, 1},       {0, 0, 640, 480}};
    for (const int32_t bits : {32, 16}) {
        ASSERT_EQ(use_test_mode(bits == 32 ? 640 : 320, bits == 32 ? 480 : 240, bits), 1);
        const int32_t n = video_mode.frame_bytes;
        for (const Rect& r : rects) {
            SCOPED_TRACE(testing::Message() << r.x << "," << r.y << " " << r.w << "x" << r.h);
            std::memset(back_buffer, 0x11, static_cast<std::size_t>(n));
            PlasmaPhases ph = {361, 725, 1000};
            plasma_phases = ph;
            rand_state = 99;
            reference_plasma(r.x, r.y, r.w, r.h, ph);
            const std::vector<uint8_t> expected(back_buffer, back_buffer + n);
            const uint32_t expected_state = rand_state;

            std::memset(back_buffer, 0x11, static_cast<std::size_t>(n));
            rand_state = 99;
            draw_plasma(r.x, r.y, r.w, r.h);
            EXPECT_EQ(rand_state, expected_state);
            EXPECT_EQ(plasma_phases.row_phase, ph.row_phase);
            EXPECT_EQ(std::vector<uint8_t>(back_buffer, back_buffer + n), expected);
        }
    }
}

}  // namespace
