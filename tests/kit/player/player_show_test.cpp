// The player over the whole show in this process, on its test host (player_host.h): seeks that go
// on from the show's checkpoints, steps, backwards play, keys pressed after going back. Every
// frame shown must be the frame a straight run of the key record gives there; a run that went on
// from a checkpoint must be the straight run in every record, in what the records point to, on
// the console and in Error.log.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "driver/demo.h"
#include "graphics/video.h"
#include "kit/display/frame_hash.h"
#include "kit/player/checkpoints.h"
#include "kit/player/player_host.h"
#include "support/show_record.h"
#include "support/temp_dir.h"

namespace {

constexpr std::size_t kFrameBytes = 320 * 240 * 3;
const uint8_t kNoneHeld[256] = {};

// A folder of its own with the generated DATA, for one test.
struct ShowFolder {
    TempDir dir;
    ShowFolder() {
        // A link where the system makes one (Windows may refuse it): else a copy.
        std::error_code linked;
        std::filesystem::create_directory_symlink(THREE_DATA_DIR, "DATA", linked);
        if (linked)
            std::filesystem::copy(THREE_DATA_DIR, "DATA", std::filesystem::copy_options::recursive);
    }
};

std::vector<KeyEvent> parse(const std::string& text) {
    std::vector<KeyEvent> events(text.size() / 2 + 1);
    uint32_t count = 0;
    char error[160];
    EXPECT_TRUE(parse_key_script(text.data(), text.size(), events.data(),
                                 static_cast<uint32_t>(events.size()), &count, error, sizeof error))
        << error;
    events.resize(count);
    return events;
}

void start_player(const std::vector<KeyEvent>* script, uint32_t fps = 60) {
    PlayerSettings settings{};
    settings.fps = fps;
    if (script != nullptr) {
        settings.replay = true;
        settings.script = script->data();
        settings.script_count = static_cast<uint32_t>(script->size());
    }
    ASSERT_TRUE(player_start(settings));
}

// The frame as the display has it, with its depth.
uint64_t hash_of(const MemoryFramebuffer& framebuffer) {
    const ModeInfo& mode = framebuffer.mode;
    if (framebuffer.pixels == nullptr) return mode.bits_per_pixel;
    return buffer_hash(framebuffer.pixels, memory_framebuffer_row_bytes(mode) * mode.y_resolution) ^
           mode.bits_per_pixel;
}

// The frame as 320 x 240 RGB24, for a present record.
const uint8_t* rgb_of(const MemoryFramebuffer& framebuffer) {
    static uint8_t rgb[kFrameBytes];
    if (framebuffer.mode.x_resolution != 320 || framebuffer.mode.y_resolution != 240)
        return nullptr;
    memory_framebuffer_rgb(framebuffer, rgb);
    return rgb;
}

// ---- A straight run of a record: the hash of every frame, cached by record ----

struct Straight {
    std::vector<KeyEvent> record;
    std::vector<uint64_t> hashes;  // [frame - 1]
};

std::vector<uint64_t>* straight_hashes = nullptr;
uint32_t straight_last = 0;

// The hashes of a straight run of `record` up to frame `last` at least.
std::vector<uint64_t> run_straight(const std::vector<KeyEvent>& record, uint32_t last) {
    std::vector<uint64_t> hashes;
    straight_hashes = &hashes;
    straight_last = last;
    player_host_hooks = {[](PresentKind, const MemoryFramebuffer& framebuffer) {
                             straight_hashes->push_back(hash_of(framebuffer));
                             // Escape: the show ends soon after, the frames after it unused.
                             if (player_presents() == straight_last) player_viewer_closed();
                         },
                         nullptr};
    start_player(&record);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    player_host_run();
    testing::internal::GetCapturedStderr();
    testing::internal::GetCapturedStdout();
    player_stop();
    player_host_hooks = {nullptr, nullptr};
    straight_hashes = nullptr;
    return hashes;
}

bool same_event(const KeyEvent& a, const KeyEvent& b) {
    return a.frame == b.frame && a.byte_count == b.byte_count &&
           std::memcmp(a.bytes, b.bytes, a.byte_count) == 0;
}

// The events of a record that can reach the show before frame `frame` is presented.
std::size_t prefix_before(const std::vector<KeyEvent>& record, uint32_t frame) {
    std::size_t n = 0;
    while (n < record.size() && record[n].frame < frame) ++n;
    return n;
}

// ---- A viewer at random ----

struct ShownFrame {
    uint32_t frame;
    uint64_t hash;
    uint32_t version;  // of the record, when it was shown
};

struct Viewer {
    std::mt19937 random{1};
    bool live = true;  // pressing show keys (else a script plays)
    std::vector<ShownFrame> shown;
    std::vector<std::vector<KeyEvent>> versions;  // the record whenever it changed
    uint32_t revision = 0xFFFFFFFFu;
    uint32_t actions_left = 0;
    uint32_t backwards_left = 0;
    uint32_t furthest = 1;
    uint32_t seeks = 0, steps = 0, backwards_runs = 0, arrivals = 0;
};
Viewer* viewer = nullptr;

const char* const kShowKeys[] = {"KeyM", "KeyN", "KeyS", "KeyP", "KeyV", "KeyR", "KeyC", "Digit1"};

uint32_t below(uint32_t n) {
    return static_cast<uint32_t>(viewer->random() % n);
}

void note_record() {
    if (player_record_revision() == viewer->revision) return;
    viewer->revision = player_record_revision();
    // The whole record: a script's later events are in it before they are received.
    const KeyScript record = host_key_script();
    viewer->versions.emplace_back(record.events, record.events + record.count);
}

void seek_somewhere() {
    ++viewer->seeks;
    const uint32_t target = 1 + below(viewer->furthest);
    player_seek(target, kNoneHeld);
}

// One thing the viewer does while a frame is on screen (or during the closing pause).
void act(bool pausing) {
    Viewer& v = *viewer;
    const int64_t now_us = player_host_now_us();
    if (player_playing_backwards()) {
        if (v.backwards_left > 0 && --v.backwards_left > 0 && !pausing) return;
        player_play_backwards(false, now_us);
        if (!pausing) return;
    }
    if (v.actions_left == 0) return;
    // Most frames go by untouched, but during the closing pause something always happens.
    if (!pausing && below(6) != 0) return;
    --v.actions_left;
    const uint32_t what = below(20);
    if (v.live && what < 6) {
        const PcKey* key = pc_key_by_code(kShowKeys[below(std::size(kShowKeys))]);
        player_key(*key, below(3) != 0, false);
        if (pausing) seek_somewhere();
    } else if (v.live && what == 6) {
        if (below(8) == 0) player_key(*pc_key_by_code("Escape"), true, false);
        player_toggle_taps();
        if (pausing) seek_somewhere();
    } else if (what < 11) {
        seek_somewhere();
    } else if (what < 14) {
        ++v.steps;
        player_step(-static_cast<int32_t>(1 + below(3)), kNoneHeld);
    } else if (what < 16) {
        ++v.steps;
        player_step(1, kNoneHeld);
        if (pausing) seek_somewhere();
    } else if (what < 18) {
        ++v.backwards_runs;
        v.backwards_left = 1 + below(40);
        player_play_backwards(true, now_us);
    } else {
        player_toggle_pause(now_us);
        if (pausing) seek_somewhere();
    }
}

void viewer_shown(PresentKind kind, const MemoryFramebuffer& framebuffer) {
    Viewer& v = *viewer;
    if (kind == PresentKind::arrived) ++v.arrivals;
    note_record();
    const uint32_t frame = player_presents();
    v.shown.push_back({frame, hash_of(framebuffer), static_cast<uint32_t>(v.versions.size() - 1)});
    v.furthest = std::max(v.furthest, frame);
    act(false);
}

// A paused show stays on its frame until the viewer steps or goes on; during the closing pause
// something always happens.
void viewer_waiting() {
    if (player_holds_frame() && viewer->actions_left == 0) {
        player_toggle_pause(player_host_now_us());
        return;
    }
    act(true);
}

// Every frame the viewer saw against a straight run of the record that was in force then. A frame
// F depends only on the events before it, so one straight run serves every frame whose record
// agrees with it before F.
void check_shown(const Viewer& v) {
    std::vector<Straight> runs;
    std::vector<std::size_t> order(v.shown.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return v.shown[a].frame > v.shown[b].frame; });
    uint32_t wrong = 0;
    for (const std::size_t i : order) {
        const ShownFrame& s = v.shown[i];
        const std::vector<KeyEvent>& record = v.versions[s.version];
        const std::size_t n = prefix_before(record, s.frame);
        const Straight* match = nullptr;
        for (const Straight& run : runs) {
            if (prefix_before(run.record, s.frame) != n) continue;
            if (std::equal(record.begin(), record.begin() + static_cast<std::ptrdiff_t>(n),
                           run.record.begin(), same_event)) {
                match = &run;
                break;
            }
        }
        if (match == nullptr) {
            std::vector<KeyEvent> prefix(record.begin(),
                                         record.begin() + static_cast<std::ptrdiff_t>(n));
            runs.push_back({prefix, run_straight(prefix, s.frame)});
            match = &runs.back();
        }
        if (s.frame > match->hashes.size() || match->hashes[s.frame - 1] != s.hash) {
            if (++wrong <= 5) ADD_FAILURE() << "frame " << s.frame << " differs";
        }
    }
    EXPECT_EQ(wrong, 0u);
}

