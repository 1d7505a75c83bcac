#include "effects/landscape.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "driver/random.h"
#include "graphics/pixel.h"

uint8_t voxel_view[64000];
int32_t column_top[320];
int32_t column_shade[320];

// Half the field of view: the float nearest pi / 4.
static constexpr float kFov = 0.785398163397448309616f;

static constexpr int32_t kViewWidth = 320;
static constexpr int32_t kViewHeight = 200;
static constexpr int32_t kViewTop = 40;  // frame row of view row 0

static inline int32_t cell(int32_t row, int32_t column) {
    return ((row & 255) << 8) | (column & 255);
}

int32_t clamp_byte(int32_t v) {
    if (v < 0) return 0;
    if (v > 255) return 255;
    return v;
}

static uint8_t displaced(int32_t mean, int32_t range) {
    return static_cast<uint8_t>(clamp_byte(mean + demo_rand() % range - range / 2));
}

void subdivide_height_map() {
    uint8_t* h = height_map;
    h[0] = 128;
    for (int32_t b = 256; b >= 2; b /= 2) {
        const int32_t a = b / 2;
        const int32_t v = 8 * b + 20;
        for (int32_t e = 0; e < 256; e += b) {
            for (int32_t k = 0; k < 256; k += b) {
                const int32_t p = h[cell(e, k)];
                const int32_t q = h[cell(e, k + b)];
                const int32_t u = h[cell(e + b, k)];
                const int32_t w = h[cell(e + b, k + b)];
                h[cell(e, k + a)] = displaced((p + q) / 2, v);
                h[cell(e + a, k + a)] = displaced((p + q + u + w) / 4, v);
                h[cell(e + a, k)] = displaced((p + u) / 2, v);
            }
        }
    }
}

void smooth_height_map() {
    uint8_t* h = height_map;
    for (int32_t pass = 0; pass < 3; ++pass) {
        for (int32_t r = 0; r < 256; ++r) {
            for (int32_t k = 0; k < 256; ++k) {
                h[cell(r, k)] = static_cast<uint8_t>((h[cell(r + 1, k)] + h[cell(r, k + 1)] +
                                                      h[cell(r - 1, k)] + h[cell(r, k - 1)]) /
                                                     4);
            }
        }
    }
}

void shade_height_map() {
    for (int32_t r = 0; r < 256; ++r) {
        for (int32_t k = 0; k < 256; ++k) {
            shade_map[cell(r, k)] = static_cast<uint8_t>(
                clamp_byte(128 + 4 * (height_map[cell(r + 1, k + 1)] - height_map[cell(r, k)])));
        }
    }
}

void generate_landscape() {
    subdivide_height_map();
    smooth_height_map();
    shade_height_map();
}

void init_landscape() {
    generate_landscape();
    voxel_camera.heading = 0.0f;
    voxel_camera.speed = 88096.0f;
    voxel_camera.altitude = 100;
    voxel_camera.view_distance = 100;
}

// Where a 16.16 position falls in the map: the four surrounding cells and the two fractions.
// The arithmetic shifts and the masks wrap negative positions around the map.
struct MapPoint {
    int32_t c00, c01, c10, c11;
    int32_t fx, fy;
};

static inline MapPoint map_point(int32_t x, int32_t y) {
    const int32_t ci = (x >> 16) & 255;
    const int32_t ri = (y >> 16) & 255;
    const int32_t ci1 = (ci + 1) & 255;
    const int32_t ri1 = (ri + 1) & 255;
    return {ri << 8 | ci,   ri << 8 | ci1,  ri1 << 8 | ci,
            ri1 << 8 | ci1, (x >> 8) & 255, (y >> 8) & 255};
}

static inline int32_t interpolate(const uint8_t* map, const MapPoint& m) {
    const int32_t a = map[m.c00];
    const int32_t b = map[m.c01];
    const int32_t c = map[m.c10];
    const int32_t d = map[m.c11];
    const int32_t top = a * 256 + (b - a) * m.fx;
    const int32_t bottom = c * 256 + (d - c) * m.fx;
    return top * 256 + (bottom - top) * m.fy;
}

int32_t sample_map(const uint8_t* map, int32_t x, int32_t y) {
    return interpolate(map, map_point(x, y));
}

// Where each view column of the current slice meets the landscape: the row it reaches and its
// brightness. Scratch, not state: render_slice fills both before reading them.
static int32_t slice_row[kViewWidth];
static int32_t slice_shade[kViewWidth];

// Draws the span of view column i from its top up to just below row, the brightness running
// from shade toward s; row must lie above top.
static inline void draw_span(int32_t i, int32_t row, int32_t s, int32_t top, int32_t shade) {
    const int32_t step = (s - shade) / (top - row);
    int32_t v = shade;
    int32_t k = top;
    if (k > kViewHeight - 1) {
        v += (k - (kViewHeight - 1)) * step;
        k = kViewHeight - 1;
    }
    if (row < 0) row = 0;
    uint8_t* out = voxel_view + k * kViewWidth + i;
    for (; k > row; --k, out -= kViewWidth, v += step) *out = static_cast<uint8_t>(v >> 18);
}

