#include "kit/player/player.h"

#include <csetjmp>
#include <cstdlib>
#include <cstring>

#include "diagnostics/frame_rate.h"
#include "driver/demo.h"
#include "driver/show.h"
#include "driver/show_reset.h"
#include "graphics/video.h"
#include "kit/keys/key_delivery.h"
#include "kit/music/music_kit.h"
#include "kit/player/checkpoints.h"
#include "kit/player/host_keys.h"

namespace {

enum class Phase : uint8_t {
    playing,       // frames are shown
    winding_down,  // a seek began: the run ends unseen, Escape held down
    replaying,     // the next run, unseen, up to the seek's target
};

constexpr uint32_t kNoTap = 0xFFFFFFFFu;
// A press's pass count before it is known (recorded while a seek is under way).
constexpr uint32_t kUnread = 0xFFFFFFFFu;
constexpr int64_t kMessageUs = 2000000;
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

// A seek leaves the run under way at its next present and comes back here. Only the player's
// own records and the show's are read after the jump; no frame left has anything to undo.
std::jmp_buf leave_run;

Player player = {};

// What the console and the music were last told.
struct Followed {
    bool console_hidden;
    bool music_paused;
};
Followed followed = {};

// The show's passes so far: it counts each as it begins, before it reads its keys.
uint32_t passes() {
    return static_cast<uint32_t>(measured_frames);
}

// The show has read the key's last press since it received it.
bool press_read(uint32_t code) {
    return player.press_pass[code] != kUnread && passes() != player.press_pass[code];
}

// The modifier keys and the system's keys: the show reads none of them (it asks key_down only
// for Escape, 1 and its toggle keys, and never for the Pause test), so no frame depends on them.
bool show_ignores(uint32_t code) {
    switch (code) {
        case 0x1D:  // Left Ctrl
        case 0x9D:  // Right Ctrl
        case 0x2A:  // Left Shift
        case 0x36:  // Right Shift
        case 0x38:  // Left Alt
        case 0xB8:  // Right Alt
        case 0xDB:  // Left system key
        case 0xDC:  // Right system key
            return true;
        default:
            return false;
    }
}

// The frame a key event happens at: the one on screen, or the one a seek under way goes to.
uint32_t frame_now() {
    return player.phase == Phase::playing ? player.presents : player.target;
}

// What the show's keyboard handler does to its table of held keys, byte by byte.
void hold_bytes(uint8_t held[256], const KeyEvent& event) {
    uint32_t offset = 0;
    for (uint8_t i = 0; i < event.byte_count; ++i) {
        const uint8_t byte = event.bytes[i];
        if (byte == 0xE0) {
            offset = 128;
            continue;
        }
        const uint32_t code = (byte & 0x7Fu) + offset;
        held[code] = (byte & 0x80) == 0 ? 1 : 0;
        offset = 0;
    }
}

void recount_held() {
    std::memset(player.held, 0, sizeof player.held);
    for (uint32_t i = 0; i < player.record.count; ++i)
        hold_bytes(player.held, player.record.events[i]);
}

bool reserve(uint32_t count) {
    Record& r = player.record;
    if (count <= r.capacity) return true;
    if (count > kKeyScriptMaxEvents) return false;
    uint32_t capacity = r.capacity > 0 ? r.capacity : 4096;
    while (capacity < count)
        capacity = capacity <= kKeyScriptMaxEvents / 2 ? capacity * 2 : kKeyScriptMaxEvents;
    void* grown = std::realloc(r.events, capacity * sizeof(KeyEvent));
    if (grown == nullptr) return false;
    r.events = static_cast<KeyEvent*>(grown);
    r.capacity = capacity;
    return true;
}

// Adds an event at `frame`, after every event at that frame or before. Only a tap's release
// falls before the last event (during a seek's replay, before the keys pressed meanwhile). False
// when the record is full.
bool record_event(uint32_t frame, const uint8_t* bytes, uint8_t count) {
    Record& r = player.record;
    if (!reserve(r.count + 1)) return false;
    uint32_t at = r.count;
    while (at > 0 && r.events[at - 1].frame > frame) --at;
    std::memmove(r.events + at + 1, r.events + at, (r.count - at) * sizeof(KeyEvent));
    ++r.count;
    KeyEvent& event = r.events[at];
    event = KeyEvent{};
    event.frame = frame;
    std::memcpy(event.bytes, bytes, count);
    event.byte_count = count;
    if (at + 1 == r.count)
        hold_bytes(player.held, event);
    else
        recount_held();
    ++r.revision;
    // Start-up's checkpoint has the events of frame 0 that were there at the handler's
    // installation, not one recorded after it.
    if (frame == 0)
        checkpoints_clear();
    else
        checkpoints_drop_after(frame);
    return true;
}

// The release of the key with that code.
bool record_release(uint32_t frame, uint32_t code) {
    uint8_t bytes[2];
    uint8_t count = 0;
    if (code >= 128) bytes[count++] = 0xE0;
    bytes[count++] = static_cast<uint8_t>((code & 0x7F) | 0x80);
    return record_event(frame, bytes, count);
}

void record_full() {
    player_message("the record is full: keys are ignored");
}

// The record as the seek's target leaves it (see player_seek).
void cut_record(uint32_t target, const uint8_t physical[256]) {
    Record& r = player.record;
    while (r.count > 0 && r.events[r.count - 1].frame >= target) {
        --r.count;
        checkpoints_drop_after(r.events[r.count].frame);
    }
    ++r.revision;
    recount_held();
    // A tap before the target is still to be read: the run sought reads it where this one would.
    for (uint32_t code = 0; code < 256; ++code) {
        if (player.tap_from[code] != kNoTap &&
            (player.tap_from[code] >= target || player.held[code] == 0))
            player.tap_from[code] = kNoTap;
    }
    for (uint32_t code = 0; code < 256; ++code) {
        if (player.held[code] != 0 && physical[code] == 0 && player.tap_from[code] == kNoTap)
            record_release(target, code);
    }
}

// The releases of the taps the show has read, after the present just counted.
void release_read_taps() {
    for (uint32_t code = 0; code < 256; ++code) {
        const uint32_t from = player.tap_from[code];
        if (from == kNoTap || from >= player.presents || !press_read(code)) continue;
        player.tap_from[code] = kNoTap;
        if (player.held[code] != 0) record_release(player.presents, code);
    }
}

// The timetable puts the present of `index` at `at_us`.
void anchor(uint64_t index, int64_t at_us) {
    player.origin_us = at_us - pace_offset_us(index, player.fps);
    player.anchored = true;
}

uint32_t effective_fps() {
    if (player.fps != kPaceDisplay) return player.fps;
    return player.display_hz > 0 ? player.display_hz : 60;
}

// Appends text to the `*used` bytes in out, as far as it fits (out stays terminated).
void append(char* out, std::size_t size, std::size_t* used, const char* text) {
    const std::size_t room = size - 1 - *used;
    std::size_t length = std::strlen(text);
    if (length > room) length = room;
    std::memcpy(out + *used, text, length);
    *used += length;
    out[*used] = '\0';
}

// Where the show is at the present just counted: its own pass, a step of the fly-in or of the
// fly-out (counted here: the counter stands still through it).
void locate_present(ResumeAt* at, int32_t* step) {
    switch (show_stage()) {
        case ShowStage::closing:
            if (!player.closing) {
                player.closing = true;
                player.closing_first = player.presents;
            }
            *at = ResumeAt::after_closing_step;
            *step = static_cast<int32_t>(player.presents - player.closing_first);
            return;
        case ShowStage::fly_in:
            player.closing = false;
            *at = ResumeAt::after_opening_step;
            *step = show_fly_in_step();
            return;
        case ShowStage::pass:
            player.closing = false;
            *at = ResumeAt::after_pass;
            *step = 0;
            return;
    }
}

// Everything back for the next run of a seek: from the latest checkpoint before the frame sought,
// or, with none, as a fresh process has it.
void prepare_next_run(void (*rewind_host)()) {
    const Checkpoint* from = player.run_finished ? nullptr : checkpoints_before(player.target);
    player.run_finished = false;
    if (from != nullptr && show_checkpoint_restore(from->state)) {
        // Start-up has had the events of frame 0 (at the handler's installation).
        key_delivery_resume(from->state.handler, from->presents > 0 ? from->presents : 1);
        player.presents = from->presents;
        player.resume = true;
        player.resume_at = from->at;
        player.resume_step = from->step;
        player.closing = from->at == ResumeAt::after_closing_step;
        player.closing_first = from->presents - static_cast<uint32_t>(from->step);
    } else {
        show_reset();
        key_delivery_rewind();
        player.presents = 0;
        player.resume = false;
        player.closing = false;
    }
    player.behind = false;
    if (rewind_host != nullptr) rewind_host();
    player.phase = Phase::replaying;
}

// The run winds down, to go on unseen up to `target` (see player_seek).
void seek_to(uint32_t target, const uint8_t physical[256]) {
    if (player.ended) return;
    if (target < 1) target = 1;
    player.steps = 0;
    if (!player.script) cut_record(target, physical);
    player.target = target;
    if (player.phase != Phase::winding_down) key_delivery_send(&kEscape, 1);
    player.phase = Phase::winding_down;
}

// The walk under way stops where it is, paused again if it was; the music follows the frame.
void end_walk() {
    if (player.walk_to == 0) return;
    player.walk_to = 0;
    player.paused = player.walk_was_paused;
    player.anchored = false;
    player.music_moved = true;
}

}  // namespace

