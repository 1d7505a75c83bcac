#include "effects/filters.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "support/test_frame.h"

namespace {

using Frame = std::vector<uint8_t>;

// Plain per-byte forms of the filters, written for clarity; the show's versions must match them.
void reference_feedback(uint8_t* back, uint8_t* history, int32_t n) {
    for (int32_t i = 0; i < n; ++i)
        back[i] = static_cast<uint8_t>((history[i] >> 1) + (back[i] >> 1));
    std::memcpy(history, back, static_cast<std::size_t>(n));
}

void reference_box_blur(uint8_t* b, int32_t width, int32_t height) {
    const int32_t n = width * height * 4;
    const int32_t r = 4 * width;
    for (int32_t i = 4; i <= n - 5; ++i) {
        const int32_t d = (r + 4 <= i && i <= n - r - 5) ? r : 0;
        const int32_t s = b[i - d - 4] + b[i - d] + b[i - d + 4] + b[i - 4] + b[i] + b[i + 4] +
                          b[i + d - 4] + b[i + d] + b[i + d + 4];
        b[i] = static_cast<uint8_t>(s / 9);
    }
}

void reference_radial_blur(uint8_t* b, int32_t width, int32_t height, int32_t s) {
    const int32_t cx = width / 2;
    const int32_t cy = height / 2;
    for (int32_t x = 0; x < width; ++x) {
        for (int32_t y = 0; y < height; ++y) {
            const float fx = static_cast<float>(static_cast<double>(cx - x) / (s * 60.3));
            const float fy = static_cast<float>((cy - y) / s);
            const int32_t sx =
                static_cast<int32_t>(static_cast<float>(x - static_cast<double>(fx)));
            const int32_t sy =
                static_cast<int32_t>(static_cast<float>(y - static_cast<double>(fy)));
            uint8_t* p = b + (y * width + x) * 4;
            const uint8_t* q = b + (sy * width + sx) * 4;
            for (int32_t c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>((q[c] + p[c]) / 2);
        }
    }
}

void fill_random(uint8_t* p, int32_t n, uint32_t seed) {
    std::mt19937 gen(seed);
    for (int32_t i = 0; i < n; ++i) p[i] = static_cast<uint8_t>(gen());
}

Frame snapshot(const uint8_t* p, int32_t n) {
    return Frame(p, p + n);
}

// Pretends the mode is width x height (inside the 320 x 240 buffers) to reach small-frame edges.
void shrink_mode(int32_t width, int32_t height) {
    video_mode.width = static_cast<int16_t>(width);
    video_mode.height = static_cast<int16_t>(height);
    video_mode.pixel_count = width * height;
    video_mode.frame_bytes = width * height * 4;
}

struct FrameSize {
    int32_t width, height;
};
// Degenerate sizes, odd sizes and the show's; 640 x 480 is a real mode.
const FrameSize kSizes[] = {{1, 1}, {1, 6},  {6, 1},     {2, 2},    {2, 5},
                            {3, 7}, {17, 9}, {320, 240}, {640, 480}};

class FiltersTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(use_test_mode(), 1); }
    void use_size(const FrameSize& size) {
        if (size.width == 640)
            ASSERT_EQ(use_test_mode(640, 480, 32), 1);
        else {
            ASSERT_EQ(use_test_mode(), 1);
            shrink_mode(size.width, size.height);
        }
    }
};

TEST_F(FiltersTest, FeedbackBlendHalvesBothAndKeepsTheResult) {
    struct Case {
        uint8_t history, back, result;
    };
    const Case cases[] = {{255, 255, 254}, {0, 255, 127}, {1, 1, 0}, {255, 0, 127}, {3, 5, 3}};
    for (const int32_t bits : {32, 16}) {
        ASSERT_EQ(use_test_mode(320, 240, bits), 1);
        for (const Case& c : cases) {
            std::memset(history_buffer, c.history, 307200);
            std::memset(back_buffer, c.back, 307200);
            feedback_blend();
            const Frame expected(307200, c.result);
            EXPECT_EQ(snapshot(back_buffer, 307200), expected)
                << int(c.history) << "/" << int(c.back);
            EXPECT_EQ(snapshot(history_buffer, 307200), expected);
        }
    }
}