// Each column samples the map at its point of the slice; where the landscape there reaches
// above the column's top, the span from the old top up to just below the new one is drawn, its
// brightness running from the previous slice's toward this one's. All columns are sampled
// first, in a loop free of branches, and drawn after.
void render_slice(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t reference,
                  int32_t scale) {
    const int32_t dx = (x1 - x0) / kViewWidth;
    const int32_t dy = (y1 - y0) / kViewWidth;
    // Positions step in 32-bit registers; kept unsigned so that a wrap is defined.
    uint32_t px = static_cast<uint32_t>(x0);
    uint32_t py = static_cast<uint32_t>(y0);
    for (int32_t i = 0; i < kViewWidth; ++i) {
        const MapPoint m = map_point(static_cast<int32_t>(px), static_cast<int32_t>(py));
        const int32_t h = interpolate(height_map, m) >> 16;
        slice_row[i] = (((h - reference) * scale) >> 11) + 100;
        slice_shade[i] = interpolate(shade_map, m);
        px += static_cast<uint32_t>(dx);
        py += static_cast<uint32_t>(dy);
    }
    for (int32_t i = 0; i < kViewWidth; ++i) {
        const int32_t row = slice_row[i];
        const int32_t s = slice_shade[i];
        if (row < column_top[i]) {
            if (column_shade[i] == -1) column_shade[i] = s;
            draw_span(i, row, s, column_top[i], column_shade[i]);
            column_top[i] = std::max(row, 0);
        }
        column_shade[i] = s;
    }
}

void render_landscape(int32_t x, int32_t y, float heading) {
    std::memset(voxel_view, 255, sizeof voxel_view);
    for (int32_t i = 0; i < kViewWidth; ++i) {
        column_top[i] = kViewHeight;
        column_shade[i] = -1;
    }
    const int32_t ground = sample_map(height_map, x, y) >> 16;
    const int32_t reference = ground - voxel_camera.altitude;
    const double left = static_cast<double>(heading) - static_cast<double>(kFov);
    const double right = static_cast<double>(heading) + static_cast<double>(kFov);
    // The two edge directions are the same for every slice: the same values, taken once.
    const double cos_left = std::cos(left), sin_left = std::sin(left);
    const double cos_right = std::cos(right), sin_right = std::sin(right);
    const double fx = static_cast<double>(x);
    const double fy = static_cast<double>(y);
    for (int32_t d = 0; d < voxel_camera.view_distance; d += (d >> 6) + 1) {
        const int32_t scale = 25600 / (d + 1);
        const double dist = static_cast<double>(d) * 65536.0;
        const int32_t x0 = static_cast<int32_t>(fx + cos_left * dist);
        const int32_t y0 = static_cast<int32_t>(fy + sin_left * dist);
        const int32_t x1 = static_cast<int32_t>(fx + cos_right * dist);
        const int32_t y1 = static_cast<int32_t>(fy + sin_right * dist);
        render_slice(x0, y0, x1, y1, reference, scale);
    }
}

// Stores count view pixels into a frame row: each drawn one opaque as (v + 100, v, v), the
// others left as they are. Whole pixels are chosen by a mask, not a branch, and no byte carries
// into the next, so the compiler vectorises it.
static void copy_view_row(uint8_t* __restrict out, const uint8_t* __restrict view, int32_t count) {
    const uint32_t blue_green = pixel_word(1, 1, 0, 0);
    const uint32_t red = pixel_word(0, 0, 1, 0);
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t v = view[i];
        const uint32_t drawn = v * blue_green + ((v + 100) & 255) * red;
        const uint32_t keep = v == 255 ? ~0u : 0u;
        uint32_t old;
        std::memcpy(&old, out + static_cast<std::ptrdiff_t>(i) * 4, 4);
        const uint32_t word = (old & keep) | (drawn & ~keep);
        std::memcpy(out + static_cast<std::ptrdiff_t>(i) * 4, &word, 4);
    }
}

void update_landscape() {
    VoxelCamera& cam = voxel_camera;
    render_landscape(cam.x, cam.y, cam.heading);
    const double heading = static_cast<double>(cam.heading);
    const double speed = static_cast<double>(cam.speed);
    cam.x = static_cast<int32_t>(std::cos(heading) * speed + static_cast<double>(cam.x));
    cam.y = static_cast<int32_t>(std::sin(heading) * speed + static_cast<double>(cam.y));
    // The view's pixels go through the pixel writer's clip: only the part inside the frame is
    // written, directly, row by row. Writes never overlap, so their order does not matter.
    if (back_buffer == nullptr) return;
    const int32_t columns = std::clamp<int32_t>(video_mode.width, 0, kViewWidth);
    const int32_t rows = std::clamp<int32_t>(video_mode.height - kViewTop, 0, kViewHeight);
    for (int32_t j = 0; j < rows; ++j)
        copy_view_row(back_buffer + (j + kViewTop) * video_mode.width * 4,
                      voxel_view + j * kViewWidth, columns);
}
