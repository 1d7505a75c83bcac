#include "platform/shared/player/player.h"

#include <csetjmp>
#include <cstdlib>
#include <cstring>

#include "diagnostics/frame_rate.h"
#include "driver/demo.h"
#include "driver/show.h"
#include "graphics/video.h"
#include "platform/shared/host/show_reset.h"
#include "platform/shared/keys/key_delivery.h"
#include "platform/shared/music/music_kit.h"
#include "platform/shared/player/checkpoints.h"

namespace {

enum class Phase : uint8_t {
    playing,       // frames are shown
    winding_down,  // a seek began: the run ends unseen, Escape held down
    replaying,     // the next run, unseen, up to the seek's target
};

constexpr uint32_t kNoTap = 0xFFFFFFFFu;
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
    uint8_t held[256];       // the keys the show holds once every recorded event has reached it
    uint32_t tap_from[256];  // frame of a --taps press whose release is still to come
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
};

// A seek leaves the run under way at its next present and comes back here. Only the player's
// own records and the show's are read after the jump; no frame left has anything to undo.
std::jmp_buf leave_run;

Player player = {};

// The frame a key event happens at: the one on screen, or the one a seek under way goes to.
uint32_t frame_now() {
    return player.phase == Phase::playing ? player.presents : player.target;
}

