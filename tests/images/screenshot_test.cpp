#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "diagnostics/error_log.h"
#include "images/image.h"
#include "images/picture_folder.h"
#include "support/test_frame.h"

namespace {

uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

uint32_t le16(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | b[at + 1] << 8;
}

// Every pixel different, alpha bytes not 0 (they must not reach the file).
void paint_frame() {
    for (int32_t y = 0; y < video_mode.height; ++y) {
        for (int32_t x = 0; x < video_mode.width; ++x) {
            uint8_t* p = frame_pixel(x, y);
            p[0] = static_cast<uint8_t>(x);
            p[1] = static_cast<uint8_t>(y);
            p[2] = static_cast<uint8_t>(x >> 8 | y << 4);
            p[3] = 0xC3;
        }
    }
    uint8_t* corner = frame_pixel(0, 0);
    corner[0] = 1;
    corner[1] = 2;
    corner[2] = 3;
}

TEST(SaveScreenshot, WritesATwentyFourBitFileBottomRowFirst) {
    PictureFolder dir;
    ASSERT_EQ(use_test_mode(), 1);
    paint_frame();
    screenshot_number = 0;
    save_screenshot();
    EXPECT_EQ(screenshot_number, 1);

    const std::vector<uint8_t> file = read_bytes("DATA/SCREEN/shot0.bmp");
    ASSERT_EQ(file.size(), 230454u);
    struct Field {
        size_t at, size;
        uint32_t value;
    };
    const Field fields[] = {
        {0, 2, 0x4D42}, {2, 4, 230454}, {6, 2, 0},  {8, 2, 0},   {10, 4, 54}, {14, 4, 40},
        {18, 4, 320},   {22, 4, 240},   {26, 2, 1}, {28, 2, 24}, {30, 4, 0},  {34, 4, 230400},
        {38, 4, 0},     {42, 4, 0},     {46, 4, 0}, {50, 4, 0},
    };
    for (const Field& f : fields)
        EXPECT_EQ(f.size == 2 ? le16(file, f.at) : le32(file, f.at), f.value) << "at " << f.at;

    // The top-left pixel starts the last row of the file.
    const size_t last_row = 54 + 239 * 960;
    EXPECT_EQ(file[last_row], 1);
    EXPECT_EQ(file[last_row + 1], 2);
    EXPECT_EQ(file[last_row + 2], 3);
    for (int32_t y = 0; y < 240; ++y) {
        for (int32_t x = 0; x < 320; ++x) {
            const uint8_t* p = frame_pixel(x, y);
            const size_t at = 54 + static_cast<size_t>(239 - y) * 960 + x * 3;
            ASSERT_TRUE(file[at] == p[0] && file[at + 1] == p[1] && file[at + 2] == p[2])
                << x << ", " << y;
        }
    }

    // The loader reads it back as the frame with alpha bytes 0.
    const Image image = load_bmp("DATA\\SCREEN\\shot0.bmp");
    ASSERT_NE(image.pixels, nullptr);
    ASSERT_EQ(image.width, 320);
    ASSERT_EQ(image.height, 240);
    std::vector<uint8_t> want(back_buffer, back_buffer + video_mode.frame_bytes);
    for (size_t i = 3; i < want.size(); i += 4) want[i] = 0;
    EXPECT_EQ(std::memcmp(image.pixels, want.data(), want.size()), 0);
    free_image(image);
}

TEST(SaveScreenshot, NumbersFilesAndOverwrites) {
    PictureFolder dir;
    ASSERT_EQ(use_test_mode(), 1);
    write_bytes("DATA/SCREEN/shot1.bmp", std::vector<uint8_t>(300000, 0xEE));
    screenshot_number = 0;
    save_screenshot();
    save_screenshot();
    EXPECT_EQ(screenshot_number, 2);
    EXPECT_EQ(std::filesystem::file_size("DATA/SCREEN/shot0.bmp"), 230454u);
    EXPECT_EQ(std::filesystem::file_size("DATA/SCREEN/shot1.bmp"), 230454u);

    screenshot_number = 65535;
    save_screenshot();
    EXPECT_EQ(screenshot_number, 0);
    EXPECT_TRUE(std::filesystem::exists("DATA/SCREEN/shot65535.bmp"));
}

TEST(SaveScreenshot, MissingDirectoryWritesAndReportsNothing) {
    PictureFolder dir;
    ASSERT_EQ(use_test_mode(), 1);
    std::filesystem::remove_all("DATA/SCREEN");
    const int32_t errors = error_count;
    screenshot_number = 41;
    save_screenshot();
    EXPECT_EQ(screenshot_number, 42);
    EXPECT_EQ(error_count, errors);
    EXPECT_FALSE(std::filesystem::exists("DATA/SCREEN"));
}

}  // namespace
