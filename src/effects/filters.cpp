#include "effects/filters.h"

#include <bit>
#include <cstring>

#include "graphics/video.h"

// Bytes laid out in memory as given, read as one word (whatever the host's byte order).
template <typename Word, size_t N>
static Word word_of(const uint8_t (&bytes)[N]) {
    static_assert(sizeof(Word) == N);
    Word w;
    std::memcpy(&w, bytes, N);
    return w;
}

// Bytes 0 to 2 of a pixel (the colour) and byte 3 (alpha), as masks over a pixel loaded whole.
static const uint32_t kColourMask = word_of<uint32_t>({255, 255, 255, 0});
static const uint32_t kAlphaMask = ~kColourMask;
static const uint64_t kColourMask2 = word_of<uint64_t>({255, 255, 255, 0, 255, 255, 255, 0});

static inline uint64_t load8(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

static inline void store8(uint8_t* p, uint64_t v) {
    std::memcpy(p, &v, 8);
}

void feedback_blend() {
    if (back_buffer == nullptr || history_buffer == nullptr) return;
    uint8_t* back = back_buffer;
    uint8_t* history = history_buffer;
    const int32_t n = video_mode.frame_bytes;
    // Each byte halved before the sum, eight at a time; the halves never carry into the next byte.
    // The result goes to both buffers at once, which is the blend followed by the copy.
    constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
    int32_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const uint64_t v = ((load8(back + i) >> 1) & kLow7) + ((load8(history + i) >> 1) & kLow7);
        store8(back + i, v);
        store8(history + i, v);
    }
    for (; i < n; ++i)
        back[i] = history[i] = static_cast<uint8_t>((history[i] >> 1) + (back[i] >> 1));
}

// The blur of bytes [begin, end) with the kernel's row offset d, one byte after the other.
static void blur_bytes(uint8_t* b, int32_t begin, int32_t end, int32_t d) {
    for (int32_t i = begin; i < end; ++i) {
        const int32_t s = b[i - d - 4] + b[i - d] + b[i - d + 4] + b[i - 4] + b[i] + b[i + 4] +
                          b[i + d - 4] + b[i + d] + b[i + d + 4];
        b[i] = static_cast<uint8_t>(s / 9);
    }
}

// The 3 x 3 kernel in place, in blocks of kBlurBlock pixels (shorter than a row). Of a pixel's
// nine samples only the left neighbour comes from the same block: the three above are finished
// before the block starts and the right one and the three below are still untouched. So those
// eight are summed for the whole block first (a loop the compiler vectorises), and only "add
// the left neighbour, divide by 9" runs from pixel to pixel. That chain takes two pixels a
// step, since floor((P1 + floor(a / 9)) / 9) equals floor((9 P1 + a) / 81).
static constexpr int32_t kBlurBlock = 32;

// Four byte values (each below 256) into a pixel's bytes 0 to 3.
static inline void store_pixel_bytes(uint8_t* p, uint32_t b0, uint32_t b1, uint32_t b2,
                                     uint32_t b3) {
    if constexpr (std::endian::native == std::endian::little) {
        const uint32_t v = b0 | b1 << 8 | b2 << 16 | b3 << 24;
        std::memcpy(p, &v, 4);
    } else {
        p[0] = static_cast<uint8_t>(b0);
        p[1] = static_cast<uint8_t>(b1);
        p[2] = static_cast<uint8_t>(b2);
        p[3] = static_cast<uint8_t>(b3);
    }
}

// One block starting at p (a whole pixel); r is the row length in bytes.
static void blur_block(uint8_t* p, int32_t r) {
    constexpr int32_t n = 4 * kBlurBlock;
    uint16_t part[n];
    for (int32_t t = 0; t < n; ++t) {
        part[t] = static_cast<uint16_t>(p[t - r - 4] + p[t - r] + p[t - r + 4] + p[t] + p[t + 4] +
                                        p[t + r - 4] + p[t + r] + p[t + r + 4]);
    }
    uint32_t l0 = p[-4], l1 = p[-3], l2 = p[-2], l3 = p[-1];
    for (int32_t t = 0; t < n; t += 8) {
        const uint32_t a0 = part[t] + l0, a1 = part[t + 1] + l1;
        const uint32_t a2 = part[t + 2] + l2, a3 = part[t + 3] + l3;
        l0 = (a0 + 9u * part[t + 4]) / 81;
        l1 = (a1 + 9u * part[t + 5]) / 81;
        l2 = (a2 + 9u * part[t + 6]) / 81;
        l3 = (a3 + 9u * part[t + 7]) / 81;
        store_pixel_bytes(p + t, a0 / 9, a1 / 9, a2 / 9, a3 / 9);
        store_pixel_bytes(p + t + 4, l0, l1, l2, l3);
    }
}

void box_blur() {
    if (back_buffer == nullptr) return;
    uint8_t* b = back_buffer;
    const int32_t n = video_mode.frame_bytes;
    const int32_t r = 4 * video_mode.width;
    if (n < 8) return;
    // The full kernel needs all nine samples inside the frame: bytes r + 4 to n - r - 5, which
    // are whole pixels. Before and after them the kernel collapses to its middle row.
    const int32_t full_begin = r + 4;
    const int32_t full_end = n - r - 4;
    if (video_mode.width <= kBlurBlock || full_end <= full_begin) {
        // Narrow frames: the rows are too short for blocks.
        for (int32_t i = 4; i <= n - 5; ++i) {
            const int32_t d = (full_begin <= i && i < full_end) ? r : 0;
            blur_bytes(b, i, i + 1, d);
        }
        return;
    }
    blur_bytes(b, 4, full_begin, 0);
    int32_t i = full_begin;
    for (; i + 4 * kBlurBlock <= full_end; i += 4 * kBlurBlock) blur_block(b + i, r);
    blur_bytes(b, i, full_end, r);
    blur_bytes(b, full_end, n - 4, 0);
}

