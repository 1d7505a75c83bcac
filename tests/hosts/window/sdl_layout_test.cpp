#include "hosts/window/sdl_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

TEST(WindowLayout, FrameTakesTheLargestWholeFactorCentred) {
    struct Case {
        int32_t out_w, out_h, frame_w, frame_h;
        ViewRect expected;
    };
    const Case cases[] = {
        {960, 720, 320, 240, {0, 0, 960, 720}},        // the opening window, 3x
        {959, 720, 320, 240, {159, 120, 640, 480}},    // one pixel short of 3x: 2x, centred
        {1920, 1080, 320, 240, {320, 60, 1280, 960}},  // a wide desktop: 4x, bars all round
        {1280, 1024, 320, 240, {0, 32, 1280, 960}},    // a 5:4 desktop: bars above and below
        {1921, 1441, 320, 240, {0, 0, 1920, 1440}},    // 6x and an odd pixel over
        {321, 241, 320, 240, {0, 0, 320, 240}},        // the odd pixel is left over
        {1000, 720, 640, 480, {180, 120, 640, 480}},   // a 640 x 480 mode in the same window
        {160, 240, 320, 240, {0, 60, 160, 120}},       // smaller than the frame: shrunk to fit
        {320, 120, 320, 240, {80, 0, 160, 120}},
        {0, 720, 320, 240, {0, 0, 0, 0}},  // a minimised window has no room at all
        {960, 720, 0, 0, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        const ViewRect r = fit_frame(c.out_w, c.out_h, c.frame_w, c.frame_h);
        EXPECT_EQ(r.x, c.expected.x) << c.out_w << "x" << c.out_h;
        EXPECT_EQ(r.y, c.expected.y) << c.out_w << "x" << c.out_h;
        EXPECT_EQ(r.w, c.expected.w) << c.out_w << "x" << c.out_h;
        EXPECT_EQ(r.h, c.expected.h) << c.out_w << "x" << c.out_h;
    }
}

TEST(WindowLayout, OpeningFactorFitsTheUsableDesktop) {
    struct Case {
        int32_t usable_w, usable_h, expected;
    };
    const Case cases[] = {
        {1920, 1050, 3}, {960, 720, 3}, {1280, 700, 2}, {959, 1200, 2},
        {640, 480, 2},   {639, 480, 1}, {300, 200, 1},  {0, 0, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(opening_factor(c.usable_w, c.usable_h, 320, 240, 3), c.expected)
            << c.usable_w << "x" << c.usable_h;
}

// A host loop in ticks: each frame draws, waits what the pacer asks (a little late, as real waits
// are), and presents. The present comes back at once (after a small copy), or at the next vertical
// blank of a display whose blank comes every `vblank` ticks.
struct Display {
    uint64_t vblank;         // 0: presents do not wait
    int immediate_presents;  // the first presents come back at once all the same
};

struct PacedRun {
    std::vector<uint64_t> returns;
    uint64_t total_waited = 0;
};

PacedRun run_frames(int frames, uint64_t period, uint64_t (*draw)(int), Display display,
                    uint64_t overshoot) {
    FramePacer pacer{};
    uint64_t now = 100000;
    PacedRun run;
    for (int i = 0; i < frames; ++i) {
        now += draw(i);
        const uint64_t wait = frame_pacer_wait(&pacer, now);
        run.total_waited += wait;
        if (wait > 0) now += wait + overshoot;
        const uint64_t called = now;
        if (display.vblank == 0 || i < display.immediate_presents)
            now += 3;
        else
            now = (now / display.vblank + 1) * display.vblank;
        frame_pacer_presented(&pacer, called, now, period);
        run.returns.push_back(now);
    }
    return run;
}

uint64_t shortest_interval(const PacedRun& run, std::size_t from) {
    uint64_t shortest = ~0ull;
    for (std::size_t i = from + 1; i < run.returns.size(); ++i)
        shortest = std::min(shortest, run.returns[i] - run.returns[i - 1]);
    return shortest;
}

uint64_t fast_draw(int) {
    return 30;
}
uint64_t heavy_draw(int) {
    return 900;
}
uint64_t uneven_draw(int i) {
    return i % 2 ? 100 : 850;
}
uint64_t sometimes_slow_draw(int i) {
    return i % 10 == 5 ? 2500 : 50;
}

TEST(FramePacing, PresentsThatDoNotWaitAreHeldToTheRefreshGrid) {
    // However long a frame takes to draw (within a period), the second present shows the timer
    // is needed, and from the third on every present comes back exactly a period after the one
    // before, the waits' lateness not adding up.
    for (uint64_t (*draw)(int) : {fast_draw, heavy_draw, uneven_draw}) {
        const PacedRun run = run_frames(1201, 1000, draw, Display{0, 0}, 40);
        EXPECT_EQ(shortest_interval(run, 2), 1000u);
        EXPECT_EQ(run.returns.back() - run.returns[2], 1198u * 1000u);
    }
}

TEST(FramePacing, PresentsThatWaitForTheDisplayAreNotDelayed) {
    // The display's blank comes every 1000 ticks, or a little faster or slower than the rate it
    // reports: the pacer adds nothing and every frame takes one blank.
    for (uint64_t vblank : {1000ull, 990ull, 1010ull}) {
        const PacedRun run = run_frames(600, 1000, fast_draw, Display{vblank, 0}, 40);
        EXPECT_EQ(run.total_waited, 0u) << vblank;
        EXPECT_EQ(shortest_interval(run, 0), vblank);
        EXPECT_EQ(run.returns.back() - run.returns.front(), 599u * vblank);
    }
}

TEST(FramePacing, DisplayThatStartsWaitingLateStillTakesEveryBlank) {
    // The first presents came back at once (a compositor filling its queue), so the timer runs;
    // once the display waits for its blank as well, each frame still takes exactly one.
    for (uint64_t (*draw)(int) : {fast_draw, heavy_draw}) {
        const PacedRun run = run_frames(300, 1000, draw, Display{1000, 3}, 40);
        for (std::size_t i = 10; i < run.returns.size(); ++i)
            ASSERT_EQ(run.returns[i] - run.returns[i - 1], 1000u) << "frame " << i;
    }
}

TEST(FramePacing, SlowFramesAreNotMadeUpWithAFastBurst) {
    const PacedRun run = run_frames(60, 1000, sometimes_slow_draw, Display{0, 0}, 0);
    EXPECT_GE(shortest_interval(run, 1), 1000u);
    // The slow frames cost their time; the show does not run ahead afterwards.
    EXPECT_GE(run.returns.back() - run.returns[1], 58u * 1000u + 6u * 1500u);
}

}  // namespace
