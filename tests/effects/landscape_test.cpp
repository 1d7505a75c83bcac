#include "effects/landscape.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <vector>

#include "driver/random.h"
#include "support/frame_hash.h"
#include "support/test_frame.h"

namespace {

uint8_t H(int32_t r, int32_t k) {
    return height_map[((r & 255) << 8) | (k & 255)];
}
void H_set(int32_t r, int32_t k, uint8_t value) {
    height_map[((r & 255) << 8) | (k & 255)] = value;
}

// The view's pixel in row `row` of column `column`.
uint8_t view_at(int32_t column, int32_t row) {
    return voxel_view[row * 320 + column];
}

// Both maps set to one value each: flat land of even brightness.
void flatten_maps(uint8_t height, uint8_t shade) {
    std::memset(height_map, height, sizeof height_map);
    std::memset(shade_map, shade, sizeof shade_map);
}

// A square of cells (columns x0 to x1, rows y0 to y1, wrapping) set to a height.
void raise_block(int32_t x0, int32_t x1, int32_t y0, int32_t y1, uint8_t height) {
    for (int32_t r = y0; r <= y1; ++r)
        for (int32_t k = x0; k <= x1; ++k) height_map[((r & 255) << 8) | (k & 255)] = height;
}

struct Pose {
    int32_t x, y;
    float heading;
};

// Camera positions and headings all round the map, negative positions and fractions included.
const Pose kPoses[] = {{0, 0, 0.0f},
                       {88096 * 37, 0, 0.0f},
                       {-5000000, 123456, 1.0f},
                       {7 << 16, -9 << 16, 2.5f},
                       {0x7F0000, 0x10000, -0.7f},
                       {1, 2, 3.14159f},
                       {-1, -1, 4.7f},
                       {0x123456, 0x654321, -2.0f}};

class LandscapeTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(use_test_mode(), 1);
        rand_state = 1;
        voxel_camera.x = voxel_camera.y = 0;
        init_landscape();
    }
};

TEST(ClampByte, Limits) {
    const int32_t cases[][2] = {{-1000, 0}, {-1, 0},    {0, 0},           {17, 17},
                                {255, 255}, {256, 255}, {INT32_MAX, 255}, {INT32_MIN, 0}};
    for (const auto& c : cases) EXPECT_EQ(clamp_byte(c[0]), c[1]) << c[0];
}

TEST_F(LandscapeTest, FirstSubdivisionLevelFromAFreshGenerator) {
    rand_state = 1;
    subdivide_height_map();
    EXPECT_EQ(H(0, 0), 128);
    EXPECT_EQ(H(0, 128), 0);
    EXPECT_EQ(H(128, 128), 255);
    EXPECT_EQ(H(128, 0), 255);
}

TEST_F(LandscapeTest, FinishedMapsFromAFreshGenerator) {
    struct Cell {
        int32_t r, k, value;
    };
    const Cell cells[] = {
        {0, 0, 128}, {0, 128, 16}, {128, 0, 237}, {128, 128, 222}, {255, 255, 117}};
    for (const Cell& c : cells) EXPECT_EQ(H(c.r, c.k), c.value) << c.r << "," << c.k;
    int64_t height_sum = 0, shade_sum = 0;
    int32_t low = 255, high = 0;
    for (int32_t i = 0; i < 65536; ++i) {
        height_sum += height_map[i];
        shade_sum += shade_map[i];
        low = std::min<int32_t>(low, height_map[i]);
        high = std::max<int32_t>(high, height_map[i]);
    }
    EXPECT_EQ(height_sum, 9098880);
    EXPECT_GE(low, 1);
    EXPECT_LE(high, 250);
    EXPECT_EQ(shade_map[0], 160);
    EXPECT_EQ(shade_sum, 8387814);

    const uint32_t after = rand_state;
    rand_state = 1;
    for (int32_t i = 0; i < 65535; ++i) demo_rand();
    EXPECT_EQ(rand_state, after);
}

TEST_F(LandscapeTest, CameraStartsWhereItWasAndFliesStraight) {
    EXPECT_EQ(voxel_camera.heading, 0.0f);
    EXPECT_EQ(voxel_camera.speed, 88096.0f);
    EXPECT_EQ(voxel_camera.altitude, 100);
    EXPECT_EQ(voxel_camera.view_distance, 100);
    voxel_camera.x = 1234;
    voxel_camera.y = -5;
    init_landscape();
    EXPECT_EQ(voxel_camera.x, 1234);
    EXPECT_EQ(voxel_camera.y, -5);

    voxel_camera.x = voxel_camera.y = 0;
    for (int32_t n = 1; n <= 200; ++n) {
        update_landscape();
        ASSERT_EQ(voxel_camera.x, n * 88096);
        ASSERT_EQ(voxel_camera.y, 0);
    }
}

