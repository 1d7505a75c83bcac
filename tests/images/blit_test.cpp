#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "diagnostics/error_log.h"
#include "graphics/pixel.h"
#include "images/image.h"
#include "support/test_frame.h"

namespace {

// A picture whose pixel memory lives in the test.
struct TestPicture {
    std::vector<uint8_t> bytes;
    Image image;
};

// Pixel (column, row) gets the colour of code(column, row): blue, green, red, alpha.
template <typename Code>
TestPicture make_picture(int32_t width, int32_t height, Code code) {
    TestPicture t;
    t.bytes.resize(static_cast<size_t>(width) * height * 4);
    for (int32_t row = 0; row < height; ++row) {
        for (int32_t column = 0; column < width; ++column) {
            const uint32_t v = code(column, row);
            for (int i = 0; i < 4; ++i)
                t.bytes[(static_cast<size_t>(row) * width + column) * 4 + i] =
                    static_cast<uint8_t>(v >> (8 * i));
        }
    }
    t.image = Image{};
    t.image.width = width;
    t.image.height = height;
    t.image.color_key[0] = t.image.color_key[1] = t.image.color_key[2] = 255;
    t.image.pixels = t.bytes.data();
    return t;
}

// A colour that names its position: blue = column, green = row, red 100, alpha byte 0.
uint32_t position_code(int32_t column, int32_t row) {
    return static_cast<uint32_t>(column & 0xFF) | static_cast<uint32_t>(row & 0xFF) << 8 |
           100u << 16;
}

uint32_t frame_word(int32_t x, int32_t y) {
    const uint8_t* p = frame_pixel(x, y);
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

std::vector<uint8_t> frame_copy() {
    return std::vector<uint8_t>(back_buffer, back_buffer + video_mode.frame_bytes);
}

void fill_frame(uint8_t value) {
    std::memset(back_buffer, value, static_cast<size_t>(video_mode.frame_bytes));
}

// Pseudo-random bytes, the same in every run.
void fill_noise(uint8_t* p, size_t n, uint32_t seed) {
    for (size_t i = 0; i < n; ++i) {
        seed = seed * 1664525u + 1013904223u;
        p[i] = static_cast<uint8_t>(seed >> 24);
    }
}

TEST(BlitImage, ClipsAtTheTopLeftCorner) {
    ASSERT_EQ(use_test_mode(), 1);
    TestPicture t = make_picture(2, 2, position_code);
    fill_frame(0x33);
    const std::vector<uint8_t> before = frame_copy();
    blit_image(t.image, -1, -1, 0);
    EXPECT_EQ(frame_word(0, 0), position_code(1, 1));
    std::vector<uint8_t> after = frame_copy();
    std::memcpy(after.data(), before.data(), 4);
    EXPECT_EQ(after, before) << "only pixel (0, 0) changes";
}

TEST(BlitImage, AlphaArgumentRule) {
    ASSERT_EQ(use_test_mode(), 1);
    // One pixel: blue 100, green 100, red 100, its own alpha byte 128.
    TestPicture t = make_picture(1, 1, [](int32_t, int32_t) { return 0x80646464u; });
    struct Case {
        int16_t alpha;
        uint32_t expected;  // over a frame of 200, 200, 200 with alpha byte 9
    };
    const uint32_t untouched = 0x09C8C8C8u;
    const Case cases[] = {
        {0, 0x00646464u},   {256, 0x00646464u},  {-1, 0x09969696u},  // own alpha 128: 150
        {128, 0x09969696u}, {300, 0x09757575u},                      // 300 blends as 44: 117
        {255, untouched},   {511, untouched},    {-2, untouched},
        {-5, untouched},    {-32768, untouched},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.alpha);
        for (int32_t i = 0; i < video_mode.pixel_count; ++i)
            std::memcpy(back_buffer + i * 4, &untouched, 4);
        blit_image(t.image, 5, 6, c.alpha);
        EXPECT_EQ(frame_word(5, 6), c.expected);
        blit_image_keyed(t.image, 7, 6, c.alpha);
        EXPECT_EQ(frame_word(7, 6), c.expected);
        blit_image_scaled(t.image, 9, 6, 1, 1, c.alpha);
        EXPECT_EQ(frame_word(9, 6), c.expected);
        blit_image_scaled_keyed(t.image, 11, 6, 1, 1, c.alpha, 0xFFFFFF);
        EXPECT_EQ(frame_word(11, 6), c.expected);
    }
}

TEST(BlitImage, LoadedAlphaZeroWithOwnAlphaIsOpaque) {
    ASSERT_EQ(use_test_mode(), 1);
    TestPicture t = make_picture(3, 1, position_code);  // alpha bytes 0, as load_bmp leaves them
    fill_frame(0x77);
    blit_image(t.image, 0, 0, -1);
    for (int32_t column = 0; column < 3; ++column)
        EXPECT_EQ(frame_word(column, 0), position_code(column, 0));
}

TEST(BlitImage, KeyedBlitsSkipOnlyTheKeyColour) {
    ASSERT_EQ(use_test_mode(), 1);
    const uint32_t colours[] = {0x00FFFFFF, 0x7FFFFFFF, 0x00FFFFFE, 0x00FEFFFF,
                                0x00FFFEFF, 0x00000000, 0x00123456};
    TestPicture t = make_picture(7, 1, [&](int32_t column, int32_t) { return colours[column]; });
    fill_frame(0x11);
    blit_image_keyed(t.image, 0, 0, 0);
    // White is skipped whatever its alpha byte; any other colour is drawn.
    EXPECT_EQ(frame_word(0, 0), 0x11111111u);
    EXPECT_EQ(frame_word(1, 0), 0x11111111u);
    for (int32_t column = 2; column < 7; ++column)
        EXPECT_EQ(frame_word(column, 0), colours[column] & 0x00FFFFFF) << column;

    // A new key: blue 0x56, green 0x34, red 0x12.
    set_color_key(&t.image, 0x56, 0x34, 0x12);
    fill_frame(0x11);
    blit_image_keyed(t.image, 0, 1, 0);
    EXPECT_EQ(frame_word(0, 1), 0x00FFFFFFu);
    EXPECT_EQ(frame_word(6, 1), 0x11111111u);

    // The scaled keyed blit takes its key from the argument, not the picture.
    fill_frame(0x11);
    blit_image_scaled_keyed(t.image, 0, 2, 7, 1, 0, 0x00FFFFFE);
    EXPECT_EQ(frame_word(2, 2), 0x11111111u);
    EXPECT_EQ(frame_word(6, 2), 0x00123456u);
    EXPECT_EQ(frame_word(0, 2), 0x00FFFFFFu);
}

// Which source column each destination column of a scaled blit shows.
std::vector<int32_t> sampled_columns(int32_t source_width, int16_t dest_width) {
    TestPicture t = make_picture(source_width, 1, [](int32_t column, int32_t) {
        return static_cast<uint32_t>(column & 0xFF) | static_cast<uint32_t>(column >> 8) << 8;
    });
    fill_frame(0);
    blit_image_scaled(t.image, 0, 0, dest_width, 1, 0);
    std::vector<int32_t> columns;
    for (int32_t x = 0; x < dest_width && x < video_mode.width; ++x)
        columns.push_back(static_cast<int32_t>(frame_word(x, 0) & 0xFFFF));
    return columns;
}

TEST(BlitImageScaled, SamplesByTheSinglePrecisionStep) {
    ASSERT_EQ(use_test_mode(), 1);
    EXPECT_EQ(sampled_columns(4, 2), (std::vector<int32_t>{0, 2}));
    EXPECT_EQ(sampled_columns(4, 8), (std::vector<int32_t>{0, 0, 1, 1, 2, 2, 3, 3}));
    // 10 / 6 rounds down in single precision, so column 3 samples 4 and not 5.
    EXPECT_EQ(sampled_columns(10, 6), (std::vector<int32_t>{0, 1, 3, 4, 6, 8}));
    // 1 / 3 rounds up in single precision: column 3 reaches source column 1.
    EXPECT_EQ(sampled_columns(3, 9), (std::vector<int32_t>{0, 0, 0, 1, 1, 1, 2, 2, 2}));

    ASSERT_EQ(use_test_mode(640, 480, 32), 1);
    const std::vector<int32_t> wide = sampled_columns(320, 400);
    ASSERT_EQ(wide.size(), 400u);
    EXPECT_EQ(wide[0], 0);
    EXPECT_EQ(wide[5], 4);
    EXPECT_EQ(wide[399], 319);
}

TEST(BlitImageScaled, SamplesRowsAndColumnsTogether) {
    ASSERT_EQ(use_test_mode(), 1);
    TestPicture t = make_picture(4, 4, position_code);
    fill_frame(0);
    blit_image_scaled(t.image, 10, 20, 2, 2, 0);
    EXPECT_EQ(frame_word(10, 20), position_code(0, 0));
    EXPECT_EQ(frame_word(11, 20), position_code(2, 0));
    EXPECT_EQ(frame_word(10, 21), position_code(0, 2));
    EXPECT_EQ(frame_word(11, 21), position_code(2, 2));
    fill_frame(0);
    blit_image_scaled(t.image, 10, 20, 8, 8, 0);
    for (int32_t row = 0; row < 8; ++row)
        for (int32_t column = 0; column < 8; ++column)
            EXPECT_EQ(frame_word(10 + column, 20 + row), position_code(column / 2, row / 2));
}

TEST(Blitters, EmptySizesDrawNothing) {
    ASSERT_EQ(use_test_mode(), 1);
    TestPicture t = make_picture(4, 4, position_code);
    Image empty = t.image;
    empty.width = empty.height = 0;
    Image no_pixels = t.image;
    no_pixels.pixels = nullptr;
    fill_frame(0x22);
    const std::vector<uint8_t> before = frame_copy();
    const int16_t sizes[][2] = {{0, 4}, {4, -1}, {-5, -5}, {0, 0}, {-32768, 3}};
    for (const auto& s : sizes) {
        blit_image_scaled(t.image, 0, 0, s[0], s[1], 0);
        blit_image_scaled_keyed(t.image, 0, 0, s[0], s[1], 0, 0);
        zoom_screen(0, 0, s[0], s[1], 320, 240, 0);
    }
    for (const Image& image : {empty, no_pixels}) {
        blit_image(image, 0, 0, 0);
        blit_image_keyed(image, 0, 0, 0);
        blit_image_scaled(image, 0, 0, 50, 50, 0);
        blit_image_scaled_keyed(image, 0, 0, 50, 50, -1, 0);
    }
    // What a failed load returns.
    const int32_t saved_mode = error_output_mode;
    error_output_mode = -1;
    const Image missing = load_bmp("DATA\\PIC\\no such picture.BMP");
    error_output_mode = saved_mode;
    blit_image(missing, 0, 0, 0);
    blit_image_keyed(missing, 0, 0, 0);
    blit_image_scaled(missing, 0, 0, 320, 240, 0);
    blit_image_scaled_keyed(missing, 0, 0, 320, 240, 0, 0);
    EXPECT_EQ(frame_copy(), before);
}

TEST(ZoomScreen, ShrinksTheFrameAsItStoodAtTheCall) {
    ASSERT_EQ(use_test_mode(), 1);
    fill_noise(back_buffer, static_cast<size_t>(video_mode.frame_bytes), 7);
    const std::vector<uint8_t> at_call = frame_copy();
    zoom_screen(240, 0, 80, 60, 320, 240, 0);
    EXPECT_EQ(std::memcmp(history_buffer, at_call.data(), at_call.size()), 0);
    for (int32_t y = 0; y < 240; ++y) {
        for (int32_t x = 0; x < 320; ++x) {
            const bool inside = x >= 240 && y < 60;
            const int32_t sx = inside ? (x - 240) * 4 : x;
            const int32_t sy = inside ? y * 4 : y;
            uint8_t want[4];
            std::memcpy(want, at_call.data() + (sy * 320 + sx) * 4, 4);
            if (inside) want[3] = 0;
            ASSERT_EQ(std::memcmp(frame_pixel(x, y), want, 4), 0) << x << ", " << y;
        }
    }
    // A second call copies the frame anew, so it shows the first rectangle.
    zoom_screen(0, 0, 80, 60, 320, 240, 0);
    EXPECT_EQ(frame_word(79, 0) & 0xFFFFFF, frame_word(316, 0) & 0xFFFFFF);
}

TEST(ZoomScreen, CopiesIntoHistoryWhateverItDraws) {
    ASSERT_EQ(use_test_mode(), 1);
    struct Case {
        int16_t alpha;
        uint16_t source_width, source_height;
    };
    // No drawing: alpha -2; a source larger than the frame; an empty source.
    const Case cases[] = {{-2, 320, 240}, {0, 320, 241}, {0, 65535, 65535}, {0, 0, 240}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.alpha << " " << c.source_width << "x" << c.source_height);
        fill_noise(back_buffer, static_cast<size_t>(video_mode.frame_bytes), c.source_width);
        std::memset(history_buffer, 0, static_cast<size_t>(video_mode.frame_bytes));
        const std::vector<uint8_t> before = frame_copy();
        zoom_screen(0, 0, 80, 60, c.source_width, c.source_height, c.alpha);
        EXPECT_EQ(frame_copy(), before);
        EXPECT_EQ(std::memcmp(history_buffer, before.data(), before.size()), 0);
    }
}

