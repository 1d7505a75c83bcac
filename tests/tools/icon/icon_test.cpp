#include "icon.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace {

void put_le(std::vector<uint8_t>* out, uint32_t value, int width) {
    for (int i = 0; i < width; ++i) out->push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// A BMP file with a 40-byte info header. rows are stored as given (padding included), so a
// fixture shows exactly the bytes a writer would put there.
std::vector<uint8_t> bmp(int32_t width, int32_t height, uint16_t depth,
                         const std::vector<uint8_t>& palette, const std::vector<uint8_t>& rows,
                         uint32_t compression = 0) {
    std::vector<uint8_t> out = {'B', 'M'};
    const uint32_t pixels_at = 14 + 40 + static_cast<uint32_t>(palette.size());
    put_le(&out, pixels_at + static_cast<uint32_t>(rows.size()), 4);
    put_le(&out, 0, 4);
    put_le(&out, pixels_at, 4);
    put_le(&out, 40, 4);
    put_le(&out, static_cast<uint32_t>(width), 4);
    put_le(&out, static_cast<uint32_t>(height), 4);
    put_le(&out, 1, 2);
    put_le(&out, depth, 2);
    put_le(&out, compression, 4);
    put_le(&out, static_cast<uint32_t>(rows.size()), 4);
    put_le(&out, 2835, 4);
    put_le(&out, 2835, 4);
    put_le(&out, static_cast<uint32_t>(palette.size() / 4), 4);
    put_le(&out, 0, 4);
    out.insert(out.end(), palette.begin(), palette.end());
    out.insert(out.end(), rows.begin(), rows.end());
    return out;
}

// Two palette entries, stored blue, green, red, unused.
const std::vector<uint8_t> two_colours = {0x30, 0x20, 0x10, 0, 0xc0, 0xb0, 0xa0, 0};

TEST(IconBmp, DecodesBothDepthsAndRowOrders) {
    struct Case {
        const char* label;
        std::vector<uint8_t> file;
        int32_t width, height;
        std::vector<uint8_t> rgba;
    };
    const Case cases[] = {
        // 3 palette pixels a row, padded to 4 bytes; the bottom row comes first in the file.
        {"8-bit bottom-up",
         bmp(3, 2, 8, two_colours, {1, 1, 0, 0xee, 0, 1, 1, 0xee}),
         3,
         2,
         {0x10, 0x20, 0x30, 255, 0xa0, 0xb0, 0xc0, 255, 0xa0, 0xb0, 0xc0, 255,  // top
          0xa0, 0xb0, 0xc0, 255, 0xa0, 0xb0, 0xc0, 255, 0x10, 0x20, 0x30, 255}},
        // 1 pixel of 3 bytes a row, padded to 4; a negative height stores the top row first.
        {"24-bit top-down",
         bmp(1, -2, 24, {}, {1, 2, 3, 0xee, 4, 5, 6, 0xee}),
         1,
         2,
         {3, 2, 1, 255, 6, 5, 4, 255}},
        {"24-bit bottom-up",
         bmp(1, 2, 24, {}, {1, 2, 3, 0xee, 4, 5, 6, 0xee}),
         1,
         2,
         {6, 5, 4, 255, 3, 2, 1, 255}},
    };
    for (const Case& c : cases) {
        Picture picture;
        std::string error;
        ASSERT_TRUE(decode_bmp(c.file, &picture, &error)) << c.label << ": " << error;
        EXPECT_EQ(picture.width, c.width) << c.label;
        EXPECT_EQ(picture.height, c.height) << c.label;
        EXPECT_EQ(picture.rgba, c.rgba) << c.label;
    }
}

TEST(IconBmp, RefusesWhatItCannotRead) {
    std::vector<uint8_t> cut_pixels = bmp(3, 2, 8, two_colours, {0, 0, 0, 0, 0, 0, 0, 0});
    cut_pixels.pop_back();
    std::vector<uint8_t> cut_palette = bmp(1, 1, 8, two_colours, {0, 0, 0, 0});
    cut_palette.resize(14 + 40 + 5);
    std::vector<uint8_t> not_bmp = bmp(1, 1, 24, {}, {0, 0, 0, 0});
    not_bmp[0] = 'X';
    struct Case {
        std::vector<uint8_t> file;
        const char* reason;
    };
    const Case cases[] = {
        {not_bmp, "not a BMP file"},
        {{'B', 'M', 0, 0}, "not a BMP file"},
        {bmp(1, 1, 24, {}, {0, 0, 0, 0}, 1), "compressed BMP files are not read"},
        {bmp(1, 1, 16, {}, {0, 0, 0, 0}), "only 8-bit and 24-bit BMP files are read"},
        {bmp(0, 1, 24, {}, {}), "BMP size out of range"},
        {bmp(1, INT32_MIN, 24, {}, {0, 0, 0, 0}), "BMP size out of range"},
        {cut_pixels, "BMP pixels cut short"},
        {cut_palette, "BMP palette cut short"},
        {bmp(1, 1, 8, two_colours, {2, 0, 0, 0}), "BMP pixel outside the palette"},
    };
    for (const Case& c : cases) {
        Picture picture;
        std::string error;
        EXPECT_FALSE(decode_bmp(c.file, &picture, &error)) << c.reason;
        EXPECT_EQ(error, c.reason);
    }
}

// A picture whose pixel (x, y) has red x, green y, blue 7 and full alpha.
Picture ramp(int32_t width, int32_t height) {
    Picture p{width, height, std::vector<uint8_t>(static_cast<std::size_t>(width) * height * 4)};
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            uint8_t* pixel = p.rgba.data() + (y * width + x) * 4;
            pixel[0] = static_cast<uint8_t>(x * 10);
            pixel[1] = static_cast<uint8_t>(y * 10);
            pixel[2] = 7;
            pixel[3] = 255;
        }
    }
    return p;
}