TEST_F(LandscapeTest, SamplingWrapsAndInterpolates) {
    // One cell of 200 in the middle of the map and one in its last corner, zero elsewhere.
    std::memset(height_map, 0, sizeof height_map);
    H_set(10, 20, 200);
    H_set(255, 255, 200);
    struct Case {
        const char* what;
        int32_t x, y;
        int32_t value;  // the sample, in whole map units
    };
    const Case cases[] = {
        {"on the cell", 20 << 16, 10 << 16, 200},
        {"half way to the next column", 20 << 16 | 0x8000, 10 << 16, 100},
        {"half way from the column before", 19 << 16 | 0x8000, 10 << 16, 100},
        {"half way from the row before", 20 << 16, 9 << 16 | 0x8000, 100},
        {"a quarter of the way from the next column", 20 << 16 | 0xC000, 10 << 16, 50},
        {"half way in both", 19 << 16 | 0x8000, 9 << 16 | 0x8000, 50},
        {"the fraction's low 8 bits count for nothing", 20 << 16 | 0x80FF, 10 << 16 | 0xFF, 100},
        {"whole maps away", (20 << 16) + 3 * (256 << 16), (10 << 16) - (256 << 16), 200},
        {"one cell before the origin is the last cell", -(1 << 16), -(1 << 16), 200},
        {"half a cell before the origin", -0x8000, -0x8000, 50},
        {"the cells beside it", 21 << 16, 11 << 16, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sample_map(height_map, c.x, c.y), c.value << 16) << c.what;
    }
    // The shade map is sampled the same way.
    std::memset(shade_map, 40, sizeof shade_map);
    EXPECT_EQ(sample_map(shade_map, 19 << 16 | 0x8000, 10 << 16), 40 << 16);
}

TEST_F(LandscapeTest, FirstSliceOnlyRecordsTheShade) {
    voxel_camera.view_distance = 1;
    const int32_t x = 77 << 16 | 0x1234, y = 3 << 16 | 0xFF00;
    render_landscape(x, y, 0.3f);
    for (int32_t i = 0; i < 320; ++i) {
        EXPECT_EQ(column_top[i], 200);
        EXPECT_EQ(column_shade[i], sample_map(shade_map, x, y));
    }
    for (int32_t i = 0; i < 64000; ++i) ASSERT_EQ(voxel_view[i], 255) << i;
}

TEST_F(LandscapeTest, SpanAboveTheViewStopsAtRowOne) {
    std::memset(voxel_view, 255, sizeof voxel_view);
    for (int32_t i = 0; i < 320; ++i) column_top[i] = 200, column_shade[i] = -1;
    render_slice(0, 0, 0, 0, 10000, 100);
    for (int32_t i = 0; i < 320; ++i) {
        EXPECT_EQ(column_top[i], 0);
        EXPECT_EQ(voxel_view[i], 255);
        EXPECT_NE(voxel_view[199 * 320 + i], 255);
    }
    std::memset(voxel_view + 320, 9, 64000 - 320);
    render_slice(5 << 16, 9 << 16, 50 << 16, 60 << 16, 20000, 100);
    for (int32_t i = 0; i < 320; ++i) EXPECT_EQ(column_top[i], 0);
    EXPECT_EQ(voxel_view[0], 255);
    for (int32_t i = 320; i < 64000; ++i) ASSERT_EQ(voxel_view[i], 9) << i;
}

