// The player the window and the page share, without a show running: its timetable, what it
// records of the keys, how a seek cuts the record and comes back, and its texts.
#include "kit/player/player.h"

#include <gtest/gtest.h>

#include <array>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "diagnostics/frame_rate.h"
#include "driver/demo.h"
#include "driver/show.h"
#include "driver/show_reset.h"
#include "graphics/video.h"
#include "input/keyboard.h"

namespace {

TEST(PaceArithmetic, OffsetsAreTheFrameTimesInWholeMicroseconds) {
    struct Case {
        uint64_t index;
        uint32_t fps;
        int64_t us;
    };
    const Case cases[] = {
        {0, 60, 0},        {1, 60, 16666},
        {60, 60, 1000000}, {61, 60, 1016666},
        {3, 7, 428571},    {1000000000, 240, 4166666666666},  // no overflow on a long run
        {5, 1000, 5000},   {7, kPaceDisplay, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pace_offset_us(c.index, c.fps), c.us) << c.index << " at " << c.fps;
}

TEST(PaceArithmetic, LadderStepsAndStopsAtItsEnds) {
    struct Case {
        uint32_t from;
        int32_t direction;
        uint32_t to;
    };
    const Case cases[] = {
        {60, 1, 120}, {60, -1, 30},    {240, 1, 240}, {5, -1, 5},     {25, 1, 30},
        {25, -1, 20}, {1000, -1, 240}, {1, 1, 5},     {144, -1, 120}, {144, 1, 240},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pace_ladder_next(c.from, c.direction), c.to) << c.from << " " << c.direction;
}

// Up to the display's rate (a sixteenth over it included) every frame is drawn. Above it, of the
// frames that fall due in one refresh exactly one is drawn, the last: the display shows a frame
// every refresh, and never one already overtaken.
TEST(PaceArithmetic, AboveTheDisplayRateEachRefreshDrawsTheLastFrameDueInIt) {
    const int64_t refresh = 16667;  // 60 Hz, rounded
    struct Case {
        uint32_t fps;
        bool every_frame;
    };
    for (const Case c :
         {Case{5, true}, Case{30, true}, Case{60, true}, Case{63, true}, Case{66, false},
          Case{72, false}, Case{120, false}, Case{240, false}, Case{1000, false}}) {
        SCOPED_TRACE(c.fps);
        // Two seconds of frames by the refresh they fall due in: the last of each, and the drawn.
        std::map<int64_t, uint64_t> last_due;
        std::map<int64_t, std::vector<uint64_t>> drawn;
        uint64_t drawn_count = 0;
        for (uint64_t i = 0; i < c.fps * 2; ++i) {
            const int64_t in_refresh = pace_offset_us(i, c.fps) / refresh;
            last_due[in_refresh] = i;
            if (!pace_draws(i, c.fps, refresh)) continue;
            drawn[in_refresh].push_back(i);
            ++drawn_count;
        }
        if (c.every_frame) {
            EXPECT_EQ(drawn_count, c.fps * 2);
            continue;
        }
        last_due.erase(std::prev(last_due.end()));  // its later frames are past the two seconds
        for (const auto& [in_refresh, last] : last_due)
            EXPECT_EQ(drawn[in_refresh], std::vector<uint64_t>{last}) << "refresh " << in_refresh;
    }
    for (const uint32_t fps : {240u, 1000u})
        EXPECT_TRUE(pace_draws(3, fps, 0)) << "without a known refresh every frame is drawn";
    EXPECT_TRUE(pace_draws(3, kPaceDisplay, refresh)) << "one frame a refresh: each is drawn";
}

const uint8_t kNoneHeld[256] = {};

const PcKey& key(const char* code) {
    return *pc_key_by_code(code);
}

// The record as script lines, and the keys the show holds after it, from the show's own handler.
std::vector<std::string> record_lines() {
    std::vector<std::string> lines;
    for (uint32_t i = 0; i < player_record_count(); ++i) {
        char line[64];
        const std::size_t n = format_key_event(player_record()[i], line, sizeof line);
        lines.emplace_back(line, n > 0 ? n - 1 : 0);
    }
    return lines;
}

using Lines = std::vector<std::string>;

class Player : public ::testing::Test {
protected:
    void TearDown() override {
        player_stop();
        show_reset();
    }
    static void start(uint32_t fps = 60, bool taps = false,
                      const std::vector<KeyEvent>* script = nullptr) {
        PlayerSettings settings{};
        settings.fps = fps;
        settings.taps = taps;
        if (script != nullptr) {
            settings.replay = true;
            settings.script = script->data();
            settings.script_count = static_cast<uint32_t>(script->size());
        }
        ASSERT_TRUE(player_start(settings));
        measured_frames = 0;
    }
    // Presents until `frame` frames have been presented, a pass of the show each (which counts
    // itself and reads its keys before it presents); the kind of the last present.
    static PresentKind present_to(uint32_t frame) {
        PresentKind kind = PresentKind::shown;
        while (player_presents() < frame) {
            measured_frames = measured_frames + 1.0f;
            kind = player_present();
            player_deliver();
        }
        return kind;
    }
    // From frame `frame` on screen, a step to the frame before as backwards play and a walk take
    // it: the delivery after the present seeks, and the next run lands, unseen up to it, on
    // frame - 1 without moving the music (`why` says what the music would have moved for).
    static void expect_back_to_the_frame_before(uint32_t frame, const char* why) {
        player_deliver();
        ASSERT_TRUE(player_hidden()) << "no seek to the frame before";
        EXPECT_TRUE(player_run_ended(nullptr));
        PresentKind kind = PresentKind::hidden;
        while (player_presents() < frame - 1) kind = player_present();
        EXPECT_EQ(kind, PresentKind::arrived);
        double seconds = 0;
        EXPECT_FALSE(player_take_music_position(&seconds)) << why;
    }
    // The same with the show's timeline: the fly-in's frames 401 to 601 are one pass, and the
    // fly-out's 1002 to 1201 come after the last pass.
    static void present_show_to(uint32_t frame) {
        while (player_presents() < frame) {
            const uint32_t next = player_presents() + 1;
            if (next <= 401 || (next >= 602 && next <= 1001))
                measured_frames = measured_frames + 1.0f;
            player_present();
            player_deliver();
        }
    }
};

TEST_F(Player, ShowKeysAreRecordedAtTheFrameOnScreenWithoutTheOnesThatChangeNothing) {
    start();
    present_to(5);
    player_key(key("KeyM"), true, false);
    player_key(key("KeyM"), true, true);  // a repeat of a held key changes nothing
    present_to(7);
    player_key(key("KeyM"), false, false);
    player_key(key("KeyM"), false, false);  // nor the release of a key already up
    player_key(key("ArrowRight"), true, false);
    player_key(key("ArrowRight"), false, false);
    present_to(8);
    player_key(key("KeyM"), true, true);  // a repeat of a key that is up is a press
    player_key(key("Pause"), true, false);
    player_key(key("Pause"), true, true);  // Pause has no repeat, and no release
    player_key(key("Pause"), false, false);
    EXPECT_EQ(record_lines(), (Lines{"5 press m", "7 release m", "7 press e0:0x4D",
                                     "7 release e0:0x4D", "8 press m", "8 press pause"}));
    player_release_held();
    EXPECT_EQ(record_lines().back(), "8 release m");
}

// What the player leaves out must leave the show's key tables, at every frame, as the whole
// stream of key events would (every press, repeat and release, but Pause's repeats and the
// modifier keys, which the show never reads).
TEST_F(Player, LeftOutEventsLeaveTheShowsKeyTablesAsTheyWere) {
    const char* codes[] = {"KeyM",     "KeyV",  "ControlLeft", "ArrowRight",
                           "AltRight", "Pause", "Digit1"};
    struct Event {
        uint32_t frame;
        const PcKey* key;
        bool pressed, repeat;
    };
    std::mt19937 random(20240611);
    std::vector<Event> events;
    uint32_t frame = 1;
    for (int i = 0; i < 3000; ++i) {
        frame += random() % 3 == 0 ? 1 : 0;
        const PcKey* k = &key(codes[random() % std::size(codes)]);
        const uint32_t kind = random() % 3;
        events.push_back({frame, k, kind != 2, kind == 1});
    }
    start();
    for (const Event& e : events) {
        present_to(e.frame);
        player_key(*e.key, e.pressed, e.repeat);
    }
    const uint32_t last = frame;

    struct Tables {
        std::array<uint8_t, 256> state, armed;
        std::array<uint8_t, 16> ring;
        uint8_t ring_pos;
        bool operator==(const Tables&) const = default;
    };
    auto fresh_tables = [] {
        keyboard_state = KeyboardState{};
        keyboard_install();
        keyboard_remove();
    };
    auto tables = [] {
        Tables t;
        std::copy(std::begin(keyboard_state.key_state), std::end(keyboard_state.key_state),
                  t.state.begin());
        std::copy(std::begin(keyboard_state.key_armed), std::end(keyboard_state.key_armed),
                  t.armed.begin());
        std::copy(std::begin(keyboard_state.key_ring), std::end(keyboard_state.key_ring),
                  t.ring.begin());
        t.ring_pos = keyboard_state.key_ring_pos;
        return t;
    };
    std::vector<Tables> raw, recorded;
    fresh_tables();
    std::size_t next = 0;
    for (uint32_t f = 1; f <= last; ++f) {
        for (; next < events.size() && events[next].frame == f; ++next) {
            // Pause has no typematic repeat on a PC keyboard.
            if (events[next].key->prefix == 0xE1 && events[next].repeat) continue;
            const std::string code = events[next].key->code;
            if (code == "ControlLeft" || code == "AltRight") continue;
            uint8_t bytes[kPcKeyMaxBytes];
            const std::size_t n = pc_key_bytes(*events[next].key, events[next].pressed, bytes);
            for (std::size_t b = 0; b < n; ++b) keyboard_interrupt(bytes[b]);
        }
        raw.push_back(tables());
    }
    fresh_tables();
    next = 0;
    for (uint32_t f = 1; f <= last; ++f) {
        for (; next < player_record_count() && player_record()[next].frame == f; ++next) {
            const KeyEvent& e = player_record()[next];
            for (uint8_t b = 0; b < e.byte_count; ++b) keyboard_interrupt(e.bytes[b]);
        }
        recorded.push_back(tables());
    }
    ASSERT_EQ(raw.size(), recorded.size());
    for (std::size_t i = 0; i < raw.size(); ++i)
        ASSERT_TRUE(raw[i] == recorded[i]) << "frame " << i + 1;
    EXPECT_LT(player_record_count(), events.size()) << "nothing was left out";
}

TEST_F(Player, TapsHoldAPressForExactlyOneFrame) {
    start(60, true);
    present_to(3);
    player_key(key("KeyM"), true, false);
    player_key(key("KeyM"), true, true);    // repeats do not flicker the effect
    player_key(key("KeyM"), false, false);  // the player releases it
    present_to(4);
    player_key(key("KeyM"), true, false);
    present_to(6);
    player_key(key("KeyV"), true, false);
    player_toggle_taps();  // off: the tap under way still ends a frame later
    EXPECT_FALSE(player_taps());
    present_to(7);
    player_key(key("KeyV"), true, false);
    present_to(10);
    player_key(key("KeyV"), false, false);
    EXPECT_EQ(record_lines(), (Lines{"3 press m", "4 release m", "4 press m", "5 release m",
                                     "6 press v", "7 release v", "7 press v", "10 release v"}));
}

// A tap (with --taps, or a key let go while paused) lasts until the show has read its keys once,
// however many frames its next pass presents; without taps and running, a press let go before
// that is lost, as on the original.
TEST_F(Player, ATapLastsUntilTheShowsNextPassHasReadIt) {
    struct Case {
        const char* name;
        bool taps;
        bool paused;     // pressed and let go while paused (the show then goes on)
        uint32_t press;  // frame on screen
        uint32_t release;
        Lines record;  // of Escape, up to frame 1201
    };
    const Case cases[] = {
        {"taps, an ordinary pass", true, false, 300, 310, {"300 press esc", "301 release esc"}},
        {"taps, just before the fly-in",
         true,
         false,
         400,
         420,
         {"400 press esc", "401 release esc"}},
        {"taps, in the fly-in", true, false, 450, 460, {"450 press esc", "602 release esc"}},
        {"taps, in the fly-out: never read", true, false, 1100, 1110, {"1100 press esc"}},
        {"paused, an ordinary pass", false, true, 100, 100, {"100 press esc", "101 release esc"}},
        {"paused, in the fly-in", false, true, 450, 450, {"450 press esc", "602 release esc"}},
        {"paused with taps", true, true, 450, 450, {"450 press esc", "602 release esc"}},
        {"running, let go in the fly-in",
         false,
         false,
         450,
         460,
         {"450 press esc", "460 release esc"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start(60, c.taps);
        present_show_to(c.press);
        if (c.paused) player_toggle_pause(0);
        player_key(key("Escape"), true, false);
        present_show_to(c.release);
        player_key(key("Escape"), false, false);
        if (c.paused) player_toggle_pause(0);
        present_show_to(1201);
        EXPECT_EQ(record_lines(), c.record);
        player_stop();
    }
}

// A tap before a seek's target is read where the run would have read it, also when the seek
// goes past the frame it is read at.
TEST_F(Player, ATapOutlastsASeekThatKeepsIt) {
    start(60, true);
    present_show_to(420);
    player_key(key("KeyN"), true, false);
    present_show_to(430);
    player_seek(700, kNoneHeld);
    player_key(key("KeyM"), true, false);  // pressed while the seek is under way
    EXPECT_TRUE(player_run_ended(nullptr));
    measured_frames = 0;
    present_show_to(700);
    EXPECT_EQ(record_lines(), (Lines{"420 press n", "602 release n", "700 press m"}));
    present_show_to(702);
    EXPECT_EQ(record_lines().back(), "701 release m");
}

// The show reads no modifier key, so none is recorded: a step by the keyboard, Ctrl and all,
// adds nothing to the record.
TEST_F(Player, ModifierKeysStayOutOfTheRecord) {
    start();
    present_to(10);
    player_toggle_pause(0);
    const uint8_t ctrl = kHostCtrl;
    for (int i = 0; i < 500; ++i) {
        player_key(key("ControlLeft"), true, false);
        EXPECT_NE(player_host_key(key("ArrowRight"), ctrl, false, false, 0, kNoneHeld), nullptr);
        player_key(key("ControlLeft"), false, false);
        present_to(player_presents() + 1);
    }
    EXPECT_EQ(player_presents(), 510u);
    for (const char* code : {"ControlRight", "AltLeft", "AltRight", "ShiftLeft", "ShiftRight",
                             "MetaLeft", "MetaRight"}) {
        player_key(key(code), true, false);
        player_key(key(code), false, false);
    }
    EXPECT_EQ(record_lines(), Lines{});
}

// One table gives every host its keys: the exact modifiers pick the row, the system's key none.
TEST(HostKeys, ExactModifiersPickTheRow) {
    struct Case {
        const char* code;
        uint8_t modifiers;
        bool meta;
        HostAction action;
    };
    const Case cases[] = {
        {"ArrowRight", kHostCtrl, false, HostAction::next_frame},
        {"ArrowRight", kHostCtrl | kHostAlt, false, HostAction::none},
        {"ArrowRight", kHostCtrl, true, HostAction::none},
        {"ArrowRight", 0, false, HostAction::none},
        {"ArrowLeft", kHostCtrl, false, HostAction::previous_frame},
        {"ArrowLeft", kHostCtrl | kHostShift, false, HostAction::backwards},
        {"ArrowLeft", kHostShift, false, HostAction::none},
        {"Pause", kHostAlt, false, HostAction::pause},
        {"Pause", 0, false, HostAction::none},
        {"NumpadEnter", kHostAlt, false, HostAction::fullscreen},
        {"F5", kHostCtrl, false, HostAction::screenshot},
        {"KeyM", kHostCtrl, false, HostAction::none},
    };
    for (const Case& c : cases) {
        const HostKey* row = host_key_find(*pc_key_by_code(c.code), c.modifiers, c.meta);
        EXPECT_EQ(row != nullptr ? row->action : HostAction::none, c.action)
            << c.code << " " << int{c.modifiers} << (c.meta ? " meta" : "");
    }
    // Every row names a key of the PC keyboard, and the help lists every action that has keys.
    const std::string help = player_help_text();
    for (std::size_t i = 0; i < host_key_count; ++i) {
        EXPECT_NE(pc_key_by_code(host_keys[i].code), nullptr) << host_keys[i].code;
        if (host_keys[i].label != nullptr) {
            EXPECT_NE(help.find(host_keys[i].help), std::string::npos) << host_keys[i].help;
        }
    }
    // The keys in a column as wide as the widest and two spaces.
    EXPECT_NE(help.find("\nCtrl+Shift+Left  play backwards while held\n"), std::string::npos)
        << help;
    EXPECT_NE(help.find("\nCtrl+Right       next frame\n"), std::string::npos) << help;
    EXPECT_NE(help.find("\nAlt+Pause        pause and go on\n"), std::string::npos) << help;
}

// A held row acts from its key's press to its release; a row that is not held ignores the
// release, and losing the focus ends every held row.
TEST_F(Player, BackwardsLastsWhileItsKeyIsHeld) {
    start(30);
    present_to(50);
    const uint8_t back = kHostCtrl | kHostShift;
    const HostKey* row = player_host_key(key("ArrowLeft"), back, false, false, 0, kNoneHeld);
    ASSERT_NE(row, nullptr);
    EXPECT_NE(row->release, nullptr);
    EXPECT_TRUE(player_playing_backwards());
    EXPECT_EQ(player_host_key(key("ArrowLeft"), back, false, true, 0, kNoneHeld), row);
    EXPECT_TRUE(player_playing_backwards()) << "a repeat ends it";
    const HostKey* pause = host_key_find(key("Pause"), kHostAlt, false);
    ASSERT_NE(pause, nullptr);
    player_host_key_up(*pause, 0);
    EXPECT_TRUE(player_playing_backwards()) << "another key's release ends it";
    player_host_key_up(*row, 0);
    EXPECT_FALSE(player_playing_backwards());

    player_host_key(key("ArrowLeft"), back, false, false, 0, kNoneHeld);
    EXPECT_TRUE(player_playing_backwards());
    player_host_keys_up(0);
    EXPECT_FALSE(player_playing_backwards()) << "the focus lost";
    EXPECT_EQ(record_lines(), Lines{}) << "a host key reached the show";
}

TEST_F(Player, SeekCutsTheRecordAndReleasesWhatTheViewerNoLongerHolds) {
    start();
    present_to(10);
    player_key(key("KeyV"), true, false);
    present_to(15);
    player_key(key("KeyN"), true, false);
    present_to(20);
    player_key(key("KeyN"), false, false);
    present_to(25);
    player_key(key("KeyS"), true, false);
    present_to(30);
    uint8_t physical[256] = {};
    physical[key("KeyV").make] = 1;  // V still down, S let go
    player_seek(18, physical);
    EXPECT_TRUE(player_hidden());
    EXPECT_TRUE(player_music_paused());
    EXPECT_EQ(record_lines(), (Lines{"10 press v", "15 press n", "18 release n"}));
    // The show winds down unseen; keys pressed meanwhile belong to the frame sought.
    EXPECT_EQ(player_present(), PresentKind::hidden);
    player_key(key("KeyM"), true, false);
    EXPECT_EQ(record_lines().back(), "18 press m");
    // A second seek before the run is back moves the target.
    player_seek(12, physical);
    EXPECT_EQ(record_lines(), (Lines{"10 press v"}));

    EXPECT_TRUE(player_run_ended(nullptr));
    EXPECT_EQ(player_presents(), 0u);
    for (uint32_t frame = 1; frame < 12; ++frame) EXPECT_EQ(player_present(), PresentKind::hidden);
    EXPECT_EQ(player_present(), PresentKind::arrived);
    EXPECT_FALSE(player_hidden());
    double seconds = -1;
    EXPECT_TRUE(player_take_music_position(&seconds));
    EXPECT_DOUBLE_EQ(seconds, 11.0 / 60);
    EXPECT_FALSE(player_take_music_position(&seconds));
    EXPECT_EQ(player_present(), PresentKind::shown);
    EXPECT_FALSE(player_run_ended(nullptr)) << "a show that ends of itself runs again";
}

TEST_F(Player, StepsPauseTheShowAndLandOneFrameAway) {
    start(20);
    present_to(40);
    player_step(1, kNoneHeld);  // a running show stops on the frame on screen
    EXPECT_TRUE(player_paused());
    EXPECT_TRUE(player_holds_frame());
    player_step(1, kNoneHeld);
    player_step(1, kNoneHeld);
    EXPECT_FALSE(player_holds_frame());
    EXPECT_EQ(present_to(42), PresentKind::shown);
    EXPECT_TRUE(player_holds_frame());
    double seconds = 0;
    EXPECT_TRUE(player_take_music_position(&seconds));
    EXPECT_DOUBLE_EQ(seconds, 41.0 / 20);

    player_step(-1, kNoneHeld);
    player_step(-1, kNoneHeld);  // piled up before the run is back: two frames back
    EXPECT_TRUE(player_hidden());
    EXPECT_FALSE(player_holds_frame());
    EXPECT_TRUE(player_run_ended(nullptr));
    EXPECT_EQ(present_to(40), PresentKind::arrived);
    EXPECT_TRUE(player_paused());
    EXPECT_TRUE(player_holds_frame());

    // Keys that pile up count one by one: two steps forward not yet shown, then one back.
    player_step(1, kNoneHeld);
    player_step(1, kNoneHeld);
    player_step(-1, kNoneHeld);
    EXPECT_TRUE(player_hidden());
    EXPECT_TRUE(player_run_ended(nullptr));
    EXPECT_EQ(present_to(41), PresentKind::arrived);

    player_restart(kNoneHeld);
    EXPECT_TRUE(player_run_ended(nullptr));
    EXPECT_EQ(present_to(1), PresentKind::arrived);
    player_step(-1, kNoneHeld);  // nothing comes before the first frame
    EXPECT_FALSE(player_hidden());
    player_toggle_pause(0);
    EXPECT_FALSE(player_paused());
    EXPECT_FALSE(player_music_paused());
}

// Backwards: each frame delivered is followed by a seek to the one before, a frame's time later,
// the music standing still; let go, the pause comes back and the music moves to the frame.
TEST_F(Player, BackwardsSeeksAFrameBackAtEachTickAndMovesTheMusicWhenItEnds) {
    start(30);
    present_to(50);
    player_toggle_pause(0);
    const int64_t t0 = 1000000;
    player_play_backwards(true, t0);
    EXPECT_TRUE(player_playing_backwards());
    EXPECT_FALSE(player_paused()) << "backwards runs at the pace";
    EXPECT_FALSE(player_holds_frame());
    EXPECT_TRUE(player_music_paused());
    int64_t due = t0;
    for (uint32_t frame = 50; frame > 46; --frame) {
        SCOPED_TRACE(frame);
        EXPECT_EQ(player_presents(), frame);
        const PaceStep step = player_pace(due, 16667);
        EXPECT_TRUE(step.draw);
        EXPECT_EQ(step.due_us, due);
        due = step.due_us + 33333;
        expect_back_to_the_frame_before(frame, "the music moved while backwards");
    }
    player_play_backwards(false, due);
    EXPECT_FALSE(player_playing_backwards());
    EXPECT_TRUE(player_paused()) << "the pause before it is back";
    double seconds = 0;
    EXPECT_TRUE(player_take_music_position(&seconds));
    EXPECT_DOUBLE_EQ(seconds, 45.0 / 30);
    player_deliver();
    EXPECT_FALSE(player_hidden());

    // At the first frame there is nothing further back.
    player_restart(kNoneHeld);
    EXPECT_TRUE(player_run_ended(nullptr));
    present_to(1);
    player_play_backwards(true, 0);
    EXPECT_TRUE(player_holds_frame()) << "the first frame does not stay";
    player_deliver();
    EXPECT_FALSE(player_hidden());
}

// A walk (a dragged timeline) shows every frame on its way: back, a seek to the frame before
// after each one; forward, the frames as they come. It turns when the target moves, and ends on
// its frame paused as before, the music moved there. A seek ends it where it is.
TEST_F(Player, AWalkShowsEveryFrameOnItsWayAndEndsAsItBegan) {
    start(30);
    present_to(50);
    player_toggle_pause(0);
    player_walk_to(46, kNoneHeld);
    EXPECT_TRUE(player_walking());
    EXPECT_FALSE(player_paused());
    EXPECT_FALSE(player_holds_frame()) << "the frame stays";
    EXPECT_TRUE(player_music_paused());
    for (uint32_t frame = 50; frame > 47; --frame) {
        SCOPED_TRACE(frame);
        ASSERT_EQ(player_presents(), frame);
        expect_back_to_the_frame_before(frame, "the music moved on the way");
    }
    // Turned before it arrived: forward, each frame presented in turn.
    player_walk_to(49, kNoneHeld);
    for (uint32_t frame = 47; frame < 49; ++frame) {
        EXPECT_TRUE(player_walking()) << frame;
        player_deliver();
        EXPECT_FALSE(player_hidden()) << frame;
        EXPECT_EQ(player_present(), PresentKind::shown);
    }
    EXPECT_FALSE(player_walking());
    EXPECT_TRUE(player_paused()) << "the pause before it is back";
    EXPECT_TRUE(player_holds_frame()) << "the frame it ends on does not stay";
    double seconds = 0;
    EXPECT_TRUE(player_take_music_position(&seconds));
    EXPECT_DOUBLE_EQ(seconds, 48.0 / 30);

    // Asked for during a seek, it sets out from the seek's frame; a seek stops it where it is.
    player_seek(20, kNoneHeld);
    player_walk_to(10, kNoneHeld);
    EXPECT_TRUE(player_run_ended(nullptr));
    while (player_presents() < 20) player_present();
    EXPECT_FALSE(player_hidden());
    EXPECT_TRUE(player_walking());
    player_deliver();
    EXPECT_TRUE(player_hidden()) << "it went not back from the seek's frame";
    player_seek(30, kNoneHeld);
    EXPECT_FALSE(player_walking());
    EXPECT_TRUE(player_paused());
}

TEST_F(Player, FramesFollowTheTimetable) {
    start(60);
    const int64_t t0 = 5000000;
    present_to(1);
    EXPECT_EQ(player_pace(t0, 16667).due_us, t0);  // the first frame sets the timetable
    present_to(2);
    EXPECT_EQ(player_pace(t0 + 3000, 16667).due_us, t0 + 16666);
    present_to(3);
    EXPECT_EQ(player_pace(t0 + 40000, 16667).due_us, t0 + 33333) << "a late frame is not moved";
    present_to(4);
    const int64_t stalled = t0 + 2000000;
    EXPECT_EQ(player_pace(stalled, 16667).due_us, stalled) << "a stall starts afresh";
    present_to(5);
    EXPECT_EQ(player_pace(stalled + 1000, 16667).due_us, stalled + 16666);

    player_toggle_pause(stalled + 5000);
    const int64_t resumed = stalled + 9000000;
    player_toggle_pause(resumed);  // the next frame comes a frame's time after going on
    present_to(6);
    EXPECT_EQ(player_pace(resumed, 16667).due_us, resumed + 16666);

    player_pace_step(1, resumed);
    EXPECT_EQ(player_fps(), 120u);
    EXPECT_STREQ(player_current_message(resumed), "pace 120 frames a second");
    present_to(7);
    const PaceStep seventh = player_pace(resumed, 16667);
    EXPECT_EQ(seventh.due_us, resumed + 8333);
    present_to(8);
    const PaceStep eighth = player_pace(resumed + 8333, 16667);
    EXPECT_EQ(eighth.due_us, resumed + 16666);
    EXPECT_NE(seventh.draw, eighth.draw) << "one frame of two is drawn at twice the display's rate";
}

TEST_F(Player, PaceDisplayStepsFromTheDisplaysRate) {
    player_set_display_rate(144);
    start(kPaceDisplay);
    present_to(145);
    EXPECT_TRUE(player_pace(77, 6944).draw);
    EXPECT_EQ(player_pace(77, 6944).due_us, 77);
    player_step(1, kNoneHeld);
    player_step(1, kNoneHeld);
    present_to(146);
    double seconds = 0;
    EXPECT_TRUE(player_take_music_position(&seconds));
    EXPECT_DOUBLE_EQ(seconds, 145.0 / 144);
    player_pace_step(1, 0);
    EXPECT_EQ(player_fps(), 240u);
    start(kPaceDisplay);
    player_pace_step(-1, 0);
    EXPECT_EQ(player_fps(), 120u);
    player_set_display_rate(0);
}

TEST_F(Player, AScriptReplacesTheKeyboardAndIsReceivedAsItsFramesCome) {
    const std::vector<KeyEvent> script = {{0, {0x2F}, 1}, {5, {0xAF}, 1}, {9, {0x32}, 1}};
    start(60, false, &script);
    EXPECT_TRUE(player_replaying_script());
    EXPECT_EQ(record_lines(), (Lines{"0 press v"}));
    present_to(5);
    player_key(key("KeyN"), true, false);  // the keyboard's show keys are ignored
    EXPECT_EQ(record_lines(), (Lines{"0 press v", "5 release v"}));
    EXPECT_EQ(host_key_script().count, 3u) << "the show is handed the whole script";

    // A seek keeps the script whole.
    present_to(12);
    player_seek(3, kNoneHeld);
    EXPECT_TRUE(player_run_ended(nullptr));
    EXPECT_EQ(present_to(3), PresentKind::arrived);
    EXPECT_EQ(record_lines(), (Lines{"0 press v"}));
    present_to(9);
    EXPECT_EQ(record_lines().size(), 3u);

    char* text = nullptr;
    std::size_t size = 0;
    std::FILE* f = open_memstream(&text, &size);
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(player_write_record(f, "a test"));
    std::fclose(f);
    EXPECT_EQ(std::string(text, size), "# a test\n0 press v\n5 release v\n9 press m\n");
    std::free(text);

    player_viewer_closed();  // Escape reaches the show, but is not the script's
    EXPECT_EQ(record_lines().size(), 3u);

    const std::vector<KeyEvent> empty;
    start(60, false, &empty);  // an empty script holds the keyboard back as well
    present_to(2);
    player_key(key("KeyN"), true, false);
    EXPECT_EQ(player_record_count(), 0u);
}

TEST_F(Player, ClosingTheWindowIsEscapeAndTheEndOfSeeking) {
    start();
    present_to(7);
    player_toggle_pause(0);
    player_viewer_closed();
    EXPECT_EQ(record_lines(), (Lines{"7 press esc"}));
    EXPECT_FALSE(player_paused()) << "a closed window does not wait";
    player_seek(3, kNoneHeld);
    EXPECT_FALSE(player_hidden());
    player_key(key("KeyM"), true, false);
    EXPECT_EQ(record_lines().size(), 1u);
    EXPECT_FALSE(player_run_ended(nullptr));
}

TEST_F(Player, OverlayTellsTheFrameTheCountersTheEffectsTheDepthAndThePace) {
    start(30);
    present_to(642);
    frame_counter = 600;
    measured_frames = 441;
    landscape_on = 1;
    radial_blur_on = 1;
    video_mode.mode_info.bits_per_pixel = 32;
    char text[256];
    player_overlay_text(text, sizeof text);
    EXPECT_STREQ(
        text, "frame 642  pass 441  counter 600\nlandscape, radial blur\n32 bits  30 fps  running");
    effect_flags = EffectFlags{};
    video_mode.mode_info.bits_per_pixel = 16;
    player_toggle_pause(0);
    player_toggle_taps();
    player_overlay_text(text, sizeof text);
    EXPECT_STREQ(text,
                 "frame 642  pass 441  counter 600\nno effects\n16 bits  30 fps  paused  taps");
    // Over, even when paused on its last frame.
    quit_requested = 1;
    player_overlay_text(text, sizeof text);
    EXPECT_STREQ(text,
                 "frame 642  pass 441  counter 600\nno effects\n16 bits  30 fps  ended  taps");
    char small[12];
    EXPECT_EQ(player_overlay_text(small, sizeof small), 11u);
    EXPECT_STREQ(small, "frame 642  ");
}

TEST_F(Player, MessagesLastTwoSecondsFromWhenTheyAreFirstShown) {
    start();
    player_message("hello");
    EXPECT_STREQ(player_current_message(50000000), "hello");
    EXPECT_STREQ(player_current_message(51999999), "hello");
    EXPECT_EQ(player_current_message(52000000), nullptr);
    EXPECT_EQ(player_current_message(50000000), nullptr);
}

}  // namespace