TEST(IconFit, CentresScalesAndAveragesExactly) {
    struct Pixel {
        int32_t x, y;
        uint8_t rgba[4];
    };
    struct Case {
        const char* label;
        Picture in;
        Box box;
        int32_t size;
        std::vector<Pixel> expected;
    };
    const Case cases[] = {
        // Wider than high: margins above and below, the rows unchanged at scale 1.
        {"4x2 into 4",
         ramp(4, 2),
         {0, 0, 4, 2},
         4,
         {{0, 0, {0, 0, 0, 0}},
          {3, 0, {0, 0, 0, 0}},
          {0, 1, {0, 0, 7, 255}},
          {3, 2, {30, 10, 7, 255}},
          {2, 3, {0, 0, 0, 0}}}},
        // Higher than wide: margins left and right.
        {"1x2 into 2", ramp(1, 2), {0, 0, 1, 2}, 2, {{0, 0, {0, 0, 7, 255}}, {1, 1, {0, 0, 0, 0}}}},
        // Halving: each pixel the mean of a 2x2 block.
        {"4x4 into 2",
         ramp(4, 4),
         {0, 0, 4, 4},
         2,
         {{0, 0, {5, 5, 7, 255}}, {1, 0, {25, 5, 7, 255}}, {1, 1, {25, 25, 7, 255}}}},
        // 3 into 2: the middle source column counts half for each output column:
        // (0 * 1 + 10 * 0.5) / 1.5 = 3.33 -> 3, (10 * 0.5 + 20 * 1) / 1.5 = 16.67 -> 17.
        {"3x3 into 2",
         ramp(3, 3),
         {0, 0, 3, 3},
         2,
         {{0, 0, {3, 3, 7, 255}}, {1, 0, {17, 3, 7, 255}}, {1, 1, {17, 17, 7, 255}}}},
        // Only the box is used.
        {"crop", ramp(6, 5), {2, 1, 2, 2}, 2, {{0, 0, {20, 10, 7, 255}}, {1, 1, {30, 20, 7, 255}}}},
        // Enlarging repeats pixels.
        {"1x1 into 3", ramp(1, 1), {0, 0, 1, 1}, 3, {{2, 2, {0, 0, 7, 255}}}},
    };
    for (const Case& c : cases) {
        const Picture out = fit_square(c.in, c.box, c.size);
        ASSERT_EQ(out.width, c.size) << c.label;
        ASSERT_EQ(out.height, c.size) << c.label;
        ASSERT_EQ(out.rgba.size(), static_cast<std::size_t>(c.size * c.size * 4)) << c.label;
        for (const Pixel& p : c.expected) {
            const uint8_t* got = out.rgba.data() + (p.y * c.size + p.x) * 4;
            EXPECT_EQ(std::vector<uint8_t>(got, got + 4), std::vector<uint8_t>(p.rgba, p.rgba + 4))
                << c.label << " at " << p.x << "," << p.y;
        }
    }
}

// The PNG is read back by an independent decoder: ffmpeg's.
TEST(IconPng, ReadsBackAsTheSamePixels) {
    if (std::system("command -v ffmpeg > /dev/null 2>&1") != 0) GTEST_SKIP() << "no ffmpeg";
    TempDir dir;
    Picture picture = fit_square(ramp(5, 3), {0, 0, 5, 3}, 7);
    picture.rgba[4 * 10 + 3] = 128;  // one half-transparent pixel
    const std::vector<uint8_t> png = encode_png(picture);
    ASSERT_FALSE(png.empty());
    std::FILE* f = std::fopen("icon.png", "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(png.data(), 1, png.size(), f);
    std::fclose(f);
    ASSERT_EQ(std::system("ffmpeg -v error -i icon.png -f rawvideo -pix_fmt rgba back.rgba"), 0);
    const std::string back = read_text_file("back.rgba");
    EXPECT_EQ(back, std::string(picture.rgba.begin(), picture.rgba.end()));
}

}  // namespace