// The key code of a key (the show's key_down numbering): its make code, plus 128 behind 0xE0.
uint32_t key_code(const PcKey& key) {
    return key.make + (key.prefix == 0xE0 ? 128u : 0u);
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

// Appends an event at `frame` (never before the last one). False when the record is full.
bool record_event(uint32_t frame, const uint8_t* bytes, uint8_t count) {
    Record& r = player.record;
    if (!reserve(r.count + 1)) return false;
    KeyEvent& event = r.events[r.count++];
    event = KeyEvent{};
    event.frame = frame;
    std::memcpy(event.bytes, bytes, count);
    event.byte_count = count;
    hold_bytes(player.held, event);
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
    for (uint32_t code = 0; code < 256; ++code) {
        const uint32_t from = player.tap_from[code];
        player.tap_from[code] = kNoTap;
        if (from != kNoTap && from < target && player.held[code] != 0)
            record_release(from + 1, code);
    }
    for (uint32_t code = 0; code < 256; ++code) {
        if (player.held[code] != 0 && physical[code] == 0) record_release(target, code);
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

// Where the show is at the present just counted: its own pass, a step of the fly-in (the counter
// runs 400 to 599 through it) or of the fly-out (the counter past 1000).
void locate_present(ResumeAt* at, int32_t* step) {
    if (frame_counter > 1000) {
        if (!player.closing) {
            player.closing = true;
            player.closing_first = player.presents;
        }
        *at = ResumeAt::after_closing_step;
        *step = static_cast<int32_t>(player.presents - player.closing_first);
        return;
    }
    player.closing = false;
    const bool opening = frame_counter >= 400 && frame_counter < 600;
    *at = opening ? ResumeAt::after_opening_step : ResumeAt::after_pass;
    *step = opening ? frame_counter - 400 : 0;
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
    if (rewind_host != nullptr) rewind_host();
    player.phase = Phase::replaying;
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

bool pace_draws(int64_t origin_us, uint64_t index, uint32_t fps, int64_t refresh_us) {
    if (refresh_us <= 0 || fps == 0) return true;
    // Up to about the display's rate every frame is drawn (the refreshes hold each as long as it
    // lasts), so that a rounding or a display a little slower than its pace drops none.
    if (int64_t{1000000} * 16 >= refresh_us * fps * 15) return true;
    const int64_t due = origin_us + pace_offset_us(index, fps);
    const int64_t next = origin_us + pace_offset_us(index + 1, fps);
    return (next - origin_us) / refresh_us != (due - origin_us) / refresh_us;
}

bool player_start(const PlayerSettings& settings) {
    player_stop();
    player.fps = settings.fps;
    player.taps = settings.taps;
    player.script = settings.replay;
    for (uint32_t& from : player.tap_from) from = kNoTap;
    if (settings.script_count > 0) {
        if (!reserve(settings.script_count)) return false;
        std::memcpy(player.record.events, settings.script,
                    settings.script_count * sizeof(KeyEvent));
        player.record.count = settings.script_count;
        recount_held();
    }
    music_kit_keep_across_runs(true);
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
    if (player.phase == Phase::winding_down && player.in_run) std::longjmp(leave_run, 1);
    if (player.phase != Phase::winding_down && player.in_run) {
        ResumeAt at;
        int32_t step;
        locate_present(&at, &step);
        checkpoints_take(player.presents, at, step);
    }
    switch (player.phase) {
        case Phase::winding_down:
            // Held down at every present, so that nothing takes it back before the show looks.
            key_delivery_send(&kEscape, 1);
            return PresentKind::hidden;
        case Phase::replaying:
            if (player.presents < player.target) {
                key_delivery_frame(player.presents);
                return PresentKind::hidden;
            }
            player.phase = Phase::playing;
            player.anchored = false;
            player.music_moved = true;
            return PresentKind::arrived;
        case Phase::playing:
            break;
    }
    for (uint32_t code = 0; code < 256; ++code) {
        if (player.tap_from[code] == kNoTap || player.tap_from[code] >= player.presents) continue;
        player.tap_from[code] = kNoTap;
        if (player.held[code] != 0) record_release(player.presents, code);
    }
    if (player.paused && player.steps > 0) {
        --player.steps;
        player.music_moved = true;
    }
    return PresentKind::shown;
}

uint32_t player_presents() {
    return player.presents;
}

void player_deliver() {
    if (player.phase != Phase::playing) return;
    if (player.backwards && player.presents > 1) {
        // The frame shown has had its time: the one before it comes next.
        player_seek(player.presents - 1, player.held);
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
    return PaceStep{pace_draws(player.origin_us, index, player.fps, refresh_us), due};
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
    if (player.ended) return;
    if (target < 1) target = 1;
    player.steps = 0;
    if (!player.script) cut_record(target, physical);
    player.target = target;
    if (player.phase != Phase::winding_down) key_delivery_send(&kEscape, 1);
    player.phase = Phase::winding_down;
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
    const uint32_t code = key_code(key);
    bool wanted;
    if (pressed) {
        wanted = player.held[code] == 0 && !(repeat && player.taps);
    } else {
        // A --taps press is released by the player, a frame after it.
        wanted = player.held[code] != 0 && player.tap_from[code] == kNoTap;
    }
    if (!wanted) return;
    if (!record_event(frame_now(), bytes, static_cast<uint8_t>(count))) {
        record_full();
        return;
    }
    if (pressed && player.taps) player.tap_from[code] = frame_now();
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

KeyScript player_key_script() {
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
    return player.paused || player.phase != Phase::playing || player.backwards;
}

bool player_take_music_position(double* seconds) {
    if (!player.music_moved || player.phase != Phase::playing || player.backwards) return false;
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
    std::snprintf(line, sizeof line, "\n%u bits  %s  %s%s%s", bits, pace,
                  player.paused ? "paused" : "running", player.taps ? "  taps" : "",
                  player.script ? "  replay" : "");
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
    return "Host keys (they never reach the show)\n"
           "Alt+Pause     pause and go on\n"
           "Ctrl+Right    next frame\n"
           "Ctrl+Left     previous frame\n"
           "Ctrl+Shift+Left  play backwards while held\n"
           "Ctrl+Home     back to the first frame\n"
           "Ctrl+F11/F12  slower / faster\n"
           "Ctrl+F5       screenshot\n"
           "Ctrl+F3       one tap, one toggle\n"
           "Ctrl+F2       overlay\n"
           "Ctrl+F1       this help\n"
           "Alt+Enter     fullscreen\n"
           "Show keys: Esc 1 M N S P V R C";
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