TEST(Blitters, MissingBuffersDrawNothing) {
    ASSERT_EQ(use_test_mode(), 1);
    TestPicture t = make_picture(4, 4, position_code);
    uint8_t* const back = back_buffer;
    uint8_t* const history = history_buffer;
    std::memset(history, 0x44, static_cast<size_t>(video_mode.frame_bytes));
    back_buffer = nullptr;
    blit_image(t.image, 0, 0, 0);
    blit_image_keyed(t.image, 0, 0, 0);
    blit_image_scaled(t.image, 0, 0, 9, 9, 0);
    blit_image_scaled_keyed(t.image, 0, 0, 9, 9, 0, 0);
    zoom_screen(0, 0, 80, 60, 320, 240, 0);
    back_buffer = back;
    EXPECT_EQ(history[0], 0x44);
    history_buffer = nullptr;
    fill_frame(0x55);
    zoom_screen(0, 0, 80, 60, 320, 240, 0);
    history_buffer = history;
    EXPECT_EQ(frame_word(0, 0), 0x55555555u);
}

// The reference: each destination pixel of the walk through put_pixel, in row order.
enum class Op { plain, keyed, scaled, scaled_keyed, zoom };

int16_t low16(int32_t base, int32_t offset) {
    return static_cast<int16_t>(static_cast<uint32_t>(base) + static_cast<uint32_t>(offset));
}

