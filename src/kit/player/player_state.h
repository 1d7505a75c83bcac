// The player's own state and the steps its files share (kit/player/player_*.cpp, a file a
// concern: the record and taps, the pace, the runs and seeks, the texts, the host's flows). Not
// for hosts: they use player.h.
#pragma once
#include <cstddef>
#include <cstdint>

#include "driver/demo.h"
#include "kit/keys/key_script.h"

namespace player_internal {

enum class Phase : uint8_t {
    playing,       // frames are shown
    winding_down,  // a seek began: the run ends unseen, Escape held down
    replaying,     // the next run, unseen, up to the seek's target
};

constexpr uint32_t kNoTap = 0xFFFFFFFFu;
// A press's pass count before it is known (recorded while a seek is under way).
constexpr uint32_t kUnread = 0xFFFFFFFFu;
constexpr uint8_t kEscape = 0x01;

struct Record {
    KeyEvent* events;  // sorted by frame; malloc'd
    uint32_t count;
    uint32_t capacity;
    uint32_t revision;
};

struct Player {
    bool started;
    Phase phase;
    uint32_t presents;  // in this run
    uint32_t target;    // of the seek under way
    bool ended;         // the window is closed: no more seeks
    bool paused;
    uint32_t steps;  // frames still to show while paused
    bool script;     // the keys come from a script, not the keyboard
    bool taps;
    uint32_t fps;
    uint32_t display_hz;
    int64_t origin_us;  // when the present of index 0 is due
    bool anchored;
    Record record;
    uint8_t held[256];          // the keys the show holds once every recorded event has reached it
    uint32_t tap_from[256];     // frame of a tap whose release is the player's, still to come
    uint32_t press_frame[256];  // of each key's last recorded press
    // The show's pass count when that press reached it: the show has read it once a pass has
    // begun since (each pass reads its keys before it presents anything).
    uint32_t press_pass[256];
    bool behind;   // the frame presented last is not on screen: a later one was to replace it
    bool arrived;  // the frame presented last is the one a seek asked for
    bool music_moved;
    bool overlay;
    bool help;
    char message[160];
    int64_t message_until_us;  // -1: from when it is first on show
    // The run under way (inside player_run_show's call of the show).
    bool in_run;
    void (*rewind_host)();
    // How the next run starts: afresh, or from a checkpoint (where the show takes up).
    bool resume;
    ResumeAt resume_at;
    int32_t resume_step;
    // The last run came to its end (Escape, or the end of the show): its shutdown is done and the
    // host has stopped the music, so the next run starts afresh, start-up and music included.
    bool run_finished;
    // The fly-out's first present in this run, once the counter has passed 1000.
    bool closing;
    uint32_t closing_first;
    // Playing backwards: a frame back at every pace tick; the pause to go back to after it.
    bool backwards;
    bool backwards_was_paused;
    bool backwards_anchored;
    int64_t backwards_next_us;
    // A walk to a frame (the timeline dragged): a frame a refresh towards it, each one shown,
    // then the pause as it was. 0: none.
    uint32_t walk_to;
    bool walk_was_paused;
};

extern Player player;

// What the console and the music were last told.
struct Followed {
    bool console_hidden;
    bool music_paused;
};
extern Followed followed;

// ---- The record and taps (player_record.cpp) ----

// The show's passes so far: it counts each as it begins, before it reads its keys.
uint32_t passes();
// The record back to the held keys of its events.
void recount_held();
// Room for `count` events. False when they do not fit.
bool reserve(uint32_t count);
// The record as the seek's target leaves it (see player_seek).
void cut_record(uint32_t target, const uint8_t physical[256]);
// The releases of the taps the show has read, after the present just counted.
void release_read_taps();

// ---- The pace (player_pace.cpp) ----

// The timetable puts the present of `index` at `at_us`.
void anchor(uint64_t index, int64_t at_us);
// The pace in frames a second, the display's rate for kPaceDisplay.
uint32_t effective_fps();

// ---- Runs and seeks (player_seek.cpp) ----

// The run winds down, to go on unseen up to `target` (see player_seek).
void seek_to(uint32_t target, const uint8_t physical[256]);
// The walk under way stops where it is, paused again if it was; the music follows the frame.
void end_walk();

}  // namespace player_internal
