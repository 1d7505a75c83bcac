// The picture blitters and the screen zoom.
//
// Each one gives the frame exactly what a walk over its destination in row order, one put_pixel
// a pixel, would give. Rather than clip every pixel, each call works out once which run of
// columns and which run of rows land on the frame. A destination coordinate is the low 16 bits of
// position + index, so the landing indices along an axis of at most 32768 form one unbroken run
// (possibly after a wrap through 65536); longer pictures are drawn pixel by pixel. Within a call
// every landing pixel is written once, so the runs may be drawn in any order.
#include <algorithm>
#include <cstddef>
#include <cstring>

#include "graphics/pixel.h"
#include "images/image.h"

namespace {

// What put_pixel receives as alpha, from a blitter's alpha argument.
struct AlphaRule {
    bool draws;     // false for -2 and below
    bool own;       // -1: each source pixel's alpha byte
    uint8_t value;  // otherwise: the low 8 bits of the argument
};

// The blend of the current call, when it blends at one alpha. Scratch, not state: alpha_rule
// makes it for the call that uses it.
BlendFactor call_blend;

AlphaRule alpha_rule(int16_t alpha) {
    if (alpha <= -2) return {false, false, 0};
    if (alpha == -1) return {true, true, 0};
    const uint8_t value = static_cast<uint8_t>(alpha & 0xFF);
    if (value != 0) call_blend = make_blend_factor(value);
    return {true, false, value};
}

// The colour a keyed blit leaves out.
struct Key {
    uint8_t blue, green, red;
};

// The indices first .. first + count - 1 of an axis walk land, the first of them at dest.
struct Span {
    int32_t first;
    int32_t count;
    int32_t dest;
};

constexpr int32_t kMaxRunLength = 32768;

// Indices 0 .. length - 1 placed at the low 16 bits of position + index (read as signed), kept
// where 0 <= coordinate < limit. length must be at most kMaxRunLength.
Span landing_span(int32_t position, int32_t length, int32_t limit) {
    if (length <= 0 || limit <= 0) return {0, 0, 0};
    const int32_t start = static_cast<int32_t>(static_cast<uint32_t>(position) & 0xFFFF);
    if (start < limit) return {0, std::min(length, limit - start), start};
    const int32_t wrap = 65536 - start;  // the index whose coordinate is 0
    if (length > wrap) return {wrap, std::min(length - wrap, limit), 0};
    return {0, 0, 0};
}

int16_t low16(int32_t base, int32_t offset) {
    return static_cast<int16_t>(static_cast<uint32_t>(base) + static_cast<uint32_t>(offset));
}

bool is_key(const uint8_t* s, const Key& key) {
    return s[0] == key.blue && s[1] == key.green && s[2] == key.red;
}

void copy_masked(uint8_t* __restrict dst, const uint8_t* __restrict src, int32_t count,
                 uint32_t mask) {
    for (int32_t i = 0; i < count; ++i) {
        uint32_t v;
        std::memcpy(&v, src + static_cast<std::ptrdiff_t>(i) * 4, 4);
        v &= mask;
        std::memcpy(dst + static_cast<std::ptrdiff_t>(i) * 4, &v, 4);
    }
}

// The blended run of draw_run, pixels as words: the four bytes blended alike, then the alpha
// byte put back and, keyed, the pixels whose source is the key put back whole. Masks and key are
// laid out like a pixel, so this holds whatever the host's byte order. Free of branches, so the
// compiler vectorises it, gathering the mapped sources.
template <bool kMapped, bool kKeyed>
[[gnu::always_inline]] inline void blend_words(uint8_t* __restrict dst,
                                               const uint8_t* __restrict src,
                                               const int32_t* columns, int32_t count, BlendFactor f,
                                               Key key) {
    const uint32_t colour = pixel_word(255, 255, 255, 0);
    const uint32_t key_word = pixel_word(key.blue, key.green, key.red, 0);
    for (int32_t i = 0; i < count; ++i) {
        uint32_t s, old;
        std::memcpy(&s, src + static_cast<std::ptrdiff_t>(kMapped ? columns[i] : i) * 4, 4);
        std::memcpy(&old, dst + static_cast<std::ptrdiff_t>(i) * 4, 4);
        uint32_t blended = 0;
        for (int32_t shift = 0; shift < 32; shift += 8) {
            const int32_t value = static_cast<int32_t>((s >> shift) & 255);
            const int32_t d = static_cast<int32_t>((old >> shift) & 255) - value;
            blended |= (static_cast<uint32_t>(value + blend_delta(f, d)) & 255) << shift;
        }
        uint32_t word = (blended & colour) | (old & ~colour);
        if (kKeyed) word = (s & colour) == key_word ? old : word;
        std::memcpy(dst + static_cast<std::ptrdiff_t>(i) * 4, &word, 4);
    }
}

// blend_words for each kind of run, built for AVX2 too: a multiversioned function may not be a
// template.
WIDE_PIXEL_LOOP void blend_direct(uint8_t* dst, const uint8_t* src, int32_t count, BlendFactor f) {
    blend_words<false, false>(dst, src, nullptr, count, f, Key{});
}
WIDE_PIXEL_LOOP void blend_direct_keyed(uint8_t* dst, const uint8_t* src, int32_t count,
                                        BlendFactor f, Key key) {
    blend_words<false, true>(dst, src, nullptr, count, f, key);
}
WIDE_PIXEL_LOOP void blend_mapped(uint8_t* dst, const uint8_t* src, const int32_t* columns,
                                  int32_t count, BlendFactor f) {
    blend_words<true, false>(dst, src, columns, count, f, Key{});
}
WIDE_PIXEL_LOOP void blend_mapped_keyed(uint8_t* dst, const uint8_t* src, const int32_t* columns,
                                        int32_t count, BlendFactor f, Key key) {
    blend_words<true, true>(dst, src, columns, count, f, key);
}

// One destination run of count pixels from dst on. Source pixel i is at src + 4 * columns[i]
// when mapped, at src + 4 * i otherwise.
template <bool kMapped, bool kKeyed>
void draw_run(uint8_t* dst, const uint8_t* src, const int32_t* columns, int32_t count,
              AlphaRule rule, Key key) {
    auto source = [&](int32_t i) {
        return src + static_cast<std::ptrdiff_t>(kMapped ? columns[i] : i) * 4;
    };
    if (rule.own) {
        for (int32_t i = 0; i < count; ++i) {
            const uint8_t* s = source(i);
            if (kKeyed && is_key(s, key)) continue;
            store_pixel(dst + static_cast<std::ptrdiff_t>(i) * 4, s[2], s[1], s[0], s[3]);
        }
    } else if (rule.value == 0) {
        // Opaque: whole pixels as words, the alpha byte cleared. Mask and key are laid out in
        // memory like a pixel, so the comparison holds whatever the host's byte order.
        const uint32_t mask = pixel_word(255, 255, 255, 0);
        const uint32_t key_word = pixel_word(key.blue, key.green, key.red, 0);
        if constexpr (!kMapped && !kKeyed) {
            // A picture and the frame never share memory: a plain masked copy, which the
            // compiler vectorises.
            copy_masked(dst, src, count, mask);
            return;
        }
        for (int32_t i = 0; i < count; ++i) {
            uint32_t v;
            std::memcpy(&v, source(i), 4);
            v &= mask;
            if (kKeyed && v == key_word) continue;
            std::memcpy(dst + static_cast<std::ptrdiff_t>(i) * 4, &v, 4);
        }
    } else {
        if constexpr (!kMapped && !kKeyed) blend_direct(dst, src, count, call_blend);
        if constexpr (!kMapped && kKeyed) blend_direct_keyed(dst, src, count, call_blend, key);
        if constexpr (kMapped && !kKeyed) blend_mapped(dst, src, columns, count, call_blend);
        if constexpr (kMapped && kKeyed)
            blend_mapped_keyed(dst, src, columns, count, call_blend, key);
    }
}

uint8_t* frame_at(int32_t x, int32_t y) {
    return back_buffer + (static_cast<std::ptrdiff_t>(y) * video_mode.width + x) * 4;
}

template <bool kKeyed>
void draw_direct(const Image& image, Span cols, Span rows, AlphaRule rule, Key key) {
    for (int32_t j = 0; j < rows.count; ++j) {
        const std::ptrdiff_t source_row = rows.first + j;
        const uint8_t* src = image.pixels + (source_row * image.width + cols.first) * 4;
        draw_run<false, kKeyed>(frame_at(cols.dest, rows.dest + j), src, nullptr, cols.count, rule,
                                key);
    }
}

// Source columns and rows of the landing destination columns and rows of one scaled call.
// Scratch, not state: each call fills what it reads.
int32_t column_table[kMaxRunLength];
int32_t row_table[kMaxRunLength];

template <bool kKeyed>
void draw_mapped(const uint8_t* pixels, int32_t source_width, Span cols, Span rows, AlphaRule rule,
                 Key key) {
    for (int32_t j = 0; j < rows.count; ++j) {
        const uint8_t* src = pixels + static_cast<std::ptrdiff_t>(row_table[j]) * source_width * 4;
        draw_run<true, kKeyed>(frame_at(cols.dest, rows.dest + j), src, column_table, cols.count,
                               rule, key);
    }
}

// The pixel-by-pixel walk, for pictures too long for one landing run per axis.
void walk_each_pixel(const Image& image, int32_t x, int32_t y, AlphaRule rule, bool keyed,
                     Key key) {
    for (int32_t row = 0; row < image.height; ++row) {
        const uint8_t* s = image.pixels + static_cast<std::ptrdiff_t>(row) * image.width * 4;
        for (int32_t column = 0; column < image.width; ++column, s += 4) {
            if (keyed && is_key(s, key)) continue;
            put_pixel(low16(x, column), low16(y, row), s[2], s[1], s[0],
                      rule.own ? s[3] : rule.value);
        }
    }
}

void blit(const Image& image, int32_t x, int32_t y, int16_t alpha, bool keyed) {
    const AlphaRule rule = alpha_rule(alpha);
    if (!rule.draws || back_buffer == nullptr || image.pixels == nullptr || image.width <= 0 ||
        image.height <= 0)
        return;
    const Key key = {image.color_key[0], image.color_key[1], image.color_key[2]};
    if (image.width > kMaxRunLength || image.height > kMaxRunLength) {
        walk_each_pixel(image, x, y, rule, keyed, key);
        return;
    }
    const Span cols = landing_span(x, image.width, video_mode.width);
    const Span rows = landing_span(y, image.height, video_mode.height);
    if (cols.count <= 0 || rows.count <= 0) return;
    if (keyed) {
        draw_direct<true>(image, cols, rows, rule, key);
    } else {
        draw_direct<false>(image, cols, rows, rule, key);
    }
}

// A scale step: source size over destination size, rounded to single precision.
float scale_step(int32_t source_size, int32_t dest_size) {
    return static_cast<float>(static_cast<double>(source_size) / static_cast<double>(dest_size));
}

// Sampled source index of each landing destination index: truncated product, no half-pixel
// offset. The product never reaches the source size (the step's rounding error is far below
// one destination pixel), so every entry lies inside the source.
void fill_table(int32_t* table, Span span, float step) {
    const double s = static_cast<double>(step);
    for (int32_t i = 0; i < span.count; ++i)
        table[i] = static_cast<int32_t>(static_cast<double>(span.first + i) * s);
}

void blit_scaled(const uint8_t* pixels, int32_t source_width, int32_t source_height, int32_t x,
                 int32_t y, int16_t dest_width, int16_t dest_height, AlphaRule rule,
                 const Key* key) {
    if (dest_width <= 0 || dest_height <= 0) return;
    const float step_x = scale_step(source_width, dest_width);
    const float step_y = scale_step(source_height, dest_height);
    const Span cols = landing_span(x, dest_width, video_mode.width);
    const Span rows = landing_span(y, dest_height, video_mode.height);
    if (cols.count <= 0 || rows.count <= 0) return;
    fill_table(column_table, cols, step_x);
    fill_table(row_table, rows, step_y);
    if (key != nullptr) {
        draw_mapped<true>(pixels, source_width, cols, rows, rule, *key);
    } else {
        draw_mapped<false>(pixels, source_width, cols, rows, rule, Key{});
    }
}

}  // namespace