TEST(PlayerOverTheShow, EveryFrameShownIsTheStraightRunsAfterRandomSeeksStepsAndBackwardsRuns) {
    ShowFolder folder;
    struct Case {
        uint32_t seed;
        bool live;  // show keys pressed as it goes; else a script plays
        uint32_t actions;
    };
    const Case cases[] = {{11, true, 120}, {12, true, 120}, {14, false, 600}, {15, false, 600}};
    uint32_t seeks = 0, steps = 0, backwards_runs = 0, arrivals = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seed);
        Viewer v;
        v.random.seed(c.seed);
        v.live = c.live;
        v.actions_left = c.actions;
        std::vector<KeyEvent> script;
        if (!c.live) {
            // A key history of its own: toggles, the depth, a picture, the feedback trail.
            script = parse(
                "3 press v\n9 release v\n60 press c\n61 release c\n150 press m\n155 release m\n"
                "420 press 1\n470 release 1\n640 press c\n641 release c\n700 press s\n"
                "1000 press r\n1001 release r\n");
        }
        viewer = &v;
        player_host_hooks = {viewer_shown, viewer_waiting};
        start_player(c.live ? nullptr : &script);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        player_host_run();
        testing::internal::GetCapturedStderr();
        testing::internal::GetCapturedStdout();
        if (player_playing_backwards()) player_play_backwards(false, 0);
        EXPECT_LE(checkpoints_bytes(), kCheckpointBudget);
        player_stop();
        player_host_hooks = {nullptr, nullptr};
        viewer = nullptr;
        check_shown(v);
        seeks += v.seeks;
        steps += v.steps;
        backwards_runs += v.backwards_runs;
        arrivals += v.arrivals;
    }
    // What the viewers did, so that a change that stops them from doing it shows.
    RecordProperty("seeks", static_cast<int>(seeks));
    RecordProperty("steps", static_cast<int>(steps));
    RecordProperty("backwards_runs", static_cast<int>(backwards_runs));
    RecordProperty("frames_sought", static_cast<int>(arrivals));
    EXPECT_GT(seeks, 300u);
    EXPECT_GT(backwards_runs, 50u);
    EXPECT_GT(arrivals, 2000u) << "every frame back is a seek";
}