int64_t pace_offset_us(uint64_t index, uint32_t fps) {
    if (fps == 0) return 0;
    return static_cast<int64_t>(index / fps * 1000000 + index % fps * 1000000 / fps);
}

uint32_t pace_ladder_next(uint32_t fps, int32_t direction) {
    uint32_t next = fps;
    for (const uint32_t rung : kPaceLadder) {
        if (direction > 0 && rung > fps) return rung;
        if (direction < 0 && rung < fps) next = rung;
    }
    return next;
}

bool pace_draws(uint64_t index, uint32_t fps, int64_t refresh_us) {
    if (refresh_us <= 0 || fps == 0) return true;
    // Up to about the display's rate every frame is drawn (the refreshes hold each as long as it
    // lasts), so that a rounding or a display a little slower than its pace drops none.
    if (int64_t{1000000} * 16 >= refresh_us * fps * 15) return true;
    // The last frame due in its refresh: the next one falls due in a later refresh.
    return pace_offset_us(index + 1, fps) / refresh_us != pace_offset_us(index, fps) / refresh_us;
}

bool player_start(const PlayerSettings& settings) {
    player_stop();
    player.fps = settings.fps;
    player.taps = settings.taps;
    player.script = settings.replay;
    for (uint32_t& from : player.tap_from) from = kNoTap;
    for (uint32_t& pass : player.press_pass) pass = kUnread;
    if (settings.script_count > 0) {
        if (!reserve(settings.script_count)) return false;
        std::memcpy(player.record.events, settings.script,
                    settings.script_count * sizeof(KeyEvent));
        player.record.count = settings.script_count;
        recount_held();
    }
    music_kit_keep_across_runs(true);
    // The host's console shows and its music plays until the player says otherwise.
    followed = Followed{};
    player.started = true;
    return true;
}