// Per-call source tables of the radial blur: a column's source depends on the column alone, a
// row's on the row alone. Sized for any 16-bit width and height. Scratch, not state: each call
// fills what it reads.
static int32_t source_column[32768];
static int32_t source_row[32768];

// Averages the colour bytes of p with those of q, per byte and truncating; alpha stays.
static inline void blend_with_source(uint8_t* p, const uint8_t* q) {
    uint32_t pv, qv;
    std::memcpy(&pv, p, 4);
    std::memcpy(&qv, q, 4);
    const uint32_t mean = (pv & qv) + (((pv ^ qv) & 0xFEFEFEFEu) >> 1);
    const uint32_t out = (mean & kColourMask) | (pv & kAlphaMask);
    std::memcpy(p, &out, 4);
}

// Columns [x_begin, x_end) for rows [y_begin, y_end) in the given direction, row by row.
static void blend_rows(uint8_t* b, int32_t w, int32_t x_begin, int32_t x_end, int32_t y_begin,
                       int32_t y_end, int32_t y_step, int32_t column_shift) {
    for (int32_t y = y_begin; y != y_end; y += y_step) {
        uint8_t* p = b + (y * w + x_begin) * 4;
        const uint8_t* q = b + (source_row[y] * w + x_begin + column_shift) * 4;
        int32_t x = x_begin;
        // Two pixels a word, unless each source is the pixel just blurred to its left.
        if (column_shift == 0 || source_row[y] != y) {
            for (; x + 2 <= x_end; x += 2, p += 8, q += 8) {
                const uint64_t pv = load8(p);
                const uint64_t qv = load8(q);
                const uint64_t mean = (pv & qv) + (((pv ^ qv) & 0xFEFEFEFEFEFEFEFEull) >> 1);
                store8(p, (mean & kColourMask2) | (pv & ~kColourMask2));
            }
        }
        for (; x < x_end; ++x, p += 4, q += 4) blend_with_source(p, q);
    }
}

void radial_blur(int32_t strength) {
    // Only a negative strength keeps every source between its pixel and the centre, inside the
    // frame; 0 would divide by zero. Anything else leaves the frame alone.
    if (back_buffer == nullptr || strength >= 0) return;
    const int32_t w = video_mode.width;
    const int32_t h = video_mode.height;
    if (w <= 0 || h <= 0) return;
    const int32_t cx = w / 2;
    const int32_t cy = h / 2;
    const double divisor = static_cast<double>(strength) * 60.3;
    for (int32_t x = 0; x < w; ++x) {
        const float fx = static_cast<float>(static_cast<double>(cx - x) / divisor);
        source_column[x] = static_cast<int32_t>(
            static_cast<float>(static_cast<double>(x) - static_cast<double>(fx)));
    }
    // Every source row lies between its row and cy: below it above cy, above it below cy.
    for (int32_t y = 0; y < h; ++y) {
        const float fy = static_cast<float>((cy - y) / strength);
        source_row[y] = static_cast<int32_t>(
            static_cast<float>(static_cast<double>(y) - static_cast<double>(fy)));
    }
    uint8_t* b = back_buffer;
    // The pass visits columns outside and rows inside, in place, and a pixel sees each source in
    // the state that order gives it. Walking whole columns strides across the frame, so runs of
    // columns are taken row by row where that gives every pixel the same sources in the same
    // state:
    // - columns that are their own source read only rows of their own column, above them below
    //   cy (already blurred) and below them above cy (not yet): top to bottom, as in one column;
    // - columns whose source is the column to the left need that column finished at the source
    //   row, which lies between the row and cy: from row cy down to the bottom, then from cy - 1
    //   up to the top, left to right within a row.
    // Any other column is walked on its own.
    int32_t x = 0;
    while (x < w) {
        const int32_t shift = source_column[x] - x;
        int32_t end = x + 1;
        if (shift == 0 || shift == -1)
            while (end < w && source_column[end] - end == shift) ++end;
        if (shift == 0) {
            blend_rows(b, w, x, end, 0, h, 1, 0);
        } else if (shift == -1) {
            blend_rows(b, w, x, end, cy, h, 1, -1);
            blend_rows(b, w, x, end, cy - 1, -1, -1, -1);
        } else {
            for (int32_t y = 0; y < h; ++y)
                blend_with_source(b + (y * w + x) * 4,
                                  b + (source_row[y] * w + source_column[x]) * 4);
        }
        x = end;
    }
}

void invert_bytes(uint8_t* buffer, int32_t count) {
    if (buffer == nullptr) return;
    // The frame buffers may be smaller than the caller's fixed count after a mode change.
    if ((buffer == back_buffer || buffer == history_buffer) && count > video_mode.frame_bytes)
        count = video_mode.frame_bytes;
    // 255 - v is the complement of v.
    int32_t k = 0;
    for (; k + 8 <= count; k += 8) store8(buffer + k, ~load8(buffer + k));
    for (; k < count; ++k) buffer[k] = static_cast<uint8_t>(255 - buffer[k]);
}
