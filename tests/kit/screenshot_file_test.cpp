// The window's screenshots: where they go, how they are numbered, that nothing is overwritten,
// and that the file holds the frame.
#include "kit/png/screenshot_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/png_reader.h"
#include "support/temp_dir.h"

namespace {

std::vector<uint8_t> frame(uint8_t seed) {
    std::vector<uint8_t> rgb(320 * 240 * 3);
    for (std::size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<uint8_t>(i * 7 + seed);
    return rgb;
}

std::string shoot(const std::vector<uint8_t>& rgb, uint32_t frame_number, bool* ok) {
    char path[256];
    *ok = write_screenshot_file(rgb.data(), 320, 240, frame_number, path, sizeof path);
    return path;
}

TEST(ScreenshotFile, NumberedInTurnAndHoldingTheFrame) {
    TempDir dir;
    bool ok = false;
    const std::vector<uint8_t> first = frame(1), second = frame(2);
    EXPECT_EQ(shoot(first, 642, &ok), "screenshots/three-0001-frame-642.png");
    EXPECT_TRUE(ok);
    EXPECT_EQ(shoot(second, 642, &ok), "screenshots/three-0002-frame-642.png");
    EXPECT_TRUE(ok);
    for (const auto& [name, rgb] : {std::pair{"three-0001-frame-642.png", &first},
                                    std::pair{"three-0002-frame-642.png", &second}}) {
        PngImage image;
        std::string why;
        ASSERT_TRUE(
            read_png_rgb(read_bytes(dir.file(std::string("screenshots/") + name)), &image, &why))
            << why;
        EXPECT_EQ(image.width, 320);
        EXPECT_EQ(image.height, 240);
        EXPECT_TRUE(image.rgb == *rgb) << name;
    }
}

// The next number follows the highest there; a name already taken is never written over.
TEST(ScreenshotFile, NothingThereIsOverwritten) {
    TempDir dir;
    std::filesystem::create_directory("screenshots");
    write_text_file("screenshots/three-0041-frame-9.png", "older");
    write_text_file("screenshots/three-0042-frame-7.png", "a name in the way");
    write_text_file("screenshots/three-0007-frame-1.png", "lower");
    write_text_file("screenshots/notes.txt", "not a screenshot");
    bool ok = false;
    // 0042 is the highest number, so the next is 0043, whatever frame the others show.
    EXPECT_EQ(shoot(frame(3), 7, &ok), "screenshots/three-0043-frame-7.png");
    EXPECT_TRUE(ok);
    EXPECT_EQ(read_text_file("screenshots/three-0041-frame-9.png"), "older");
    EXPECT_EQ(read_text_file("screenshots/three-0042-frame-7.png"), "a name in the way");
    EXPECT_EQ(read_text_file("screenshots/three-0007-frame-1.png"), "lower");
}

TEST(ScreenshotFile, AFolderThatCannotTakeItIsRefusedWithItsReason) {
    TempDir dir;
    write_text_file("screenshots", "a file where the folder goes");
    bool ok = true;
    const std::string why = shoot(frame(4), 1, &ok);
    EXPECT_FALSE(ok);
    EXPECT_NE(why.find("screenshots"), std::string::npos) << why;
    EXPECT_NE(why.find("Not a directory"), std::string::npos) << why;
    EXPECT_EQ(read_text_file("screenshots"), "a file where the folder goes");

    if (geteuid() != 0) {  // root writes into any folder
        std::filesystem::remove("screenshots");
        ASSERT_EQ(mkdir("screenshots", 0555), 0);
        EXPECT_EQ(shoot(frame(4), 1, &ok).find("screenshots: Permission denied"), 0u);
        EXPECT_FALSE(ok);
        EXPECT_TRUE(std::filesystem::is_empty("screenshots"));
    }
}

}  // namespace