void player_stop() {
    if (player.started) music_kit_keep_across_runs(false);
    checkpoints_clear();
    std::free(player.record.events);
    const uint32_t display_hz = player.display_hz;
    player = Player{};
    player.display_hz = display_hz;
}

bool player_run_ended(void (*rewind_host)()) {
    if (player.phase != Phase::winding_down || player.ended) {
        player.phase = Phase::playing;
        player.run_finished = true;
        return false;
    }
    prepare_next_run(rewind_host);
    return true;
}

int player_run_show(void (*rewind_host)()) {
    player.rewind_host = rewind_host;
    if (setjmp(leave_run) != 0) {
        player.in_run = false;
        prepare_next_run(player.rewind_host);
    }
    for (;;) {
        player.in_run = true;
        int status;
        if (player.resume) {
            // The keys due after the checkpoint's present, as that present would have delivered.
            key_delivery_frame(player.presents);
            status = demo_resume(player.resume_at, player.resume_step);
        } else {
            // demo_main's two parts, with the checkpoint of start-up's end between them.
            demo_start_up();
            checkpoints_take(0, ResumeAt::before_first_pass, 0);
            status = demo_resume(ResumeAt::before_first_pass, 0);
        }
        player.in_run = false;
        if (!player_run_ended(player.rewind_host)) return status;
    }
}

