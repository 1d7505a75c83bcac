// The show's schedule and key toggles, end to end: the whole show runs in a child process and its
// state is recorded at every presented frame.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "diagnostics/error_log.h"
#include "driver/random.h"
#include "graphics/video.h"
#include "images/image.h"
#include "support/capture_run.h"
#include "support/show_run.h"
#include "support/temp_dir.h"
#include "support/test_frame.h"

namespace {

constexpr int kPlasmaCalls = 320 * 240;

bool in(int32_t n, int32_t first, int32_t last) {
    return first <= n && n <= last;
}

// The no-key show as a table of passes, written out from the show's timeline.
struct Expected {
    bool invert, landscape, radial_blur, plasma, jitter, countdown;
};

Expected expected_pass(int32_t n) {
    Expected e{};
    e.radial_blur = in(n, 100, 179);
    e.landscape = in(n, 160, 219) || in(n, 240, 319);
    e.plasma = in(n, 320, 339);
    e.jitter = in(n, 201, 249);
    e.countdown = in(n, 221, 399) || in(n, 901, 999);
    e.invert = (in(n, 101, 139) && n % 2 == 1) || (in(n, 181, 199) && n % 2 == 1) ||
               in(n, 201, 319) || (in(n, 320, 328) && n % 2 == 0) ||
               (in(n, 601, 609) && n % 2 == 1);
    return e;
}

int64_t expected_rand_calls(int32_t n) {
    const Expected e = expected_pass(n);
    return (e.jitter ? 3 : 0) + (e.countdown ? 1 : 0) + (e.landscape ? 2 : 0) +
           (e.radial_blur ? 1 : 0) + (e.plasma ? kPlasmaCalls : 0);
}

TEST(Show, NoKeyShowFollowsTheTimeline) {
    const ShowRun run = run_show("");
    ASSERT_TRUE(run.ok);
    ASSERT_EQ(run.presents.size(), 1201u);
    // Passes 0 to 399, the fly-in's 200 steps with counter 400 to 599, the pass with counter 400
    // presenting at 600, passes 601 to 1000, then the fly-out with the counter at 1001.
    for (size_t i = 0; i < run.presents.size(); ++i)
        EXPECT_EQ(run.presents[i].frame_counter, i <= 1000 ? static_cast<int32_t>(i) : 1001) << i;

    // The landscape took the generator's first 65535 numbers before the first pass.
    uint32_t state = 1;
    for (int i = 0; i < 65535; ++i) state = state * 1103515245u + 12345u;
    EXPECT_EQ(rand_calls_between(state, run.presents[0].rand_state), 0)
        << "pass 0 draws nothing random";

    for (size_t i = 1; i <= 1000; ++i) {
        const PresentRecord& r = run.presents[i];
        if (in(r.frame_counter, 400, 599)) {
            // The fly-in takes no random numbers, and no scheduled action of 401 to 600 runs.
            EXPECT_EQ(run.presents[i - 1].rand_state, r.rand_state) << i;
            EXPECT_EQ(r.invert_on, 0) << i;
            continue;
        }
        const int32_t n = r.frame_counter == 600 ? 400 : r.frame_counter;
        const Expected e = expected_pass(n);
        EXPECT_EQ(r.invert_on, e.invert ? 1 : 0) << "pass " << n;
        EXPECT_EQ(r.landscape_on, e.landscape ? 1 : 0) << "pass " << n;
        EXPECT_EQ(r.radial_blur_on, e.radial_blur ? 1 : 0) << "pass " << n;
        EXPECT_EQ(r.plasma_on, e.plasma ? 1 : 0) << "pass " << n;
        EXPECT_EQ(r.feedback_on + r.blur_on + r.depth16_on, 0) << "pass " << n;
        const int64_t calls = rand_calls_between(run.presents[i - 1].rand_state, r.rand_state);
        EXPECT_EQ(calls, expected_rand_calls(n)) << "pass " << n;
    }
    for (size_t i = 1001; i < run.presents.size(); ++i) {
        EXPECT_EQ(run.presents[i].rand_state, run.presents[1000].rand_state)
            << "the fly-out takes no random numbers";
    }
}

TEST(Show, HeldToggleKeyFlipsItsFlagEveryPass) {
    // V held from before pass 10 until after pass 14's present: five toggles leave it on.
    const ShowRun run = run_show("10 press v\n15 release v\n");
    ASSERT_TRUE(run.ok);
    const uint8_t expected[] = {0, 1, 0, 1, 0, 1, 1, 1};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(run.presents[9 + i].landscape_on, expected[i]) << i;
    // The scheduled toggles act on whatever state the viewer left: on at 160 means off.
    EXPECT_EQ(run.presents[160].landscape_on, 0);
    EXPECT_EQ(run.presents[220].landscape_on, 1);
}

// The frame the show's own pictures give when drawn in the test, as RGB24.
std::vector<uint8_t> rgb_of_back_buffer() {
    std::vector<uint8_t> out(320 * 240 * 3);
    for (int i = 0; i < 320 * 240; ++i) {
        out[i * 3 + 0] = back_buffer[i * 4 + 2];
        out[i * 3 + 1] = back_buffer[i * 4 + 1];
        out[i * 3 + 2] = back_buffer[i * 4 + 0];
    }
    return out;
}

TEST(Show, OneKeyDrawsThePictureTwice) {
    // Held for passes 5 to 29; passes 5 and 17 are kept.
    const ShowRun run = run_show("5 press 1\n30 release 1\n", {5, 17, 30});
    ASSERT_TRUE(run.ok);
    ASSERT_EQ(run.frames.size(), 3u);
    ASSERT_EQ(use_test_mode(), 1);
    TempDir dir;
    std::filesystem::create_directory_symlink(THREE_DATA_DIR, "DATA");
    const Image logo = load_bmp("DATA\\PIC\\LOGO.BMP");
    const Image disturb = load_bmp("DATA\\PIC\\disturb3.BMP");
    ASSERT_GT(logo.width, 0);
    ASSERT_GT(disturb.width, 0);
    const uint32_t passes[] = {5, 17};
    bool clipped_left = false;
    for (int k = 0; k < 2; ++k) {
        const uint32_t pass = passes[k];
        EXPECT_EQ(
            rand_calls_between(run.presents[pass - 1].rand_state, run.presents[pass].rand_state),
            3);
        rand_state = run.presents[pass - 1].rand_state;
        const int32_t r1 = demo_rand(), r2 = demo_rand(), r3 = demo_rand();
        clipped_left = clipped_left || r3 % 30 - 20 < 0;
        std::memset(back_buffer, 0, 307200);
        blit_image(logo, 0, 0, 0);
        blit_image_keyed(disturb, r3 % 30 - 20, r2 % 25, static_cast<int16_t>(r1 % 255 + 150));
        blit_image(disturb, 0, 0, 50);
        EXPECT_TRUE(rgb_of_back_buffer() == run.frames[k]) << "pass " << pass;
    }
    EXPECT_TRUE(clipped_left) << "one of the kept passes starts the picture left of column 0";
    // Released: the plain logo again.
    std::memset(back_buffer, 0, 307200);
    blit_image(logo, 0, 0, 0);
    EXPECT_TRUE(rgb_of_back_buffer() == run.frames[2]);
    free_image(logo);
    free_image(disturb);
}

TEST(Show, DepthToggleSwitchesInTheSamePass) {
    const ShowRun run =
        run_show("50 press c\n51 release c\n60 press c\n61 release c\n", {49, 50, 51, 60, 61});
    ASSERT_TRUE(run.ok);
    EXPECT_EQ(run.presents[49].bits_per_pixel, 32);
    EXPECT_EQ(run.presents[50].bits_per_pixel, 16);
    EXPECT_EQ(run.presents[50].depth16_on, 1);
    EXPECT_EQ(run.presents[59].bits_per_pixel, 16);
    EXPECT_EQ(run.presents[60].bits_per_pixel, 32);
    EXPECT_EQ(run.presents[60].depth16_on, 0);
    const std::vector<uint8_t> black(320 * 240 * 3, 0);
    // The mode set in the middle of the pass cleared the logo it had drawn.
    EXPECT_TRUE(run.frames[1] == black);
    EXPECT_TRUE(run.frames[3] == black);
    EXPECT_TRUE(run.frames[0] == run.frames[4]) << "back at 32 bits the logo is exact again";
    // At 16 bits each channel keeps its top 5 or 6 bits, widened by repeating them.
    const std::vector<uint8_t>& exact = run.frames[0];
    const std::vector<uint8_t>& reduced = run.frames[2];
    for (int i = 0; i < 320 * 240; ++i) {
        const uint8_t r5 = exact[i * 3] >> 3, g6 = exact[i * 3 + 1] >> 2,
                      b5 = exact[i * 3 + 2] >> 3;
        ASSERT_EQ(reduced[i * 3 + 0], (r5 << 3) | (r5 >> 2)) << i;
        ASSERT_EQ(reduced[i * 3 + 1], (g6 << 2) | (g6 >> 4)) << i;
        ASSERT_EQ(reduced[i * 3 + 2], (b5 << 3) | (b5 >> 2)) << i;
    }
}

TEST(Show, FeedbackMixesWithTheFrameBeforeTheLastZoomedCopy) {
    // Landscape and feedback switched on for pass 20; nothing else is on then.
    const ShowRun run = run_show("20 press v\n20 press m\n21 release v\n21 release m\n", {20});
    ASSERT_TRUE(run.ok);
    ASSERT_EQ(run.presents[20].landscape_on, 1);
    ASSERT_EQ(run.presents[20].feedback_on, 1);
    // history_buffer held the frame as it stood before the last copy at (240, 180), so outside
    // that rectangle the blend averages a byte with itself: every byte comes out even.
    const std::vector<uint8_t>& frame = run.frames[0];
    int odd_outside = 0, odd_inside = 0;
    for (int y = 0; y < 240; ++y) {
        for (int x = 0; x < 320; ++x) {
            const bool inside = x >= 240 && y >= 180;
            for (int c = 0; c < 3; ++c) {
                if ((frame[(y * 320 + x) * 3 + c] & 1) == 0) continue;
                (inside ? odd_inside : odd_outside) += 1;
            }
        }
    }
    EXPECT_EQ(odd_outside, 0);
    EXPECT_GT(odd_inside, 0) << "inside, the zoomed copy differs from what it covered";
}

// Every presented frame of a run, folded into one number.
uint64_t run_hash(const ShowRun& run) {
    uint64_t h = 14695981039346656037ull;
    for (const PresentRecord& r : run.presents) {
        for (int i = 0; i < 8; ++i) {
            h ^= (r.hash >> (8 * i)) & 0xFF;
            h *= 1099511628211ull;
        }
    }
    return h;
}

// Fixed from runs whose frames were looked at and whose schedule the tests above check; they
// change when the generated pictures change.
TEST(Show, RegressionHashesOfScriptedRuns) {
    struct Case {
        const char* name;
        const char* script;
        size_t presents;
        uint64_t hash;
    };
    const Case cases[] = {
        {"no keys", "", 1201, 0x04986b6b4fb398d7ull},
        {"every toggle",
         "30 press m\n31 release m\n60 press s\n61 release s\n90 press p\n91 release p\n"
         "95 press p\n96 release p\n120 press v\n121 release v\n250 press r\n251 release r\n"
         "640 press n\n641 release n\n700 press c\n701 release c\n705 press 1\n720 release 1\n"
         "800 press c\n801 release c\n850 press s\n851 release s\n",
         1201, 0x563092934283086aull},
        {"held keys through the transitions",
         "100 press c\n110 release c\n380 press 1\n500 release 1\n390 press m\n395 release m\n"
         "900 press v\n903 release v\n990 press esc\n",
         991, 0xbf438aefb7609075ull},
    };
    for (const Case& c : cases) {
        const ShowRun run = run_show(c.script);
        ASSERT_TRUE(run.ok) << c.name;
        EXPECT_EQ(run.presents.size(), c.presents) << c.name;
        EXPECT_EQ(run_hash(run), c.hash) << c.name << ": 0x" << std::hex << run_hash(run);
    }
}

}  // namespace