// ---- A run that goes on from a checkpoint, record for record ----

struct Session {
    std::vector<PresentRecord> presents;  // from the frame sought on
    uint32_t leave_at = 0;                // the frame at which the viewer goes back
    uint32_t back_to = 0;
    bool in_pause = false;  // go back during the closing pause instead
    bool done = false;
    bool recording = true;
};
Session* session = nullptr;

void record_present(const MemoryFramebuffer& framebuffer) {
    const uint8_t* rgb = rgb_of(framebuffer);
    session->presents.push_back(current_present_record(rgb, rgb != nullptr ? 320 : 0, 240));
}

void session_shown(PresentKind kind, const MemoryFramebuffer& framebuffer) {
    Session& s = *session;
    if (kind == PresentKind::arrived) s.recording = true;
    if (s.recording) record_present(framebuffer);
    if (!s.done && !s.in_pause && player_presents() == s.leave_at) {
        s.done = true;
        s.recording = false;
        s.presents.resize(s.presents.size() - (s.leave_at - s.back_to + 1));
        player_seek(s.back_to, kNoneHeld);
    }
}

void session_pause() {
    Session& s = *session;
    if (s.done || !s.in_pause) return;
    s.done = true;
    s.recording = false;
    s.presents.resize(s.back_to - 1);
    player_seek(s.back_to, kNoneHeld);
}