TEST_F(FiltersTest, BoxBlurLeavesAConstantFrame) {
    for (const uint8_t v : {0, 77, 255}) {
        std::memset(back_buffer, v, 307200);
        box_blur();
        EXPECT_EQ(snapshot(back_buffer, 307200), Frame(307200, v)) << int(v);
    }
}

// Checks every byte of the result against the kernel it must have used, given the bytes before it
// already replaced and the bytes after it not yet.
TEST_F(FiltersTest, BoxBlurUsesTheHorizontalFormOnlyAtTheEnds) {
    fill_random(back_buffer, 307200, 7);
    const Frame before = snapshot(back_buffer, 307200);
    box_blur();
    const Frame after = snapshot(back_buffer, 307200);
    auto at = [&](int32_t i, int32_t k) { return k < i ? after[k] : before[k]; };
    for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(after[i], before[i]);
    for (int32_t i = 307196; i < 307200; ++i) EXPECT_EQ(after[i], before[i]);
    int32_t wrong = 0;
    for (int32_t i = 4; i <= 307195; ++i) {
        const bool horizontal = i <= 1283 || i >= 305916;
        int32_t expected;
        if (horizontal) {
            expected = (at(i, i - 4) + at(i, i) + at(i, i + 4)) / 3;
        } else {
            int32_t s = 0;
            for (const int32_t d : {-1280, 0, 1280})
                for (const int32_t e : {-4, 0, 4}) s += at(i, i + d + e);
            expected = s / 9;
        }
        if (after[i] != expected && ++wrong <= 5) ADD_FAILURE() << "byte " << i;
    }
    EXPECT_EQ(wrong, 0);
}

TEST_F(FiltersTest, BoxBlurRunsAcrossRowEnds) {
    frame_pixel(319, 5)[1] = 255;
    box_blur();
    EXPECT_GT(frame_pixel(0, 6)[1], 0);
    // A value two rows below the first row is outside the horizontal form of row 1's first pixel.
    std::memset(back_buffer, 0, 307200);
    frame_pixel(0, 2)[0] = 255;
    box_blur();
    EXPECT_EQ(frame_pixel(0, 1)[0], 0);
    EXPECT_EQ(frame_pixel(1, 1)[0], 28);
}

TEST_F(FiltersTest, RadialBlurSourcesAtTheShowsStrengths) {
    fill_random(back_buffer, 307200, 11);
    const Frame before = snapshot(back_buffer, 307200);
    radial_blur(-10);
    auto old_at = [&](int32_t x, int32_t y, int32_t c) { return before[(y * 320 + x) * 4 + c]; };
    for (int32_t c = 0; c < 3; ++c) {
        EXPECT_EQ(frame_pixel(0, 0)[c], (old_at(0, 0, c) + old_at(0, 12, c)) / 2);
        // The column to the left is finished when the last pixel is reached.
        EXPECT_EQ(frame_pixel(319, 239)[c], (old_at(319, 239, c) + frame_pixel(318, 228)[c]) / 2);
        EXPECT_EQ(frame_pixel(160, 120)[c], old_at(160, 120, c));
    }
    for (int32_t i = 3; i < 307200; i += 4) ASSERT_EQ(back_buffer[i], before[i]) << i;

    std::memcpy(back_buffer, before.data(), 307200);
    radial_blur(-39);
    for (int32_t c = 0; c < 3; ++c)
        EXPECT_EQ(frame_pixel(0, 0)[c], (old_at(0, 0, c) + old_at(0, 3, c)) / 2);
}

TEST_F(FiltersTest, RadialBlurIgnoresZeroAndPositiveStrengths) {
    fill_random(back_buffer, 307200, 3);
    const Frame before = snapshot(back_buffer, 307200);
    for (const int32_t s : {0, 1, 10, 39, INT32_MAX}) {
        radial_blur(s);
        EXPECT_EQ(snapshot(back_buffer, 307200), before) << s;
    }
}