// The views of the generated landscape from the poses, as recorded: FNV-1a of voxel_view and of
// the column records (little-endian) after render_landscape.
TEST_F(LandscapeTest, RecordedViews) {
    const uint64_t expected[][3] = {
        {0x6b142eafe6e1a132ull, 0x5f18628b3e51ba14ull, 0x1cf12dfd508fddc0ull},
        {0xcf8aec439317581full, 0x3a5cc4a9552379c2ull, 0x71fcac5ec9c336bdull},
        {0x8772d769f858b632ull, 0x0372e6c13967dce3ull, 0x159779b95358b515ull},
        {0x94697817cfd4938dull, 0x3a5493f6d623585eull, 0xf412c2c290c55026ull},
        {0x3cb37ae0ddb515a4ull, 0xec6726e30e0c70e1ull, 0x68d3b4b205d9dc79ull},
        {0x63ca8fc079ee4471ull, 0x39eb20afe1c4fb6eull, 0xac4f2cc8d889cf2cull},
        {0x39a1fc7e187735b9ull, 0x4251e4ea00f3cd17ull, 0x3f87cceccc37e196ull},
        {0x3394c95a3c672b02ull, 0x96cc80ada16dad83ull, 0x27db9744b2b005fdull},
    };
    static_assert(std::size(expected) == std::size(kPoses));
    for (std::size_t i = 0; i < std::size(kPoses); ++i) {
        const Pose& p = kPoses[i];
        SCOPED_TRACE(testing::Message() << p.x << "," << p.y << " " << p.heading);
        render_landscape(p.x, p.y, p.heading);
        EXPECT_EQ(frame_hash(voxel_view, sizeof voxel_view), expected[i][0]);
        EXPECT_EQ(frame_hash(reinterpret_cast<const uint8_t*>(column_top), sizeof column_top),
                  expected[i][1]);
        EXPECT_EQ(frame_hash(reinterpret_cast<const uint8_t*>(column_shade), sizeof column_shade),
                  expected[i][2]);
    }
}

// Every column is filled from the bottom row up to one row below its top, without a gap, with
// brightness values of 0 to 63; above it, and in row 0 always, nothing is drawn.
TEST_F(LandscapeTest, ColumnsAreFilledFromTheBottomUpToTheirTop) {
    for (const Pose& p : kPoses) {
        SCOPED_TRACE(testing::Message() << p.x << "," << p.y << " " << p.heading);
        render_landscape(p.x, p.y, p.heading);
        int32_t drawn = 0;
        for (int32_t i = 0; i < 320; ++i) {
            ASSERT_GE(column_top[i], 0);
            ASSERT_LE(column_top[i], 200);
            for (int32_t row = 0; row < 200; ++row) {
                const uint8_t v = view_at(i, row);
                if (row > column_top[i]) {
                    ASSERT_LE(v, 63) << "column " << i << ", row " << row;
                    ++drawn;
                } else {
                    ASSERT_EQ(v, 255) << "column " << i << ", row " << row;
                }
            }
        }
        EXPECT_GT(drawn, 320 * 50) << "the landscape hardly shows";
    }
}

// Flat land of one height and one brightness, seen from anywhere in any direction: every column
// reaches row 113, one below the row that the farthest slice (d = 98, scale 25600 / 99 = 258)
// gives it: 100 + (altitude 100 x 258 >> 11) = 112. The brightness is the shade over 4.
TEST_F(LandscapeTest, FlatLandEndsInAStraightHorizon) {
    for (const uint8_t shade : {0, 200, 255}) {
        flatten_maps(140, shade);
        for (const Pose& p : kPoses) {
            SCOPED_TRACE(testing::Message() << "shade " << int{shade} << " from " << p.x << ","
                                            << p.y << " " << p.heading);
            render_landscape(p.x, p.y, p.heading);
            for (int32_t i = 0; i < 320; ++i) {
                ASSERT_EQ(column_top[i], 112) << i;
                for (int32_t row = 0; row < 200; ++row)
                    ASSERT_EQ(view_at(i, row), row > 112 ? shade / 4 : 255) << i << "," << row;
            }
        }
    }
}

