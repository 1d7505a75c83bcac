// The video timing rule the capture and the page's video share: the sound lasts as long as the
// frames and the waits, each rounded once, to the nearest.
#include "kit/video/video_timing.h"

#include <gtest/gtest.h>

TEST(VideoTiming, SoundCoversTheFramesAndTheWaitsToTheNearestSample) {
    struct Case {
        uint64_t frames;
        uint32_t fps;
        uint64_t waited_ms;
        uint64_t sound_frames;
    };
    const Case cases[] = {
        {1201, 60, 2000, 960800 + 96000},  // the whole no-key show
        {1, 7, 0, 6857},                   // 6857.14...
        {3, 7, 0, 20571},                  // 20571.43: rounded over the whole, not a frame each
        {1, 96000, 0, 1},                  // half a sample rounds up
        {0, 60, 1, 48},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.frames << " frames at " << c.fps);
        EXPECT_EQ(video_sound_frames(c.frames, c.fps, c.waited_ms), c.sound_frames);
    }
}

TEST(VideoTiming, AWaitHoldsTheFrameForTheFramesItLastsToTheNearest) {
    EXPECT_EQ(video_held_copies(2000, 60), 120u);
    EXPECT_EQ(video_held_copies(2000, 7), 14u);
    EXPECT_EQ(video_held_copies(25, 60), 2u) << "1.5 frames round up";
    EXPECT_EQ(video_held_copies(8, 60), 0u);
    EXPECT_EQ(video_held_copies(0, 1000), 0u);
}
