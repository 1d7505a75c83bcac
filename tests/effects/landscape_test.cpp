#include "effects/landscape.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "driver/random.h"
#include "support/test_frame.h"

namespace {

uint8_t H(int32_t r, int32_t k) {
    return height_map[((r & 255) << 8) | (k & 255)];
}

int32_t reference_sample(const uint8_t* m, int32_t x, int32_t y) {
    const int32_t ci = (x >> 16) & 255, fx = (x >> 8) & 255;
    const int32_t ri = (y >> 16) & 255, fy = (y >> 8) & 255;
    auto at = [m](int32_t r, int32_t c) { return int32_t{m[((r & 255) << 8) | (c & 255)]}; };
    const int32_t top = at(ri, ci) * 256 + (at(ri, ci + 1) - at(ri, ci)) * fx;
    const int32_t bottom = at(ri + 1, ci) * 256 + (at(ri + 1, ci + 1) - at(ri + 1, ci)) * fx;
    return top * 256 + (bottom - top) * fy;
}

// The renderer as a plain loop over slices and columns.
struct View {
    uint8_t pixels[200][320];
    int32_t top[320];
    int32_t shade[320];
};

void reference_render(View& v, int32_t x, int32_t y, float heading) {
    std::memset(v.pixels, 255, sizeof v.pixels);
    for (int32_t i = 0; i < 320; ++i) v.top[i] = 200, v.shade[i] = -1;
    const int32_t reference = (reference_sample(height_map, x, y) >> 16) - voxel_camera.altitude;
    const double fov = static_cast<double>(0.785398163397448309616f);
    for (int32_t d = 0; d < voxel_camera.view_distance; d += (d >> 6) + 1) {
        const int32_t scale = 25600 / (d + 1);
        const double dist = d * 65536.0;
        const double left = static_cast<double>(heading) - fov;
        const double right = static_cast<double>(heading) + fov;
        int32_t px = static_cast<int32_t>(x + std::cos(left) * dist);
        int32_t py = static_cast<int32_t>(y + std::sin(left) * dist);
        const int32_t dx = (static_cast<int32_t>(x + std::cos(right) * dist) - px) / 320;
        const int32_t dy = (static_cast<int32_t>(y + std::sin(right) * dist) - py) / 320;
        for (int32_t i = 0; i < 320; ++i, px += dx, py += dy) {
            const int32_t h = reference_sample(height_map, px, py) >> 16;
            const int32_t s = reference_sample(shade_map, px, py);
            int32_t row = (((h - reference) * scale) >> 11) + 100;
            if (row < v.top[i]) {
                if (v.shade[i] == -1) v.shade[i] = s;
                const int32_t step = (s - v.shade[i]) / (v.top[i] - row);
                int32_t value = v.shade[i];
                int32_t k = v.top[i];
                if (k > 199) value += (k - 199) * step, k = 199;
                if (row < 0) row = 0;
                for (; k > row; --k, value += step)
                    v.pixels[k][i] = static_cast<uint8_t>(value >> 18);
                v.top[i] = row;
            }
            v.shade[i] = s;
        }
    }
}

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
    struct Case {
        int32_t x, y;
    };
    const Case cases[] = {{0, 0},
                          {5 << 16, 7 << 16},
                          {0x8000, 0},
                          {0, 0x8000},
                          {-1, -1},
                          {-65536, 0},
                          {0x12345678, -0x789ABC},
                          {INT32_MIN, INT32_MAX},
                          {255 << 16 | 0xC000, 255 << 16 | 0x4000}};
    for (const Case& c : cases) {
        EXPECT_EQ(sample_map(height_map, c.x, c.y), reference_sample(height_map, c.x, c.y))
            << c.x << "," << c.y;
        EXPECT_EQ(sample_map(shade_map, c.x, c.y), reference_sample(shade_map, c.x, c.y));
    }
    EXPECT_EQ(sample_map(height_map, 3 << 16, 4 << 16), H(4, 3) << 16);
    EXPECT_EQ(sample_map(height_map, -(1 << 16), -(2 << 16)), H(254, 255) << 16);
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

TEST_F(LandscapeTest, RenderMatchesReference) {
    struct Pose {
        int32_t x, y;
        float heading;
    };
    const Pose poses[] = {{0, 0, 0.0f},
                          {88096 * 37, 0, 0.0f},
                          {-5000000, 123456, 1.0f},
                          {7 << 16, -9 << 16, 2.5f},
                          {0x7F0000, 0x10000, -0.7f},
                          {1, 2, 3.14159f},
                          {-1, -1, 4.7f},
                          {0x123456, 0x654321, -2.0f}};
    static View expected;
    for (const Pose& p : poses) {
        SCOPED_TRACE(testing::Message() << p.x << "," << p.y << " " << p.heading);
        reference_render(expected, p.x, p.y, p.heading);
        render_landscape(p.x, p.y, p.heading);
        EXPECT_EQ(std::memcmp(voxel_view, expected.pixels, sizeof voxel_view), 0);
        EXPECT_EQ(std::memcmp(column_top, expected.top, sizeof column_top), 0);
        EXPECT_EQ(std::memcmp(column_shade, expected.shade, sizeof column_shade), 0);
        for (int32_t i = 0; i < 320; ++i) ASSERT_EQ(voxel_view[i], 255) << "row 0";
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
