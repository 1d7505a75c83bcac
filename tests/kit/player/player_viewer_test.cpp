// The whole show in this process on the player's test host (player_host.h): a viewer who acts
// at given frames (pauses, taps keys, steps by the keyboard). What the show did is read from its
// own state at every frame drawn.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "driver/show.h"
#include "kit/player/player_host.h"
#include "platform/files.h"
#include "support/temp_dir.h"

namespace {

enum class Act { pause, press, release, step_by_keyboard };

struct Action {
    uint32_t frame;  // done when this frame is on screen
    Act act;
    const char* code;  // the key, for press and release
};

struct Viewer {
    const Action* actions = nullptr;
    std::size_t count = 0;
    std::size_t next = 0;
    std::vector<uint8_t> invert;  // invert_on as each frame was presented
};

Viewer viewer;
const uint8_t kNoneHeld[256] = {};

void act(const Action& a) {
    switch (a.act) {
        case Act::pause:
            player_toggle_pause(player_host_now_us());
            break;
        case Act::press:
        case Act::release:
            player_key(*pc_key_by_code(a.code), a.act == Act::press, false);
            break;
        case Act::step_by_keyboard:
            // As a window delivers Ctrl+Right: Ctrl is a key of its own, then the host key.
            player_key(*pc_key_by_code("ControlLeft"), true, false);
            player_host_key(*pc_key_by_code("ArrowRight"), kHostCtrl, false, false,
                            player_host_now_us(), kNoneHeld);
            player_key(*pc_key_by_code("ControlLeft"), false, false);
            break;
    }
}

// What is due by the frame on screen.
void act_due() {
    while (viewer.next < viewer.count && viewer.actions[viewer.next].frame <= player_presents())
        act(viewer.actions[viewer.next++]);
}

void shown(PresentKind, const MemoryFramebuffer&) {
    viewer.invert.push_back(invert_on);
    act_due();
}

struct ShowRun {
    uint32_t frames;              // presents of the run
    std::vector<uint8_t> invert;  // invert_on in each frame, frame 1 first
    uint32_t record_count;
};

ShowRun run_show(bool taps, const std::vector<Action>& actions) {
    viewer = Viewer{};
    viewer.actions = actions.data();
    viewer.count = actions.size();
    PlayerSettings settings{};
    settings.fps = 60;
    settings.taps = taps;
    EXPECT_TRUE(player_start(settings));
    player_host_hooks = {shown, act_due};
    player_host_quiet = true;
    player_host_run();
    player_host_quiet = false;
    player_host_hooks = {nullptr, nullptr};
    ShowRun run{player_presents(), viewer.invert, player_record_count()};
    player_stop();
    return run;
}

class PlayerOnItsOwnHost : public ::testing::Test {
protected:
    void SetUp() override {
        files_set_data_dir(std::filesystem::path(THREE_DATA_DIR).parent_path().c_str());
    }
    void TearDown() override { files_set_data_dir(nullptr); }
    TempDir dir;  // the show writes its Error.log here
};

// A key tapped while paused reaches the show when it goes on: its next pass sees it down (the
// effect toggles once, in the frame after the one on screen), the one after sees it up.
TEST_F(PlayerOnItsOwnHost, AKeyTappedWhilePausedTogglesItsEffectWhenTheShowGoesOn) {
    const ShowRun plain = run_show(false, {});
    for (const bool taps : {false, true}) {
        SCOPED_TRACE(taps ? "taps" : "no taps");
        const ShowRun tapped = run_show(taps, {{50, Act::pause, nullptr},
                                               {50, Act::press, "KeyN"},
                                               {50, Act::release, "KeyN"},
                                               {50, Act::pause, nullptr}});
        ASSERT_EQ(tapped.frames, 1201u);
        ASSERT_EQ(plain.frames, 1201u);
        EXPECT_EQ(tapped.invert[49], plain.invert[49]) << "frame 50";
        for (uint32_t frame = 51; frame <= 100; ++frame)
            ASSERT_NE(tapped.invert[frame - 1], plain.invert[frame - 1]) << "frame " << frame;
    }
}

// However many frames the show's next pass presents, a tap lasts until that pass has read it:
// Escape tapped during the fly-in (frames 401 to 601, one pass) ends the show at frame 602, as a
// held Escape does; in the fly-out no pass comes to read it. Without taps, a press let go before
// the next pass reads the keys is lost, as on the original.
TEST_F(PlayerOnItsOwnHost, EscapeTappedWhileTheShowPresentsOnePassEndsItAfterThatPass) {
    struct Case {
        const char* name;
        bool taps;
        std::vector<Action> actions;
        uint32_t frames;
    };
    const Case cases[] = {
        {"tapped in the fly-in with taps",
         true,
         {{450, Act::press, "Escape"}, {455, Act::release, "Escape"}},
         602},
        {"tapped while paused in the fly-in",
         false,
         {{450, Act::pause, nullptr},
          {450, Act::press, "Escape"},
          {450, Act::release, "Escape"},
          {450, Act::pause, nullptr}},
         602},
        {"held through the fly-in's end",
         false,
         {{450, Act::press, "Escape"}, {620, Act::release, "Escape"}},
         602},
        {"let go in the fly-in without taps",
         false,
         {{450, Act::press, "Escape"}, {455, Act::release, "Escape"}},
         1201},
        {"tapped with taps in an ordinary pass",
         true,
         {{300, Act::press, "Escape"}, {330, Act::release, "Escape"}},
         301},
        {"tapped in the fly-out with taps",
         true,
         {{1100, Act::press, "Escape"}, {1105, Act::release, "Escape"}},
         1201},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(run_show(c.taps, c.actions).frames, c.frames);
    }
}

// Steps by the keyboard (Ctrl held, then Right) add nothing to the record: the show reads no
// modifier key, and the step is the player's.
TEST_F(PlayerOnItsOwnHost, FiveHundredKeyboardStepsAddNoEventToTheRecord) {
    std::vector<Action> actions = {{10, Act::pause, nullptr}};
    for (int i = 0; i < 500; ++i) actions.push_back({10, Act::step_by_keyboard, nullptr});
    actions.push_back({510, Act::pause, nullptr});
    const ShowRun run = run_show(false, actions);
    EXPECT_EQ(run.frames, 1201u);
    EXPECT_EQ(run.record_count, 0u);
}

}  // namespace
