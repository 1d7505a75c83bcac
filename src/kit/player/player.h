// The player that the interactive hosts share (the window; the page): pace, pause and step,
// seeking by going on unseen from the nearest checkpoint of the show's state, backwards play, the
// record of the keys the show received, --taps, and the texts of the overlay, the help and the
// short messages, and the flows of the present, the wait and the key poll. It is plain state and
// arithmetic over the show's own records: the host defines its own part as the functions of
// kit/host/host.h's interactive section (events, drawing, waiting, sound, console), and the player
// runs every rule of the protocol over them. The show stays one straight program; a seek leaves
// the run at its next present and goes on from the latest checkpoint before the frame asked for
// (kit/player/checkpoints.h), unseen up to it; with none, from start-up.
//
// Frames are counted as three-capture counts them: "frame F" is the picture after F presents,
// and a key event at frame F reaches the show after the F-th present. Every key the show receives
// comes from the player's record (through host_key_script and key_delivery_frame), so the record
// is exactly what the show received, and three-capture --keys on it gives the frames the viewer
// saw. Times are microseconds on any steady clock the host likes.
//
// How a host drives it: it links the player, which defines the host's vbe_frame_presented,
// clock_wait_ms, keyboard_source_poll and host_key_script, and defines the interactive section of
// kit/host/host.h (its clock, drawing, waiting for its events, sound and console).
//  - main: player_start(settings); then player_run_show(rewind) where it called demo_main.
//  - Pace, pause, steps, the frame a seek lands on and the keys due are the player's. When a seek
//    has begun, the present does not return but leaves the run, so nothing with a destructor may
//    be alive around it.
//  - events: a key with its modifiers goes to player_host_key() first (the host keys, one table
//    for every host); the player's actions run there, the host's own (fullscreen, screenshot)
//    come back. The release of a key whose press was a host key goes to player_host_key_up()
//    (a held row, as backwards play, lasts until then). Every other key goes to player_key()
//    (recorded and delivered, never sent directly); focus lost to player_release_held() and
//    player_host_keys_up(); the window closed to player_viewer_closed(). After any of them,
//    player_follow(): the console and the music follow the player.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "kit/host/host.h"
#include "kit/keys/key_script.h"
#include "kit/keys/pc_keys.h"
#include "kit/player/host_keys.h"

// ---- The host's flows ----

// (vbe_frame_presented, the player's: counts the present, shows the frame at the pace unless a
// seek hides it or a later frame replaces it in the same refresh, holds it while paused, and hands
// the show the keys due. clock_wait_ms: handles events meanwhile; the time stands still while
// paused; a seek or a closed window ends the wait at once. keyboard_source_poll: a moment of
// events, then the keys due. host_key_script: the events the show receives, the record.)

// Makes the console and the music follow the player after anything may have changed it: the
// console muted while a seek is under way, the music paused and moved with the show.
void player_follow();
// Draws the last frame presented if a later one was to replace it in the same refresh (a host
// calls it where the show stops presenting, as at its end).
void player_show_behind();

// ---- Pace ----

// A pace of one frame a display refresh (--fps display), with no timer of the player's own.
inline constexpr uint32_t kPaceDisplay = 0;
// The paces Ctrl+F11 and Ctrl+F12 step through, in frames a second.
inline constexpr uint32_t kPaceLadder[] = {5, 10, 20, 30, 60, 120, 240};
// A frame this late starts the timetable afresh, so that no burst of frames makes up for a stall.
inline constexpr int64_t kPaceLateLimitUs = 250000;

// Microseconds from the timetable's origin to the present of `index` (0 for the first present).
int64_t pace_offset_us(uint64_t index, uint32_t fps);
// The next rung of kPaceLadder above (direction > 0) or below `fps`; `fps` itself at the end.
uint32_t pace_ladder_next(uint32_t fps, int32_t direction);
// Whether the present of `index` is drawn: above the display's rate only the last frame due in
// each refresh (refreshes counted from the timetable's origin) is; up to it (give or take a
// sixteenth) every frame, as with refresh_us 0.
bool pace_draws(uint64_t index, uint32_t fps, int64_t refresh_us);

// ---- Running the show ----

