// The mode list every host offers: what detection lists, and how each listed mode is described.
#include "kit/display/vbe_modes.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(VbeModes, DetectionListsTheModesAndEachIsDescribed) {
    struct Case {
        uint16_t number;
        ModeInfo info;
    };
    const Case cases[] = {
        {0x100, {640, 400, 8, 0, 0, 0, 0, 0, 0}},   {0x101, {640, 480, 8, 0, 0, 0, 0, 0, 0}},
        {0x111, {640, 480, 16, 5, 11, 6, 5, 5, 0}}, {0x112, {640, 480, 32, 8, 16, 8, 8, 8, 0}},
        {0x140, {320, 240, 8, 0, 0, 0, 0, 0, 0}},   {0x141, {320, 240, 16, 5, 11, 6, 5, 5, 0}},
        {0x142, {320, 240, 32, 8, 16, 8, 8, 8, 0}},
    };
    const VbeDetectResult found = vbe_detect();  // the test host has a display
    EXPECT_EQ(found.version, 0x0200);
    EXPECT_EQ(found.linear_framebuffer, 1);
    std::vector<uint16_t> listed;
    for (const uint16_t* mode = found.mode_list; *mode != kVbeModeListEnd; ++mode)
        listed.push_back(*mode);
    std::vector<uint16_t> expected;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        expected.push_back(c.number);
        ModeInfo info{};
        ASSERT_EQ(vbe_get_mode_info(c.number, &info), 1);
        EXPECT_EQ(info.x_resolution, c.info.x_resolution);
        EXPECT_EQ(info.y_resolution, c.info.y_resolution);
        EXPECT_EQ(info.bits_per_pixel, c.info.bits_per_pixel);
        EXPECT_EQ(info.red_mask_size, c.info.red_mask_size);
        EXPECT_EQ(info.red_field_position, c.info.red_field_position);
        EXPECT_EQ(info.green_mask_size, c.info.green_mask_size);
        EXPECT_EQ(info.green_field_position, c.info.green_field_position);
        EXPECT_EQ(info.blue_mask_size, c.info.blue_mask_size);
        EXPECT_EQ(info.blue_field_position, c.info.blue_field_position);
        EXPECT_LE(info.x_resolution * info.y_resolution, kVbeLargestModePixels);
    }
    EXPECT_EQ(listed, expected);
    for (const int32_t unlisted : {0, 0x102, 0x110, 0x143, 0x4142, -1}) {
        ModeInfo info{};
        EXPECT_FALSE(vbe_mode_describe(unlisted, &info)) << unlisted;
        EXPECT_EQ(vbe_get_mode_info(unlisted, &info), 0) << unlisted;
    }
}

}  // namespace