void reference_put(int32_t x, int32_t y, int32_t column, int32_t row, const uint8_t* s,
                   int16_t alpha) {
    put_pixel(low16(x, column), low16(y, row), s[2], s[1], s[0],
              alpha == -1 ? s[3] : static_cast<uint8_t>(alpha));
}

void reference_scaled(const uint8_t* pixels, int32_t width, int32_t height, int32_t x, int32_t y,
                      int16_t dw, int16_t dh, int16_t alpha, const uint8_t* key) {
    if (alpha <= -2 || dw <= 0 || dh <= 0) return;
    const float step_x = static_cast<float>(static_cast<double>(width) / dw);
    const float step_y = static_cast<float>(static_cast<double>(height) / dh);
    for (int32_t row = 0; row < dh; ++row) {
        for (int32_t column = 0; column < dw; ++column) {
            const int32_t sx = static_cast<int32_t>(column * static_cast<double>(step_x));
            const int32_t sy = static_cast<int32_t>(row * static_cast<double>(step_y));
            const uint8_t* s = pixels + (static_cast<size_t>(sy) * width + sx) * 4;
            if (key != nullptr && s[0] == key[0] && s[1] == key[1] && s[2] == key[2]) continue;
            reference_put(x, y, column, row, s, alpha);
        }
    }
}