// A block higher than the flat land around it, ahead and to one side of the camera, raises the
// columns on that side of the view only (the view's left edge looks along heading - 45 degrees)
// and nothing when the camera looks the other way.
TEST_F(LandscapeTest, HighGroundShowsOnItsSideOfTheView) {
    struct Case {
        const char* what;
        int32_t y0, y1;  // rows of the block
        float heading;
        bool left, right;  // which half of the view it raises
    };
    const Case cases[] = {
        {"ahead, to the right", 8, 14, 0.0f, false, true},
        {"ahead, to the left", -14, -8, 0.0f, true, false},
        {"behind", -3, 3, 3.14159265f, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        flatten_maps(200, 128);
        raise_block(30, 36, c.y0, c.y1, 0);
        render_landscape(0, 0, c.heading);
        bool raised[2] = {false, false};
        for (int32_t i = 0; i < 320; ++i) {
            ASSERT_LE(column_top[i], 112) << "column " << i << " sinks below the horizon";
            if (column_top[i] < 112) raised[i >= 160] = true;
        }
        EXPECT_EQ(raised[0], c.left);
        EXPECT_EQ(raised[1], c.right);
    }
}

// Slices go from near to far and never draw over what is drawn: the view of a shorter reach is
// part of the view of a longer one, and no column reaches less high.
TEST_F(LandscapeTest, FartherSlicesNeverOverdrawNearerOnes) {
    static uint8_t near_view[64000];
    int32_t near_top[320];
    for (const Pose& p : kPoses) {
        SCOPED_TRACE(testing::Message() << p.x << "," << p.y << " " << p.heading);
        voxel_camera.view_distance = 40;
        render_landscape(p.x, p.y, p.heading);
        std::memcpy(near_view, voxel_view, sizeof near_view);
        std::memcpy(near_top, column_top, sizeof near_top);
        voxel_camera.view_distance = 100;
        render_landscape(p.x, p.y, p.heading);
        int32_t added = 0;
        for (int32_t i = 0; i < 64000; ++i) {
            if (near_view[i] != 255) {
                ASSERT_EQ(voxel_view[i], near_view[i]) << i;
            }
            added += near_view[i] == 255 && voxel_view[i] != 255;
        }
        for (int32_t i = 0; i < 320; ++i) ASSERT_LE(column_top[i], near_top[i]) << i;
        EXPECT_GT(added, 0) << "the far slices drew nothing";
    }
}

// The higher the camera flies, the lower every column's top.
TEST_F(LandscapeTest, AHigherCameraSeesTheLandLower) {
    int32_t low_top[320];
    for (const Pose& p : kPoses) {
        SCOPED_TRACE(testing::Message() << p.x << "," << p.y << " " << p.heading);
        render_landscape(p.x, p.y, p.heading);
        std::memcpy(low_top, column_top, sizeof low_top);
        voxel_camera.altitude = 160;
        render_landscape(p.x, p.y, p.heading);
        voxel_camera.altitude = 100;
        bool lower = false;
        for (int32_t i = 0; i < 320; ++i) {
            ASSERT_GE(column_top[i], low_top[i]) << i;
            lower = lower || column_top[i] > low_top[i];
        }
        EXPECT_TRUE(lower);
    }
}

// The landscape repeats every 256 cells: the view from a whole map further on is the same.
TEST_F(LandscapeTest, TheViewRepeatsEveryWholeMap) {
    static uint8_t first[64000];
    const int32_t map = 256 << 16;
    // Positions far enough from the origin that every ray stays on the positive side.
    for (const Pose& p :
         {Pose{300 << 16, 200 << 16, 0.4f}, Pose{(150 << 16) | 0x1234, 400 << 16, 2.9f}}) {
        SCOPED_TRACE(testing::Message() << p.x << "," << p.y << " " << p.heading);
        render_landscape(p.x, p.y, p.heading);
        std::memcpy(first, voxel_view, sizeof first);
        render_landscape(p.x + map, p.y + 2 * map, p.heading);
        EXPECT_EQ(std::memcmp(first, voxel_view, sizeof first), 0);
    }
}

// The view lands in frame rows 40 to 239, tinted, and leaves empty pixels and row 40 alone; it
// is clipped to smaller frames and stays in its corner of larger ones.
TEST_F(LandscapeTest, UpdateCopiesTheViewIntoTheFrame) {
    for (const int32_t w : {320, 640}) {
        ASSERT_EQ(use_test_mode(w, w * 3 / 4, 32), 1);
        const int32_t h = video_mode.height;
        std::memset(back_buffer, 0x42, static_cast<std::size_t>(video_mode.frame_bytes));
        voxel_camera.x = 88096 * 10;
        voxel_camera.y = 0;
        update_landscape();
        int32_t drawn = 0;
        for (int32_t y = 0; y < h; ++y) {
            for (int32_t x = 0; x < w; ++x) {
                const uint8_t* px = frame_pixel(x, y);
                const bool in_view = x < 320 && y >= 40 && y < 240;
                const uint8_t v = in_view ? voxel_view[(y - 40) * 320 + x] : 255;
                if (v == 255) {
                    for (int32_t c = 0; c < 4; ++c) ASSERT_EQ(px[c], 0x42) << x << "," << y;
                } else {
                    ++drawn;
                    ASSERT_EQ(px[0], v);
                    ASSERT_EQ(px[1], v);
                    ASSERT_EQ(px[2], v + 100);
                    ASSERT_EQ(px[3], 0);
                }
            }
        }
        EXPECT_GT(drawn, 10000);
    }
    // A frame too small for the view: everything outside it is dropped.
    ASSERT_EQ(use_test_mode(), 1);
    video_mode.width = 100;
    video_mode.height = 50;
    std::memset(back_buffer, 0x42, 307200);
    update_landscape();
    for (int32_t i = 100 * 50 * 4; i < 307200; ++i) ASSERT_EQ(back_buffer[i], 0x42) << i;
}

}  // namespace