PresentKind player_present() {
    ++player.presents;
    player.arrived = false;
    if (player.phase == Phase::winding_down && player.in_run) std::longjmp(leave_run, 1);
    if (player.phase != Phase::winding_down && player.in_run) {
        ResumeAt at = ResumeAt::after_pass;
        int32_t step = 0;
        locate_present(&at, &step);
        checkpoints_take(player.presents, at, step);
    }
    switch (player.phase) {
        case Phase::winding_down:
            // (Outside player_run_show, which leaves the run here instead.) Held down at every
            // present, so that nothing takes it back before the show looks.
            key_delivery_send(&kEscape, 1);
            return PresentKind::hidden;
        case Phase::replaying:
            if (player.presents < player.target) {
                if (!player.script) release_read_taps();
                key_delivery_frame(player.presents);
                return PresentKind::hidden;
            }
            player.phase = Phase::playing;
            player.anchored = false;
            player.music_moved = true;
            // The keys pressed while the seek was under way reach the show now.
            for (uint32_t code = 0; code < 256; ++code) {
                if (player.press_pass[code] == kUnread &&
                    player.press_frame[code] <= player.presents)
                    player.press_pass[code] = passes();
            }
            release_read_taps();
            // A walk ends on its frame: paused again, it stays.
            if (player.walk_to == player.presents) end_walk();
            player.arrived = true;
            return PresentKind::arrived;
        case Phase::playing:
            break;
    }
    release_read_taps();
    if (player.walk_to == player.presents) end_walk();
    if (player.paused && player.steps > 0) {
        --player.steps;
        player.music_moved = true;
    }
    return PresentKind::shown;
}

uint32_t player_presents() {
    return player.presents;
}

bool player_arrived() {
    return player.arrived;
}

void player_deliver() {
    if (player.phase != Phase::playing) return;
    // Backwards or on a walk back, the frame shown has had its time: the one before it comes next.
    const bool back = player.backwards ? player.presents > 1
                                       : player.walk_to != 0 && player.walk_to < player.presents;
    if (back) {
        seek_to(player.presents - 1, player.held);
        return;
    }
    key_delivery_frame(player.presents);
}

PaceStep player_pace(int64_t now_us, int64_t refresh_us) {
    if (player.fps == kPaceDisplay || player.presents == 0) return PaceStep{true, now_us};
    if (player.backwards) {
        // Every frame back is drawn, a frame's time after the last.
        if (!player.backwards_anchored || now_us > player.backwards_next_us + kPaceLateLimitUs) {
            player.backwards_next_us = now_us;
            player.backwards_anchored = true;
        }
        const int64_t due = player.backwards_next_us;
        player.backwards_next_us += pace_offset_us(1, player.fps);
        return PaceStep{true, due};
    }
    const uint64_t index = player.presents - 1;
    if (!player.anchored ||
        now_us > player.origin_us + pace_offset_us(index, player.fps) + kPaceLateLimitUs)
        anchor(index, now_us);
    const int64_t due = player.origin_us + pace_offset_us(index, player.fps);
    return PaceStep{pace_draws(index, player.fps, refresh_us), due};
}