void reference(Op op, const Image& image, int32_t x, int32_t y, int16_t dw, int16_t dh,
               int16_t alpha) {
    const uint8_t key[3] = {0x10, 0x20, 0x30};
    switch (op) {
        case Op::plain:
        case Op::keyed:
            if (alpha <= -2) return;
            for (int32_t row = 0; row < image.height; ++row) {
                for (int32_t column = 0; column < image.width; ++column) {
                    const uint8_t* s =
                        image.pixels + (static_cast<size_t>(row) * image.width + column) * 4;
                    if (op == Op::keyed && s[0] == image.color_key[0] &&
                        s[1] == image.color_key[1] && s[2] == image.color_key[2])
                        continue;
                    reference_put(x, y, column, row, s, alpha);
                }
            }
            break;
        case Op::scaled:
            reference_scaled(image.pixels, image.width, image.height, x, y, dw, dh, alpha, nullptr);
            break;
        case Op::scaled_keyed:
            reference_scaled(image.pixels, image.width, image.height, x, y, dw, dh, alpha, key);
            break;
        case Op::zoom:
            std::memcpy(history_buffer, back_buffer, static_cast<size_t>(video_mode.frame_bytes));
            reference_scaled(history_buffer, image.width, image.height, x, y, dw, dh, alpha,
                             nullptr);
            break;
    }
}

