#include "graphics/video.h"

#include <gtest/gtest.h>

#include <cstring>

#include "diagnostics/error_log.h"
#include "support/test_frame.h"

namespace {

bool all_bytes(const uint8_t* p, int32_t n, uint8_t v) {
    for (int32_t i = 0; i < n; ++i)
        if (p[i] != v) return false;
    return true;
}

TEST(VideoMode, ShowModeFigures) {
    ASSERT_EQ(use_test_mode(320, 240, 32), 1);
    EXPECT_EQ(video_mode.width, 320);
    EXPECT_EQ(video_mode.height, 240);
    EXPECT_EQ(video_mode.half_width, 160);
    EXPECT_EQ(video_mode.half_height, 120);
    EXPECT_EQ(video_mode.pixel_count, 76800);
    EXPECT_EQ(video_mode.frame_bytes, 307200);
    EXPECT_EQ(video_mode.display_bytes, 307200);
    EXPECT_EQ(video_mode.display_dwords, 76800);
    EXPECT_EQ(graphics_active, 1);
    EXPECT_EQ(mode_changed, 1);
    EXPECT_TRUE(all_bytes(back_buffer, 307200, 0));
    EXPECT_TRUE(all_bytes(history_buffer, 307200, 0));
    EXPECT_TRUE(all_bytes(convert_buffer, 307200, 0));

    ASSERT_EQ(use_test_mode(320, 240, 16), 1);
    EXPECT_EQ(video_mode.display_bytes, 153600);
    EXPECT_EQ(video_mode.display_dwords, 38400);
    EXPECT_EQ(video_mode.frame_bytes, 307200);
}

TEST(VideoMode, UnlistedModeLeavesEverythingButTheFlagAndNumber) {
    ASSERT_EQ(use_test_mode(320, 240, 32), 1);
    back_buffer[0] = 7;
    const int32_t count = error_count;
    mode_changed = 0;
    EXPECT_EQ(set_video_mode(321, 240, 32), -1);
    EXPECT_EQ(error_count, count + 1);
    EXPECT_EQ(mode_changed, 1);
    EXPECT_EQ(video_mode.mode_number, -1);
    EXPECT_EQ(video_mode.width, 320);
    EXPECT_EQ(back_buffer[0], 7);
}

TEST(VideoMode, PackSixteenBitLayout) {
    ASSERT_EQ(use_test_mode(320, 240, 16), 1);
    struct Case {
        uint8_t r, g, b;
        uint32_t packed;
    };
    const Case cases[] = {
        {255, 255, 255, 0xFFFF}, {255, 0, 0, 0xF800}, {8, 4, 8, 0x0821}, {7, 3, 7, 0x0000}};
    for (const Case& c : cases) EXPECT_EQ(vbe_pack_rgb(c.r, c.g, c.b), c.packed);
}

TEST(VideoMode, ClearLeavesHistoryAndWhiteFillsEveryByte) {
    ASSERT_EQ(use_test_mode(320, 240, 32), 1);
    std::memset(history_buffer, 9, 307200);
    clear_frame_white();
    EXPECT_TRUE(all_bytes(back_buffer, 307200, 255));
    EXPECT_TRUE(all_bytes(convert_buffer, 307200, 255));
    clear_frame();
    EXPECT_TRUE(all_bytes(back_buffer, 307200, 0));
    EXPECT_TRUE(all_bytes(convert_buffer, 307200, 0));
    EXPECT_TRUE(all_bytes(history_buffer, 307200, 9));
}

// Whatever last wrote the display-format frame, a clear leaves it zero: a white fill, a 16-bit
// present or a mode set.
TEST(VideoMode, ClearZeroesTheConvertedFrameAfterEveryWriter) {
    const auto is_clear_after = [](void (*write)()) {
        write();
        clear_frame();
        return all_bytes(convert_buffer, video_mode.display_bytes, 0);
    };
    for (const int32_t bits : {32, 16}) {
        SCOPED_TRACE(bits);
        ASSERT_EQ(use_test_mode(320, 240, bits), 1);
        EXPECT_TRUE(is_clear_after(clear_frame_white));
        EXPECT_TRUE(is_clear_after([] { set_video_mode(320, 240, 16); }));
        EXPECT_TRUE(is_clear_after([] {
            std::memset(back_buffer, 0xA5, 307200);
            present_frame();
        }));
    }
    // The present above did write it: the check is not vacuous.
    std::memset(back_buffer, 0xA5, 307200);
    present_frame();
    EXPECT_FALSE(all_bytes(convert_buffer, video_mode.display_bytes, 0));
}

}  // namespace