uint32_t player_fps() {
    return player.fps;
}

void player_set_display_rate(uint32_t hz) {
    player.display_hz = hz;
}

void player_pace_step(int32_t direction, int64_t now_us) {
    player.fps = pace_ladder_next(effective_fps(), direction);
    // The next frame follows the one on screen at the new pace.
    anchor(player.presents, now_us + pace_offset_us(1, player.fps));
    char text[64];
    std::snprintf(text, sizeof text, "pace %u frames a second", player.fps);
    player_message(text);
}

void player_toggle_pause(int64_t now_us) {
    end_walk();
    player.paused = !player.paused;
    player.steps = 0;
    if (!player.paused) anchor(player.presents, now_us + pace_offset_us(1, player.fps));
}

bool player_paused() {
    return player.paused;
}

bool player_holds_frame() {
    // Backwards, the first frame stays until backwards play ends.
    const bool holds = player.backwards ? player.presents <= 1 : player.paused && player.steps == 0;
    return holds && player.phase == Phase::playing;
}

void player_play_backwards(bool on, int64_t now_us) {
    if (on == player.backwards || (on && player.ended)) return;
    end_walk();
    player.backwards = on;
    if (on) {
        player.backwards_was_paused = player.paused;
        player.paused = false;
        player.steps = 0;
        player.backwards_anchored = false;
        return;
    }
    // Forward again from the frame on screen, the music moved to its time.
    player.paused = player.backwards_was_paused;
    player.music_moved = true;
    anchor(player.presents, now_us + pace_offset_us(1, player.fps));
}

bool player_playing_backwards() {
    return player.backwards;
}

void player_step(int32_t frames, const uint8_t physical[256]) {
    if (frames == 0 || player.ended) return;
    end_walk();
    const bool was_paused = player.paused;
    player.paused = true;
    if (frames > 0) {
        // A running show stops on the frame on screen; a paused one shows the next.
        if (player.phase == Phase::winding_down) {
            player_seek(player.target + static_cast<uint32_t>(frames), physical);
        } else if (was_paused) {
            player.steps += static_cast<uint32_t>(frames);
        }
        return;
    }
    const uint32_t from = player.phase == Phase::winding_down ? player.target : player.presents;
    const uint32_t back = static_cast<uint32_t>(-static_cast<int64_t>(frames));
    if (from > 1) player_seek(from > back ? from - back : 1, physical);
}

void player_restart(const uint8_t physical[256]) {
    player_seek(1, physical);
}

void player_seek(uint32_t target, const uint8_t physical[256]) {
    end_walk();
    seek_to(target, physical);
}

void player_walk_to(uint32_t target, const uint8_t physical[256]) {
    if (player.ended) return;
    if (target < 1) target = 1;
    if (player.walk_to != 0) {
        player.walk_to = target;
        return;
    }
    // Backwards play goes to the frame at once; a seek under way lands first, the walk goes on
    // from there.
    if (player.backwards) {
        player_seek(target, physical);
        return;
    }
    if (target == player.presents && player.phase == Phase::playing) return;
    player.walk_to = target;
    player.walk_was_paused = player.paused;
    player.paused = false;
    player.steps = 0;
}

bool player_walking() {
    return player.walk_to != 0;
}

bool player_hidden() {
    return player.phase != Phase::playing;
}