struct PlayerSettings {
    uint32_t fps;            // frames a second, 1..1000, or kPaceDisplay
    bool replay;             // the show's keys come from `script`, not from the keyboard
    const KeyEvent* script;  // sorted by frame; the player keeps its own copy
    uint32_t script_count;
    bool taps;  // --taps
};

// Starts afresh with these settings: no frame presented, the record holding the script (or
// nothing), running, overlay and help hidden. Also makes the music kit keep its device and its
// decoded module across the runs of a seek. False when the script does not fit in memory.
bool player_start(const PlayerSettings& settings);
// Gives back the record's memory (the end of the program; the tests).
void player_stop();

// Runs the show, and again after every seek (player_run_ended between two runs): a seek leaves
// the run under way at its next present (or where the run ends, if it ends first) and goes on
// through demo_resume from the checkpoint it restored, or from start-up (demo_start_up, then
// demo_resume from its end, which is demo_main). Returns the exit status of the last run.
int player_run_show(void (*rewind_host)());
// After a run has returned: true when a seek wound it down, once everything is back for the next
// run: the latest checkpoint before the frame sought restored (the key source put at its
// present), or, with none or after a run that came to its end, everything as a fresh process has
// it (show_reset(), key_delivery_rewind()); then the host's own `rewind_host`, which may be null.
// False when the show has ended. A host whose show has ended calls it again after a seek (the
// page), and runs the show again when it says true.
bool player_run_ended(void (*rewind_host)());

enum class PresentKind : uint8_t {
    hidden,   // not to be shown: the run is winding down or replaying towards a seek's frame
    arrived,  // the frame a seek asked for: shown, and from here on the run is seen again
    shown,    // an ordinary frame
};

// Counts a present and says what it is (vbe_frame_presented's first step). Within
// player_run_show it takes a checkpoint where one is due, and once a seek has begun it does not
// return but leaves the run; outside it, while winding down, it holds Escape down for the show.
// While replaying it delivers the keys due; for a shown frame it records the releases of taps the
// show has read.
PresentKind player_present();
// Frames presented in this run.
uint32_t player_presents();
// Whether the last present was the frame a seek asked for (PresentKind::arrived).
bool player_arrived();
// Hands the show the keys due after the presents so far (those recorded since the last call
// too). Nothing while hidden.
void player_deliver();

// When to show the frame just presented, and whether to draw it. Backwards, every frame is drawn,
// one a frame's time after the other.
struct PaceStep {
    bool draw;       // false: a later frame is shown in the same refresh
    int64_t due_us;  // not before this time (now for a frame that is late)
};
// For the frame just presented, at `now_us`, on a display refreshing every `refresh_us`. At pace
// kPaceDisplay every frame is drawn at once (the host waits for the refresh).
PaceStep player_pace(int64_t now_us, int64_t refresh_us);
// The pace in frames a second, or kPaceDisplay.
uint32_t player_fps();
// The display's refresh rate, for kPaceDisplay's music time and its first step on the ladder.
void player_set_display_rate(uint32_t hz);
// One rung slower (direction < 0) or faster; from kPaceDisplay the display's rate is the start.
// Shows the new pace as a message.
void player_pace_step(int32_t direction, int64_t now_us);

// ---- Pause, step, seek ----