struct Outcome {
    std::vector<PresentRecord> presents;
    std::string out, err, log;
};

Outcome run_session(const std::vector<KeyEvent>& script, Session s) {
    session = &s;
    player_host_hooks = {session_shown, session_pause};
    start_player(&script);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    player_host_run();
    Outcome o;
    o.err = testing::internal::GetCapturedStderr();
    o.out = testing::internal::GetCapturedStdout();
    player_stop();
    player_host_hooks = {nullptr, nullptr};
    session = nullptr;
    o.presents = std::move(s.presents);
    o.log = read_text_file("Error.log");
    return o;
}

// The frame-rate line tells the time the run took, which no two runs share.
std::string without_rate(const std::string& text) {
    std::string masked;
    for (const char c : text) {
        const bool digit = c >= '0' && c <= '9';
        if (!digit)
            masked += c;
        else if (masked.empty() || masked.back() != '#')
            masked += '#';
    }
    return masked;
}

TEST(PlayerOverTheShow, ARunGoneOnFromACheckpointIsTheStraightRunInEveryRecordAndText) {
    ShowFolder folder;
    // The feedback trail and the zoom's history carry over; the depth changes twice; a picture is
    // held through the fly-in; Escape comes late, after the closing pause has begun.
    const std::vector<KeyEvent> script = parse(
        "2 press m\n5 release m\n150 press v\n152 release v\n230 press c\n231 release c\n"
        "405 press 1\n590 release 1\n700 press c\n701 release c\n900 press n\n902 release n\n");
    const Outcome straight = run_session(script, Session{{}, 0, 0, false, true, true});
    ASSERT_EQ(straight.presents.size(), 1201u);
    struct Case {
        const char* where;
        uint32_t leave_at, back_to;
        bool in_pause;
    };
    const Case cases[] = {
        {"a pass far back", 380, 9, false},
        {"a pass with the feedback trail", 260, 250, false},
        {"at 16 bits a pixel", 300, 240, false},
        {"inside the fly-in, from the pass before", 450, 404, false},
        {"inside the fly-in, from a step", 560, 530, false},
        {"the pass after the fly-in", 640, 601, false},
        {"before the closing", 1100, 1001, false},
        {"inside the closing", 1190, 1150, false},
        {"from the closing pause", 0, 1195, true},
        {"the first frame", 40, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        const Outcome resumed =
            run_session(script, Session{{}, c.leave_at, c.back_to, c.in_pause, false, true});
        ASSERT_EQ(resumed.presents.size(), straight.presents.size());
        for (std::size_t i = 0; i < straight.presents.size(); ++i)
            ASSERT_TRUE(same_present(resumed.presents[i], straight.presents[i]))
                << "frame " << i + 1;
        EXPECT_EQ(resumed.out, straight.out);
        EXPECT_EQ(without_rate(resumed.err), without_rate(straight.err));
        EXPECT_EQ(resumed.log, straight.log);
    }
}

}  // namespace
