// The tests' PNG reader against another encoder: ffmpeg's, once with each of the format's row
// filters, and against damaged files.
#include "support/png_reader.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace {

constexpr int32_t kWidth = 61;  // odd, so that rows are no multiple of anything
constexpr int32_t kHeight = 37;

// Noise over gradients, so that every filter has something to predict.
std::vector<uint8_t> test_picture() {
    std::vector<uint8_t> rgb(kWidth * kHeight * 3);
    uint32_t state = 12345;
    for (int32_t y = 0; y < kHeight; ++y) {
        for (int32_t x = 0; x < kWidth; ++x) {
            state = state * 1103515245u + 12345u;
            uint8_t* p = &rgb[(y * kWidth + x) * 3];
            p[0] = static_cast<uint8_t>(x * 4);
            p[1] = static_cast<uint8_t>(y * 7 + x);
            p[2] = static_cast<uint8_t>(state >> 24);
        }
    }
    return rgb;
}

TEST(PngReader, ReadsWhatFfmpegWritesWithEveryRowFilter) {
    if (std::system("command -v ffmpeg >/dev/null") != 0) GTEST_SKIP() << "ffmpeg is not installed";
    const TempDir dir;
    const std::vector<uint8_t> picture = test_picture();
    write_bytes("picture.rgb", picture);
    for (const char* filter : {"none", "sub", "up", "avg", "paeth", "mixed"}) {
        SCOPED_TRACE(filter);
        const std::string command = "ffmpeg -v error -nostdin -y -f rawvideo -pix_fmt rgb24 -s " +
                                    std::to_string(kWidth) + "x" + std::to_string(kHeight) +
                                    " -i picture.rgb -pred " + filter + " picture.png";
        ASSERT_EQ(std::system(command.c_str()), 0);
        PngImage image;
        std::string why;
        ASSERT_TRUE(read_png_rgb(read_bytes("picture.png"), &image, &why)) << why;
        EXPECT_EQ(image.width, kWidth);
        EXPECT_EQ(image.height, kHeight);
        EXPECT_TRUE(image.rgb == picture);
    }
}

TEST(PngReader, RefusesDamagedFiles) {
    if (std::system("command -v ffmpeg >/dev/null") != 0) GTEST_SKIP() << "ffmpeg is not installed";
    const TempDir dir;
    write_bytes("picture.rgb", test_picture());
    ASSERT_EQ(std::system("ffmpeg -v error -nostdin -y -f rawvideo -pix_fmt rgb24 -s 61x37 -i "
                          "picture.rgb -pred paeth picture.png"),
              0);
    const std::vector<uint8_t> good = read_bytes("picture.png");
    ASSERT_GT(good.size(), 100u);
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        const char* reason;
    };
    std::vector<uint8_t> flipped = good;
    flipped[good.size() / 2] ^= 0x01;
    // IHDR's colour type made grey, its CRC made to match.
    std::vector<uint8_t> grey = good;
    grey[25] = 0;
    const uLong crc = crc32(crc32(0, nullptr, 0), &grey[12], 17);
    for (int i = 0; i < 4; ++i) grey[29 + i] = static_cast<uint8_t>(crc >> (24 - 8 * i));
    const Case cases[] = {
        {"one bit flipped in the image data", flipped, "bad CRC"},
        {"grey instead of colour", grey, "not 8-bit RGB"},
        {"cut short", std::vector<uint8_t>(good.begin(), good.end() - 20), "past the end"},
        {"no signature", std::vector<uint8_t>(good.begin() + 8, good.end()), "signature"},
    };
    for (const Case& c : cases) {
        PngImage image;
        std::string why;
        EXPECT_FALSE(read_png_rgb(c.file, &image, &why)) << c.what;
        EXPECT_NE(why.find(c.reason), std::string::npos) << c.what << ": " << why;
    }
}

}  // namespace