void blit_image(Image image, int32_t x, int32_t y, int16_t alpha) {
    blit(image, x, y, alpha, false);
}

void blit_image_keyed(Image image, int32_t x, int32_t y, int16_t alpha) {
    blit(image, x, y, alpha, true);
}

void set_color_key(Image* image, uint8_t blue, uint8_t green, uint8_t red) {
    if (image == nullptr) return;
    image->color_key[0] = blue;
    image->color_key[1] = green;
    image->color_key[2] = red;
}

void blit_image_scaled(Image image, int32_t x, int32_t y, int16_t dest_width, int16_t dest_height,
                       int16_t alpha) {
    const AlphaRule rule = alpha_rule(alpha);
    if (!rule.draws || back_buffer == nullptr || image.pixels == nullptr || image.width <= 0 ||
        image.height <= 0)
        return;
    blit_scaled(image.pixels, image.width, image.height, x, y, dest_width, dest_height, rule,
                nullptr);
}

void blit_image_scaled_keyed(Image image, int32_t x, int32_t y, int16_t dest_width,
                             int16_t dest_height, int16_t alpha, uint32_t key) {
    const AlphaRule rule = alpha_rule(alpha);
    if (!rule.draws || back_buffer == nullptr || image.pixels == nullptr || image.width <= 0 ||
        image.height <= 0)
        return;
    const Key transparent = {static_cast<uint8_t>(key & 0xFF), static_cast<uint8_t>(key >> 8),
                             static_cast<uint8_t>(key >> 16)};
    blit_scaled(image.pixels, image.width, image.height, x, y, dest_width, dest_height, rule,
                &transparent);
}

void zoom_screen(int32_t dest_x, int32_t dest_y, int16_t dest_width, int16_t dest_height,
                 uint16_t source_width, uint16_t source_height, int16_t alpha) {
    // Without both buffers (no mode, or a failed mode set) there is nothing to copy or read.
    if (back_buffer == nullptr || history_buffer == nullptr || video_mode.frame_bytes <= 0) return;
    std::memcpy(history_buffer, back_buffer, static_cast<std::size_t>(video_mode.frame_bytes));

    const AlphaRule rule = alpha_rule(alpha);
    if (!rule.draws || source_width == 0 || source_height == 0) return;
    // The source is read as a source_width x source_height picture: it must fit in the frame.
    if (int64_t{source_width} * source_height > video_mode.pixel_count) return;
    blit_scaled(history_buffer, source_width, source_height, dest_x, dest_y, dest_width,
                dest_height, rule, nullptr);
}
