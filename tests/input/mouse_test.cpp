#include "input/mouse.h"

#include <gtest/gtest.h>

#include "diagnostics/error_log.h"
#include "graphics/video.h"
#include "hosts/capture/capture.h"
#include "support/test_frame.h"

namespace {

class Mouse : public testing::Test {
protected:
    void SetUp() override { mouse_state = MouseState{}; }
    void TearDown() override { capture_settings.mouse_present = 1; }
};

TEST_F(Mouse, NoDriverIsReportedOnce) {
    capture_settings.mouse_present = 0;
    error_output_mode = 1;
    const int32_t count = error_count;
    testing::internal::CaptureStderr();
    mouse_detect();
    mode_changed = 1;
    mouse_set_ranges();
    const std::string screen = testing::internal::GetCapturedStderr();
    EXPECT_EQ(error_count, count + 1);
    EXPECT_NE(screen.find("--> MOUSE ERROR : Mousedriver not loaded "), std::string::npos);
    EXPECT_EQ(mouse_state.active, 0);
    EXPECT_EQ(mouse_state.max_x, 0);
    EXPECT_EQ(mouse_state.max_y, 0);
    EXPECT_EQ(mouse_state.show, 0);
    EXPECT_EQ(mode_changed, 0);
}

TEST_F(Mouse, RangesFollowTheMode) {
    mouse_detect();
    ASSERT_EQ(mouse_state.active, 1);
    ASSERT_EQ(use_test_mode(320, 240, 32), 1);
    mouse_set_ranges();
    EXPECT_EQ(mouse_state.show, 1);
    EXPECT_EQ(mouse_state.max_x, 318);
    EXPECT_EQ(mouse_state.max_y, 238);
    EXPECT_EQ(mode_changed, 0);

    const int32_t saved = graphics_active;
    graphics_active = 0;
    mode_changed = 1;
    mouse_set_ranges();
    EXPECT_EQ(mouse_state.max_x, 80);
    EXPECT_EQ(mouse_state.max_y, 25);

    // Without a raised flag nothing changes, not even show.
    mouse_state.show = 0;
    mouse_set_ranges();
    EXPECT_EQ(mouse_state.show, 0);
    graphics_active = saved;
}

TEST_F(Mouse, PrintState) {
    mouse_state = MouseState{0, 0, 0, 0, 0, 1, 318, 238, 1};
    testing::internal::CaptureStdout();
    mouse_print_state();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "\n\n  Mouse Xposition       0\n  Mouse Yposition       0"
              "\n  Mouse DeltaXposition       0\n  Mouse DeltaYposition       0"
              "\n  Mouse ButtonStatus       0\n  Mouse Activ?       1\n  Mouse MaxX        318"
              "\n  Mouse MaxY        238\n  Mouse Show?        1");
}

}  // namespace
