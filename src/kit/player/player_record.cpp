// The player's record of the keys the show receives, and the taps the player releases.
#include "kit/player/player.h"

#include <cstdlib>
#include <cstring>

#include "diagnostics/frame_rate.h"
#include "kit/keys/key_delivery.h"
#include "kit/player/checkpoints.h"
#include "kit/player/player_state.h"

using namespace player_internal;

namespace player_internal {

// The show's passes so far: it counts each as it begins, before it reads its keys.
uint32_t passes() {
    return static_cast<uint32_t>(measured_frames);
}

}  // namespace player_internal

namespace {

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

}  // namespace

namespace player_internal {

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

}  // namespace player_internal

namespace {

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

}  // namespace

namespace player_internal {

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

}  // namespace player_internal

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