void player_key(const PcKey& key, bool pressed, bool repeat) {
    if (player.script || player.ended) return;
    uint8_t bytes[kPcKeyMaxBytes];
    const std::size_t count = pc_key_bytes(key, pressed, bytes);
    if (count == 0) return;  // the Pause key's release
    if (key.prefix == 0xE1) {
        if (!repeat && !record_event(frame_now(), bytes, static_cast<uint8_t>(count)))
            record_full();
        return;
    }
    const uint32_t code = pc_key_code(key);
    if (show_ignores(code)) return;
    bool wanted;
    if (pressed) {
        wanted = player.held[code] == 0 && !(repeat && player.taps);
    } else {
        // A tap is released by the player, once the show has read it.
        wanted = player.held[code] != 0 && player.tap_from[code] == kNoTap;
        // Let go while paused before the show has seen it: it gets its one pass all the same.
        if (wanted && player.paused && !press_read(code)) {
            player.tap_from[code] = player.press_frame[code];
            return;
        }
    }
    if (!wanted) return;
    const uint32_t frame = frame_now();
    if (!record_event(frame, bytes, static_cast<uint8_t>(count))) {
        record_full();
        return;
    }
    if (!pressed) return;
    player.press_frame[code] = frame;
    // Until the show runs again nothing reads the keys, so this is the count it receives it at.
    player.press_pass[code] = player.phase == Phase::playing ? passes() : kUnread;
    if (player.taps) player.tap_from[code] = frame;
}

void player_release_held() {
    if (player.script || player.ended) return;
    for (uint32_t code = 0; code < 256; ++code) {
        if (player.held[code] != 0 && player.tap_from[code] == kNoTap)
            record_release(frame_now(), code);
    }
}

void player_viewer_closed() {
    if (player.ended) return;
    if (player.script || !record_event(frame_now(), &kEscape, 1)) key_delivery_send(&kEscape, 1);
    player.ended = true;
    player.paused = false;
    player.steps = 0;
    player.walk_to = 0;
}

void player_toggle_taps() {
    player.taps = !player.taps;
    player_message(player.taps ? "one tap, one toggle: on" : "one tap, one toggle: off");
}

bool player_taps() {
    return player.taps;
}

bool player_replaying_script() {
    return player.script;
}

KeyScript host_key_script() {
    return KeyScript{player.record.events, player.record.count};
}

const KeyEvent* player_record() {
    return player.record.events;
}

uint32_t player_record_count() {
    // A script's events are received as its frames come.
    uint32_t count = player.record.count;
    while (count > 0 && player.record.events[count - 1].frame > player.presents) --count;
    return count;
}

uint32_t player_record_revision() {
    return player.record.revision;
}

bool player_write_record(std::FILE* file, const char* header) {
    return write_key_script(file, header, player.record.events, player_record_count());
}

bool player_music_paused() {
    return player.paused || player.phase != Phase::playing || player.backwards ||
           player.walk_to != 0;
}

bool player_take_music_position(double* seconds) {
    if (!player.music_moved || player.phase != Phase::playing || player.backwards ||
        player.walk_to != 0)
        return false;
    player.music_moved = false;
    const uint32_t shown = player.presents > 0 ? player.presents - 1 : 0;
    *seconds = static_cast<double>(shown) / effective_fps();
    return true;
}

void player_toggle_overlay() {
    player.overlay = !player.overlay;
}

bool player_overlay_on() {
    return player.overlay;
}

std::size_t player_overlay_text(char* out, std::size_t size) {
    if (size == 0) return 0;
    out[0] = '\0';
    std::size_t used = 0;
    char line[96];
    std::snprintf(line, sizeof line, "frame %u  pass %u  counter %d\n", player.presents,
                  static_cast<uint32_t>(measured_frames), frame_counter);
    append(out, size, &used, line);
    struct Effect {
        const uint8_t& on;
        const char* name;
    };
    const Effect effects[] = {
        {feedback_on, "feedback"}, {invert_on, "invert"},       {blur_on, "blur"},
        {plasma_on, "plasma"},     {landscape_on, "landscape"}, {radial_blur_on, "radial blur"},
    };
    bool any = false;
    for (const Effect& effect : effects) {
        if (effect.on == 0) continue;
        if (any) append(out, size, &used, ", ");
        append(out, size, &used, effect.name);
        any = true;
    }
    if (!any) append(out, size, &used, "no effects");
    char pace[32];
    if (player.fps == kPaceDisplay)
        std::snprintf(pace, sizeof pace, "a frame a refresh");
    else
        std::snprintf(pace, sizeof pace, "%u fps", player.fps);
    const uint8_t bits = video_mode.mode_info.bits_per_pixel;
    // Once the loop is told to stop, the show is over whatever the player does.
    const char* state = quit_requested != 0 ? "ended" : player.paused ? "paused" : "running";
    std::snprintf(line, sizeof line, "\n%u bits  %s  %s%s%s", bits, pace, state,
                  player.taps ? "  taps" : "", player.script ? "  replay" : "");
    append(out, size, &used, line);
    return used;
}