void run(Op op, const Image& image, int32_t x, int32_t y, int16_t dw, int16_t dh, int16_t alpha) {
    switch (op) {
        case Op::plain:
            blit_image(image, x, y, alpha);
            break;
        case Op::keyed:
            blit_image_keyed(image, x, y, alpha);
            break;
        case Op::scaled:
            blit_image_scaled(image, x, y, dw, dh, alpha);
            break;
        case Op::scaled_keyed:
            blit_image_scaled_keyed(image, x, y, dw, dh, alpha, 0x302010);
            break;
        case Op::zoom:
            zoom_screen(x, y, dw, dh, static_cast<uint16_t>(image.width),
                        static_cast<uint16_t>(image.height), alpha);
            break;
    }
}

TEST(Blitters, GiveExactlyWhatPutPixelGivesPixelByPixel) {
    ASSERT_EQ(use_test_mode(), 1);
    // A noisy picture with some pixels in each key colour.
    TestPicture t = make_picture(23, 17, [](int32_t column, int32_t row) {
        uint32_t v = static_cast<uint32_t>(column * 2654435761u) ^ (row * 40503u);
        v ^= v >> 13;
        v *= 0x5bd1e995u;
        v ^= v >> 15;
        if ((column + row) % 5 == 0) v = (v & 0xFF000000u) | 0xFFFFFF;
        if ((column * row) % 7 == 3) v = (v & 0xFF000000u) | 0x302010;
        return v;
    });
    t.image.color_key[0] = t.image.color_key[1] = t.image.color_key[2] = 255;
    // Longer than one landing run: 70000 columns wrap onto the same pixels twice.
    TestPicture wide = make_picture(70000, 2, [](int32_t column, int32_t row) {
        return static_cast<uint32_t>(column * 77 + row * 13) * 0x01010101u ^ 0x00A05000u;
    });
    TestPicture tall = make_picture(1, 40000, [](int32_t, int32_t row) {
        return static_cast<uint32_t>(row * 31) * 0x01000101u;
    });
    // The zoom reads the frame: its "image" gives only the source size.
    Image screen_source = Image{};
    screen_source.width = 320;
    screen_source.height = 240;
    Image part_source = screen_source;
    part_source.width = 101;
    part_source.height = 57;

    struct Position {
        int32_t x, y;
    };
    const Position positions[] = {
        {10, 20},        {-3, 5},     {310, 5},        {5, -2},
        {5, 230},        {-30, -30},  {65530, 5},      {5, 65533},
        {-65536 + 3, 4}, {65546, 60}, {0x7FFFFFFC, 0}, {-0x7FFFFFFF - 1, 3},
        {32760, 0},      {-32768, 0}, {300, 220},      {319, 239},
    };
    const int16_t alphas[] = {-1, 0, 1, 50, 255, 256, 300, -2};
    struct Shape {
        Op op;
        const Image* image;
        int16_t dw, dh;
    };
    const Shape shapes[] = {
        {Op::plain, &t.image, 0, 0},        {Op::keyed, &t.image, 0, 0},
        {Op::scaled, &t.image, 9, 5},       {Op::scaled, &t.image, 61, 40},
        {Op::scaled, &t.image, 400, 3},     {Op::scaled_keyed, &t.image, 31, 29},
        {Op::zoom, &screen_source, 80, 60}, {Op::zoom, &screen_source, 333, 250},
        {Op::zoom, &part_source, 47, 13},   {Op::plain, &wide.image, 0, 0},
        {Op::keyed, &wide.image, 0, 0},     {Op::plain, &tall.image, 0, 0},
        {Op::scaled, &wide.image, 700, 2},
    };
    std::vector<uint8_t> background(static_cast<size_t>(video_mode.frame_bytes));
    fill_noise(background.data(), background.size(), 99);
    for (const Shape& shape : shapes) {
        for (const Position& p : positions) {
            for (int16_t alpha : alphas) {
                SCOPED_TRACE(testing::Message() << "op " << static_cast<int>(shape.op) << " image "
                                                << shape.image->width << "x" << shape.image->height
                                                << " to " << shape.dw << "x" << shape.dh << " at ("
                                                << p.x << ", " << p.y << ") alpha " << alpha);
                std::memcpy(back_buffer, background.data(), background.size());
                reference(shape.op, *shape.image, p.x, p.y, shape.dw, shape.dh, alpha);
                const std::vector<uint8_t> want = frame_copy();
                std::memcpy(back_buffer, background.data(), background.size());
                run(shape.op, *shape.image, p.x, p.y, shape.dw, shape.dh, alpha);
                ASSERT_TRUE(frame_copy() == want);
            }
        }
    }
}

}  // namespace