TEST_F(FiltersTest, InvertBytes) {
    fill_random(back_buffer, 307200, 5);
    const Frame before = snapshot(back_buffer, 307200);
    invert_bytes(back_buffer, 0);
    EXPECT_EQ(snapshot(back_buffer, 307200), before);
    invert_bytes(back_buffer, -5);
    EXPECT_EQ(snapshot(back_buffer, 307200), before);
    invert_bytes(back_buffer, 307200);
    for (int32_t i = 0; i < 307200; ++i) ASSERT_EQ(back_buffer[i], 255 - before[i]) << i;
    invert_bytes(back_buffer, 307200);
    EXPECT_EQ(snapshot(back_buffer, 307200), before);
    // Counts that are not a multiple of any block size stop at the exact byte.
    for (const int32_t count : {1, 7, 13, 4099}) {
        invert_bytes(back_buffer, count);
        EXPECT_EQ(back_buffer[count - 1], 255 - before[count - 1]) << count;
        EXPECT_EQ(back_buffer[count], before[count]) << count;
        invert_bytes(back_buffer, count);
    }
}

// The show passes its fixed frame size; a smaller frame must not be written past its end.
TEST_F(FiltersTest, InvertBytesStopsAtTheEndOfTheFrameBuffers) {
    shrink_mode(100, 10);  // 4000 bytes
    std::memset(back_buffer, 10, 307200);
    std::memset(history_buffer, 20, 307200);
    invert_bytes(back_buffer, 307200);
    invert_bytes(history_buffer, 307200);
    EXPECT_EQ(back_buffer[3999], 245);
    EXPECT_EQ(back_buffer[4000], 10);
    EXPECT_EQ(history_buffer[3999], 235);
    EXPECT_EQ(history_buffer[4000], 20);
    // Any other buffer is the caller's: the count is taken as given.
    uint8_t other[8] = {};
    invert_bytes(other, 8);
    EXPECT_EQ(other[7], 255);
}

TEST_F(FiltersTest, NothingHappensWithoutBuffers) {
    uint8_t* const back = back_buffer;
    uint8_t* const history = history_buffer;
    back_buffer = nullptr;
    feedback_blend();
    box_blur();
    radial_blur(-10);
    invert_bytes(back_buffer, 307200);
    back_buffer = back;
    std::memset(back_buffer, 9, 307200);
    history_buffer = nullptr;
    feedback_blend();
    history_buffer = history;
    EXPECT_EQ(snapshot(back_buffer, 307200), Frame(307200, 9));
}

TEST_F(FiltersTest, MatchReferenceOnRandomFrames) {
    uint32_t seed = 100;
    for (const FrameSize& size : kSizes) {
        use_size(size);
        const int32_t n = size.width * size.height * 4;
        SCOPED_TRACE(testing::Message() << size.width << "x" << size.height);

        fill_random(back_buffer, n, ++seed);
        fill_random(history_buffer, n, ++seed);
        Frame back = snapshot(back_buffer, n);
        Frame history = snapshot(history_buffer, n);
        feedback_blend();
        reference_feedback(back.data(), history.data(), n);
        EXPECT_EQ(snapshot(back_buffer, n), back);
        EXPECT_EQ(snapshot(history_buffer, n), history);

        fill_random(back_buffer, n, ++seed);
        back = snapshot(back_buffer, n);
        box_blur();
        reference_box_blur(back.data(), size.width, size.height);
        EXPECT_EQ(snapshot(back_buffer, n), back) << "box blur";

        for (const int32_t s : {-1, -2, -10, -17, -39, -1000, -10000000, INT32_MIN}) {
            fill_random(back_buffer, n, ++seed);
            back = snapshot(back_buffer, n);
            radial_blur(s);
            reference_radial_blur(back.data(), size.width, size.height, s);
            EXPECT_EQ(snapshot(back_buffer, n), back) << "radial blur " << s;
        }
    }
}

}  // namespace