void player_toggle_help() {
    player.help = !player.help;
}

bool player_help_on() {
    return player.help;
}

const char* player_help_text() {
    static char text[2048];
    if (text[0] != '\0') return text;
    std::size_t used = 0;
    append(text, sizeof text, &used, "Host keys (they never reach the show)\n");
    // The rows of the table, the keys in a column of their own, as wide as the widest and two.
    const char* rows = host_keys_help_rows();
    int width = 0;
    for (const char* row = rows; *row != '\0';) {
        const char* tab = std::strchr(row, '\t');
        const char* end = std::strchr(row, '\n');
        if (tab == nullptr || end == nullptr) break;
        if (tab - row + 2 > width) width = static_cast<int>(tab - row + 2);
        row = end + 1;
    }
    const char* row = rows;
    while (*row != '\0') {
        const char* tab = std::strchr(row, '\t');
        const char* end = std::strchr(row, '\n');
        if (tab == nullptr || end == nullptr) break;
        char line[160];
        std::snprintf(line, sizeof line, "%-*.*s%.*s\n", width, static_cast<int>(tab - row), row,
                      static_cast<int>(end - tab - 1), tab + 1);
        append(text, sizeof text, &used, line);
        row = end + 1;
    }
    append(text, sizeof text, &used, "Show keys: Esc 1 M N S P V R C");
    return text;
}

void player_message(const char* text) {
    std::snprintf(player.message, sizeof player.message, "%s", text);
    player.message_until_us = -1;
}

const char* player_current_message(int64_t now_us) {
    if (player.message[0] == '\0') return nullptr;
    if (player.message_until_us < 0) player.message_until_us = now_us + kMessageUs;
    if (now_us < player.message_until_us) return player.message;
    player.message[0] = '\0';
    return nullptr;
}

bool player_host_action(HostAction action, int64_t now_us, const uint8_t physical[256]) {
    switch (action) {
        case HostAction::pause:
            player_toggle_pause(now_us);
            return true;
        case HostAction::next_frame:
            player_step(1, physical);
            return true;
        case HostAction::previous_frame:
            player_step(-1, physical);
            return true;
        case HostAction::first_frame:
            player_restart(physical);
            return true;
        case HostAction::slower:
            player_pace_step(-1, now_us);
            return true;
        case HostAction::faster:
            player_pace_step(1, now_us);
            return true;
        case HostAction::taps:
            player_toggle_taps();
            return true;
        case HostAction::overlay:
            player_toggle_overlay();
            return true;
        case HostAction::help:
            player_toggle_help();
            return true;
        case HostAction::backwards:
            player_play_backwards(true, now_us);
            return true;
        case HostAction::none:
        case HostAction::screenshot:
        case HostAction::fullscreen:
            return false;
    }
    return false;
}

const HostKey* player_host_key(const PcKey& key, uint8_t modifiers, bool meta, bool repeat,
                               int64_t now_us, const uint8_t physical[256]) {
    const HostKey* row = host_key_find(key, modifiers, meta);
    if (row != nullptr && (!repeat || row->repeats))
        player_host_action(row->action, now_us, physical);
    return row;
}