void player_toggle_pause(int64_t now_us);
bool player_paused();
// True while paused with no step to show: the frame on screen stays.
bool player_holds_frame();
// Steps `frames` frames (+1 forward, -1 back, several at once when keys pile up). The show is
// paused first; going back seeks, from the frame the forward steps still to show land on.
// `physical` (indexed by key code) says which show keys the viewer holds now; see player_seek.
void player_step(int32_t frames, const uint8_t physical[256]);
// Back to the first frame (a seek to frame 1); paused or running as before.
void player_restart(const uint8_t physical[256]);
// Seeks to frame `target` (at least 1): the record is cut there (events at frames >= target are
// dropped), the keys the show then holds that the viewer does not (`physical`, by key code) get a
// release at `target`, and the run winds down to be run again, unseen, up to that frame. A second
// seek before the run is back moves the target. A target past the show's end ends it unseen.
void player_seek(uint32_t target, const uint8_t physical[256]);
// True while the run is winding down or replaying: nothing is shown, nothing waits and nothing
// is printed.
bool player_hidden();
// Plays the show backwards (on) at the current pace, every frame shown, the music standing still,
// and holds the first frame when it gets there;
// off goes forward again from the frame on screen (paused again if it was), the music moved to
// its time. Each frame back is a seek, made when the frame before has been delivered
// (player_deliver), so a host needs nothing more.
void player_play_backwards(bool on, int64_t now_us);
bool player_playing_backwards();
// Walks to frame `target` (at least 1), as a dragged timeline asks: a frame each display refresh,
// every frame passed shown (going back, each one a seek, as backwards play makes them), the music
// standing still; there, paused again if it was and the music moved to the frame. A walk under
// way turns to the new target; one asked for during a seek sets out from the seek's frame. During
// backwards play it is player_seek. A seek, a step, the pause key or backwards play ends the walk
// where it is.
void player_walk_to(uint32_t target, const uint8_t physical[256]);
bool player_walking();

// ---- Keys ----

// A key pressed with `modifiers` (kHostCtrl, ...; `meta`: the system's key held too): when it is
// a host key (host_keys.h), runs the player's part of it (unless it is a repeat of a row that does
// not repeat) and returns its row; the host runs its own actions (the screenshot, fullscreen).
// Null for every other key: it is the show's. `physical` as for player_step.
const HostKey* player_host_key(const PcKey& key, uint8_t modifiers, bool meta, bool repeat,
                               int64_t now_us, const uint8_t physical[256]);
// Runs the player's part of `action` (pause, steps, pace, taps, texts, the start of backwards
// play); false for the host's own.
bool player_host_action(HostAction action, int64_t now_us, const uint8_t physical[256]);
// The release of a key whose press found `row`: a held row's action ends (backwards play).
void player_host_key_up(const HostKey& row, int64_t now_us);
// Every held row's action ends, as if its key were let go (the keyboard's focus went elsewhere).
void player_host_keys_up(int64_t now_us);

// A show key's press (or typematic repeat) or release on the keyboard. Recorded at the frame on
// screen and delivered with player_deliver, unless it changes nothing (a repeat or a release of
// a key the show already has so) or the show never reads it (the modifier keys Ctrl, Alt, Shift
// and the system's keys): ignored while a script plays. A press is a tap, released by the player
// after the show has next read its keys (its next pass, however many frames that pass presents),
// with --taps (and then repeats are dropped) and when it is let go while paused before the show
// has read it.
void player_key(const PcKey& key, bool pressed, bool repeat);
// The releases of every key the show holds (the keyboard's focus went elsewhere).
void player_release_held();
// The viewer closed the window: Escape for the show (recorded, unless a script plays), and no
// more seeks.
void player_viewer_closed();
void player_toggle_taps();
bool player_taps();
// Whether the show's keys come from a script.
bool player_replaying_script();

// The record so far: the events the show has received, and those recorded for this frame.
const KeyEvent* player_record();
uint32_t player_record_count();
// Changes at every change of the record, for a host that writes it out now and then.
uint32_t player_record_revision();
// The record as a key script, after a comment line `header`. False when writing failed.
bool player_write_record(std::FILE* file, const char* header);

// ---- Music ----

// Whether the music is to stand still now (paused, or a seek is under way).
bool player_music_paused();
// True once after a step, a seek or a restart has shown its frame: the music is to be moved to
// `seconds`, the frame's time at the current pace (from the first present).
bool player_take_music_position(double* seconds);

// ---- Texts ----

void player_toggle_overlay();
bool player_overlay_on();
// The overlay's lines, '\n' between them: frame number, the show's pass and frame counters, the
// active effects, the depth, the pace and whether the show runs. Returns the length.
std::size_t player_overlay_text(char* out, std::size_t size);
void player_toggle_help();
bool player_help_on();
// The host keys, a line each.
const char* player_help_text();
// Shows `text` for a moment: 2 seconds from when the host first asks for it.
void player_message(const char* text);
// The message on show at `now_us`, or null.
const char* player_current_message(int64_t now_us);
