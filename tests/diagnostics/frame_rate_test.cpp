#include "diagnostics/frame_rate.h"

#include <gtest/gtest.h>

namespace {

std::string report(float frames, TimeStamp start, TimeStamp end) {
    measured_frames = frames;
    start_stamp = start;
    end_stamp = end;
    testing::internal::CaptureStderr();
    stats_report();
    return testing::internal::GetCapturedStderr();
}

TEST(FrameRate, CountsPassesAsAFloat) {
    stats_start();
    for (int i = 0; i < 801; ++i) stats_count_frame();
    EXPECT_EQ(measured_frames, 801.0f);
}

TEST(FrameRate, ReportLines) {
    struct Case {
        float frames;
        TimeStamp start, end;
        const char* line;
        int32_t elapsed;
    };
    const Case cases[] = {
        // 801 frames in 40.05 s: 0.2 frames a hundredth as a float.
        {801,
         {10, 0, 0, 0},
         {10, 0, 40, 5},
         "\n Message -->  20.000000 Frames pro second ( 801 Frames )  ",
         4005},
        {1,
         {1, 2, 3, 4},
         {1, 2, 3, 54},
         "\n Message -->  2.000000 Frames pro second ( 1 Frames )  ",
         50},
        // Across midnight a day is added back instead of going negative.
        {100,
         {23, 59, 59, 50},
         {0, 0, 0, 50},
         "\n Message -->  100.000000 Frames pro second ( 100 Frames )  ",
         100},
        // No measurable time: a rate of 0 instead of a division by zero.
        {5,
         {12, 0, 0, 0},
         {12, 0, 0, 0},
         "\n Message -->  0.000000 Frames pro second ( 5 Frames )  ",
         0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(report(c.frames, c.start, c.end), c.line);
        EXPECT_EQ(elapsed_hundredths, c.elapsed);
    }
    report(801, {10, 0, 0, 0}, {10, 0, 40, 5});
    EXPECT_EQ(frame_rate, 0.2f);
}

}  // namespace
