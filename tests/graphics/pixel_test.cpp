#include "graphics/pixel.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <vector>

#include "support/test_frame.h"

namespace {

void set_pixel_bytes(int32_t x, int32_t y, uint8_t b, uint8_t g, uint8_t r, uint8_t a) {
    uint8_t* p = frame_pixel(x, y);
    p[0] = b;
    p[1] = g;
    p[2] = r;
    p[3] = a;
}

TEST(PutPixel, BlendFactorIsTheFloatNearestOneOver255) {
    EXPECT_EQ(std::bit_cast<uint32_t>(kAlphaUnit), 0x3B808081u);
    EXPECT_EQ(blend_factor(255), 1.0);
}

TEST(PutPixel, BlendKeepsAlphaOver255OfTheOldColourAndTruncates) {
    ASSERT_EQ(use_test_mode(), 1);
    struct Case {
        uint8_t old_value, value, alpha, expected;
    };
    const Case cases[] = {
        {200, 100, 128, 150}, {100, 200, 128, 149}, {0, 255, 1, 253},   {255, 0, 1, 1},
        {255, 0, 254, 254},   {0, 255, 128, 126},   {255, 0, 128, 128}, {200, 100, 44, 117},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "old " << int(c.old_value) << " new " << int(c.value)
                                        << " alpha " << int(c.alpha));
        set_pixel_bytes(7, 9, c.old_value, c.old_value, c.old_value, 77);
        put_pixel(7, 9, c.value, c.value, c.value, c.alpha);
        const uint8_t want[4] = {c.expected, c.expected, c.expected, 77};
        EXPECT_EQ(std::memcmp(frame_pixel(7, 9), want, 4), 0);
    }
}

TEST(PutPixel, BlendTakesEachChannelFromItsOwnByte) {
    ASSERT_EQ(use_test_mode(), 1);
    set_pixel_bytes(3, 3, 200, 0, 255, 9);  // blue 200, green 0, red 255
    put_pixel(3, 3, 0, 255, 100, 128);      // red 0, green 255, blue 100
    const uint8_t want[4] = {150, 126, 128, 9};
    EXPECT_EQ(std::memcmp(frame_pixel(3, 3), want, 4), 0);
}

TEST(PutPixel, EqualValuesStayAndAlpha255LeavesThePixel) {
    ASSERT_EQ(use_test_mode(), 1);
    for (int v = 0; v < 256; ++v) {
        for (int alpha = 1; alpha < 256; ++alpha) {
            set_pixel_bytes(1, 1, uint8_t(v), uint8_t(v), uint8_t(v), 5);
            put_pixel(1, 1, uint8_t(v), uint8_t(v), uint8_t(v), uint8_t(alpha));
            ASSERT_EQ(frame_pixel(1, 1)[0], v) << "alpha " << alpha;
            ASSERT_EQ(frame_pixel(1, 1)[3], 5);
        }
        set_pixel_bytes(2, 2, uint8_t(v), uint8_t(255 - v), 17, 6);
        put_pixel(2, 2, uint8_t(255 - v), uint8_t(v), 200, 255);
        const uint8_t want[4] = {uint8_t(v), uint8_t(255 - v), 17, 6};
        ASSERT_EQ(std::memcmp(frame_pixel(2, 2), want, 4), 0) << "value " << v;
    }
}

TEST(PutPixel, OpaqueStoresTheColourWithAZeroAlphaByte) {
    ASSERT_EQ(use_test_mode(), 1);
    set_pixel_bytes(4, 4, 1, 2, 3, 200);
    put_pixel(4, 4, 30, 20, 10, 0);
    const uint8_t want[4] = {10, 20, 30, 0};
    EXPECT_EQ(std::memcmp(frame_pixel(4, 4), want, 4), 0);
}

TEST(PutPixel, ClipsToTheFrame) {
    ASSERT_EQ(use_test_mode(), 1);
    struct Case {
        int16_t x, y;
        bool lands;
    };
    const Case cases[] = {
        {0, 0, true},       {319, 239, true},  {-1, 0, false},        {320, 0, false},
        {0, -1, false},     {0, 240, false},   {319, 0, true},        {0, 239, true},
        {-32768, 5, false}, {5, 32767, false}, {32767, 32767, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "(" << c.x << ", " << c.y << ")");
        std::memset(back_buffer, 0x5A, static_cast<size_t>(video_mode.frame_bytes));
        const std::vector<uint8_t> before(back_buffer, back_buffer + video_mode.frame_bytes);
        put_pixel(c.x, c.y, 1, 2, 3, 0);
        int32_t changed = 0;
        for (int32_t i = 0; i < video_mode.frame_bytes; ++i) changed += back_buffer[i] != before[i];
        if (c.lands) {
            EXPECT_EQ(changed, 4);
            EXPECT_EQ(frame_pixel(c.x, c.y)[0], 3);
            EXPECT_EQ(frame_pixel(c.x, c.y)[2], 1);
        } else {
            EXPECT_EQ(changed, 0);
        }
    }
}

}  // namespace

namespace {

// The integer form of the blend must give exactly what the pixel writer gives, for every alpha,
// old value and new value.
TEST(BlendFactor, EqualsTheBlendEverywhere) {
    int mismatches = 0;
    for (int alpha = 1; alpha < 256; ++alpha) {
        const BlendFactor factor = make_blend_factor(static_cast<uint8_t>(alpha));
        for (int old_value = 0; old_value < 256; ++old_value) {
            for (int value = 0; value < 256; ++value) {
                const uint8_t a = static_cast<uint8_t>(alpha);
                if (blend_by_factor(factor, static_cast<uint8_t>(old_value),
                                    static_cast<uint8_t>(value)) !=
                    blend_channel(static_cast<uint8_t>(old_value), static_cast<uint8_t>(value), a))
                    ++mismatches;
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
}

}  // namespace