void player_host_key_up(const HostKey& row, int64_t now_us) {
    if (row.held && row.action == HostAction::backwards) player_play_backwards(false, now_us);
}

void player_host_keys_up(int64_t now_us) {
    for (std::size_t i = 0; i < host_key_count; ++i) {
        if (host_keys[i].held) player_host_key_up(host_keys[i], now_us);
    }
}

// ---- The host's waits and presents ----

namespace {

void show_frame() {
    player.behind = false;
    host_draw();
}

// Until the refresh at `due_us`, unless the show is paused, a seek begins or the viewer goes.
void wait_for_refresh(int64_t due_us) {
    while (!host_wait_refresh(due_us)) {
        player_follow();
        if (player_hidden() || player.paused || !host_showing()) return;
    }
    player_follow();
}

}  // namespace

void player_follow() {
    const int64_t refresh_us = host_refresh_us();
    player.display_hz =
        refresh_us > 1000 ? static_cast<uint32_t>((1000000 + refresh_us / 2) / refresh_us) : 60;
    const bool hidden = player_hidden();
    if (hidden != followed.console_hidden) {
        followed.console_hidden = hidden;
        host_console_hidden(hidden);
    }
    // Moved before it goes on, so that nothing of the old place is heard.
    double seconds = 0;
    if (player_take_music_position(&seconds)) host_music_position(seconds);
    const bool pause = player_music_paused();
    if (pause != followed.music_paused) {
        followed.music_paused = pause;
        host_music_paused(pause);
    }
}

void player_show_behind() {
    if (player.behind && !player_hidden() && host_showing()) show_frame();
}

void vbe_frame_presented() {
    if (player_present() == PresentKind::hidden) return;
    // Keys pressed since the last frame belong to this one.
    host_handle_events(0);
    player_follow();
    if (player_hidden()) return;
    if (!host_showing()) {
        player_deliver();
        return;
    }
    bool draw = true;
    if (!player.paused) {
        // A walk shows each frame it passes for a refresh.
        if (player.fps == kPaceDisplay || player.walk_to != 0) {
            wait_for_refresh(kNextRefresh);
        } else {
            const PaceStep step = player_pace(host_now_us(), host_refresh_us());
            draw = step.draw;
            if (draw) wait_for_refresh(step.due_us);
        }
        if (player_hidden()) return;
    }
    // Paused while it waited, the frame is shown at once, as a step would show it.
    if (draw)
        show_frame();
    else
        player.behind = true;
    while (player_holds_frame() && host_showing()) {
        player_show_behind();  // paused while a later frame was due in the same refresh
        host_idle();
        host_handle_events(host_idle_ms());
        player_follow();
        if (player_hidden()) return;
    }
    player_deliver();
    if (!player.behind) host_idle();
}

void clock_wait_ms(uint32_t milliseconds) {
    int64_t left_us = static_cast<int64_t>(milliseconds) * 1000;
    int64_t last = host_now_us();
    const int64_t idle_ms = host_idle_ms();
    for (;;) {
        host_handle_events(0);
        player_follow();
        if (player_hidden() || player.ended) return;
        player_show_behind();
        host_idle();
        player_deliver();
        const int64_t now = host_now_us();
        if (!player.paused) left_us -= now - last;
        last = now;
        if (left_us <= 0) return;
        // Rounded up, so the last slice does not spin on a zero timeout.
        int64_t slice_ms = player.paused ? idle_ms : (left_us + 999) / 1000;
        if (slice_ms > idle_ms) slice_ms = idle_ms;
        host_handle_events(static_cast<uint32_t>(slice_ms));
    }
}

void keyboard_source_poll() {
    // Nothing of the host's while a seek is under way: the framebuffer holds a frame of the runs
    // it hides, perhaps half drawn, and no screenshot may take it.
    if (!player_hidden()) {
        player_show_behind();
        host_idle();
    }
    host_handle_events(player_hidden() ? 0 : 10);
    player_follow();
    player_deliver();
}
