#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <utility>
#include <vector>

#include "graphics/pixel.h"
#include "support/test_frame.h"

namespace {

using Point = std::pair<int32_t, int32_t>;

// Every pixel the line changed; each one must carry the line's colour opaque.
std::set<Point> drawn_points() {
    std::set<Point> points;
    for (int32_t y = 0; y < video_mode.height; ++y) {
        for (int32_t x = 0; x < video_mode.width; ++x) {
            const uint8_t* p = frame_pixel(x, y);
            if (p[0] == 0x11 && p[1] == 0x11 && p[2] == 0x11 && p[3] == 0x11) continue;
            EXPECT_TRUE(p[0] == 30 && p[1] == 20 && p[2] == 10 && p[3] == 0)
                << "(" << x << ", " << y << ")";
            points.insert({x, y});
        }
    }
    return points;
}

std::set<Point> row_points(int32_t y, int32_t x_from, int32_t x_to) {
    std::set<Point> points;
    for (int32_t x = x_from; x <= x_to; ++x) points.insert({x, y});
    return points;
}

TEST(DrawLine, WalksTheIntegerLine) {
    ASSERT_EQ(use_test_mode(), 1);
    std::set<Point> diagonal;
    for (int32_t i = 0; i < 240; ++i) diagonal.insert({i, i});
    std::set<Point> column;
    for (int32_t y = 0; y < 240; ++y) column.insert({5, y});
    struct Case {
        int16_t x1, y1, x2, y2;
        std::set<Point> points;
    };
    const Case cases[] = {
        {0, 0, 5, 2, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}}},
        // A tie takes the diagonal step.
        {0, 0, 2, 1, {{0, 0}, {1, 1}, {2, 1}}},
        {0, 3, 5, 0, {{0, 3}, {1, 2}, {2, 2}, {3, 1}, {4, 1}, {5, 0}}},
        {5, 0, 0, 3, {{0, 3}, {1, 2}, {2, 2}, {3, 1}, {4, 1}, {5, 0}}},
        // Steep lines step along y.
        {0, 0, 2, 5, {{0, 0}, {0, 1}, {1, 2}, {1, 3}, {2, 4}, {2, 5}}},
        {2, 0, 0, 5, {{2, 0}, {2, 1}, {1, 2}, {1, 3}, {0, 4}, {0, 5}}},
        {7, 7, 7, 7, {{7, 7}}},
        {0, 0, 319, 0, row_points(0, 0, 319)},
        {-10, 5, 10, 5, row_points(5, 0, 10)},
        {300, 9, 400, 9, row_points(9, 300, 319)},
        {3, -5, 3, -1, {}},
        {330, 5, 340, 5, {}},
        // Lines longer than 16383 pixels still come out straight.
        {-20000, 7, 20000, 7, row_points(7, 0, 319)},
        {5, -20000, 5, 20000, column},
        {-20000, -20000, 20000, 20000, diagonal},
        {-32768, 100, 32767, 100, row_points(100, 0, 319)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "(" << c.x1 << ", " << c.y1 << ") - (" << c.x2 << ", " << c.y2 << ")");
        std::memset(back_buffer, 0x11, static_cast<size_t>(video_mode.frame_bytes));
        draw_line(c.x1, c.y1, c.x2, c.y2, 10, 20, 30);
        EXPECT_EQ(drawn_points(), c.points);
    }
}

}  // namespace
