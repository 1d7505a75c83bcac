// The player's controls and texts, for the page: each host key and each control under the picture
// is one call here, and the page reads back what it shows around the picture (the frame on
// screen, pause and pace, the overlay, the help, the short messages, the record to share). The
// page calls these while the show waits, then resolves the wait, so the show sees the change at
// once.
#include <emscripten.h>

#include <cstdio>
#include <cstdlib>

#include "hosts/page/web_host.h"
#include "kit/player/player.h"

namespace {

constexpr const char* kRecordHeader =
    "three, in a web page: the keys the show received; three-capture --keys replays them";

// The keys the viewer holds now, for a step or a seek (which lets go of the others).
const uint8_t* held_now() {
    static uint8_t physical[256];
    web_keyboard_physical(physical);
    return physical;
}

// The first bytes of the events the show has received, for web_record_bytes.
uint8_t record_bytes[100000];
// The frames of the presses among them, for the marks on the page's timeline.
uint32_t press_frames[kKeyScriptMaxEvents];

// Presents of a whole show: its passes and its two transitions.
constexpr uint32_t kShowPresents = 1201;
// The paces a page may ask for, as three-capture's --fps.
constexpr uint32_t kPaceSlowest = 1;
constexpr uint32_t kPaceFastest = 1000;

// A press, not a release: a release's last byte has the break bit; Pause (E1 ...) only presses.
bool is_press(const KeyEvent& event) {
    if (event.byte_count == 0) return false;
    return event.bytes[0] == 0xE1 || (event.bytes[event.byte_count - 1] & 0x80) == 0;
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE void web_toggle_pause() {
    player_toggle_pause(web_now_us());
    player_follow();
}

// +1 the next frame, -1 the previous one (several at once when presses pile up).
EMSCRIPTEN_KEEPALIVE void web_step(int frames) {
    player_step(frames, held_now());
    player_follow();
}

// 1 plays the show backwards at the pace, 0 goes forward again.
EMSCRIPTEN_KEEPALIVE void web_play_backwards(int on) {
    player_play_backwards(on != 0, web_now_us());
    player_follow();
}

EMSCRIPTEN_KEEPALIVE int web_backwards() {
    return player_playing_backwards() ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE void web_restart() {
    player_restart(held_now());
    player_follow();
}

// To frame `frame` (1 is the first picture), as the timeline asks.
EMSCRIPTEN_KEEPALIVE void web_seek(uint32_t frame) {
    player_seek(frame < 1 ? 1 : frame, held_now());
    player_follow();
}

// One rung slower (direction < 0) or faster on the pace ladder.
EMSCRIPTEN_KEEPALIVE void web_pace_step(int direction) {
    player_pace_step(direction, web_now_us());
    player_follow();
}

// The player's part of the host key in row `index` of the table (web_host_keys' order), for a
// row the page has no control of its own for, and for a held row.
EMSCRIPTEN_KEEPALIVE void web_host_key_act(uint32_t index) {
    if (index >= host_key_count) return;
    player_host_action(host_keys[index].action, web_now_us(), held_now());
    player_follow();
}

// The release of the host key in row `index`: a held row's action ends there.
EMSCRIPTEN_KEEPALIVE void web_host_key_release(uint32_t index) {
    if (index >= host_key_count) return;
    player_host_key_up(host_keys[index], web_now_us());
    player_follow();
}

EMSCRIPTEN_KEEPALIVE void web_toggle_taps() {
    player_toggle_taps();
}

EMSCRIPTEN_KEEPALIVE void web_toggle_overlay() {
    player_toggle_overlay();
}

EMSCRIPTEN_KEEPALIVE void web_toggle_help() {
    player_toggle_help();
}

// The frame on screen: presents of this run so far.
EMSCRIPTEN_KEEPALIVE uint32_t web_frame() {
    return player_presents();
}

EMSCRIPTEN_KEEPALIVE int web_paused() {
    return player_paused() ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE int web_hidden() {
    return player_hidden() ? 1 : 0;
}

// Frames a second, or 0 for one frame a display refresh.
EMSCRIPTEN_KEEPALIVE uint32_t web_fps() {
    return player_fps();
}

EMSCRIPTEN_KEEPALIVE int web_taps() {
    return player_taps() ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE int web_overlay_on() {
    return player_overlay_on() ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE int web_help_on() {
    return player_help_on() ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE const char* web_overlay_text() {
    static char text[512];
    player_overlay_text(text, sizeof text);
    return text;
}

EMSCRIPTEN_KEEPALIVE const char* web_help_text() {
    return player_help_text();
}

// The short message on show now, or "".
EMSCRIPTEN_KEEPALIVE const char* web_message() {
    const char* message = player_current_message(web_now_us());
    return message != nullptr ? message : "";
}

// The keys the show has received so far, as a key script, or "" when it cannot be written. The
// text stays valid until the next call.
EMSCRIPTEN_KEEPALIVE const char* web_record_text() {
    static char* text = nullptr;
    std::free(text);
    text = nullptr;
    std::size_t size = 0;
    std::FILE* stream = open_memstream(&text, &size);
    if (stream == nullptr) return "";
    const bool written = player_write_record(stream, kRecordHeader);
    if (std::fclose(stream) != 0 || !written || text == nullptr) return "";
    return text;
}

// The scan code bytes of the events the show has received so far, in order (the first 100000):
// web_record_bytes holds them afterwards. Returns how many it holds.
EMSCRIPTEN_KEEPALIVE uint32_t web_record_byte_count() {
    uint32_t count = 0;
    const KeyEvent* events = player_record();
    for (uint32_t i = 0; i < player_record_count(); ++i) {
        for (uint8_t b = 0; b < events[i].byte_count && count < sizeof record_bytes; ++b)
            record_bytes[count++] = events[i].bytes[b];
    }
    return count;
}

EMSCRIPTEN_KEEPALIVE const uint8_t* web_record_bytes() {
    return record_bytes;
}

// Changes whenever the record does, so that the page redraws its marks only then.
EMSCRIPTEN_KEEPALIVE uint32_t web_record_revision() {
    return player_record_revision();
}

// The frames at which the record's keys are pressed, in order: web_record_press_frames holds
// them afterwards. Returns how many.
EMSCRIPTEN_KEEPALIVE uint32_t web_record_press_count() {
    uint32_t count = 0;
    const KeyEvent* events = player_record();
    for (uint32_t i = 0; i < player_record_count() && count < kKeyScriptMaxEvents; ++i) {
        if (is_press(events[i])) press_frames[count++] = events[i].frame;
    }
    return count;
}

EMSCRIPTEN_KEEPALIVE const uint32_t* web_record_press_frames() {
    return press_frames;
}

// What the page must know of the player's limits, as JSON: the show's length in presents, the
// most events a key script holds, the bytes web_record_bytes keeps, the paces allowed and the
// pace ladder.
EMSCRIPTEN_KEEPALIVE const char* web_limits() {
    static char text[256];
    if (text[0] != '\0') return text;
    int used = std::snprintf(text, sizeof text,
                             "{\"showFrames\":%u,\"scriptEvents\":%u,\"recordBytes\":%zu,"
                             "\"paceMin\":%u,\"paceMax\":%u,\"ladder\":[",
                             kShowPresents, kKeyScriptMaxEvents, sizeof record_bytes, kPaceSlowest,
                             kPaceFastest);
    for (std::size_t i = 0; i < sizeof kPaceLadder / sizeof kPaceLadder[0]; ++i) {
        used += std::snprintf(text + used, sizeof text - static_cast<std::size_t>(used), "%s%u",
                              i > 0 ? "," : "", kPaceLadder[i]);
    }
    std::snprintf(text + used, sizeof text - static_cast<std::size_t>(used), "]}");
    return text;
}

}  // extern "C"
