// The host keys: the table, a row a key with its action's name and the player's part of it, and
// the player's dispatch of a key to its row.
#include "kit/player/host_keys.h"

#include <cstdio>
#include <cstring>

#include "kit/player/player.h"

namespace {

// The player's part of each action, as a row calls it.
void pause(int64_t now_us, const uint8_t*) {
    player_toggle_pause(now_us);
}
void next_frame(int64_t, const uint8_t* physical) {
    player_step(1, physical);
}
void previous_frame(int64_t, const uint8_t* physical) {
    player_step(-1, physical);
}
void first_frame(int64_t, const uint8_t* physical) {
    player_restart(physical);
}
void slower(int64_t now_us, const uint8_t*) {
    player_pace_step(-1, now_us);
}
void faster(int64_t now_us, const uint8_t*) {
    player_pace_step(1, now_us);
}
void taps(int64_t, const uint8_t*) {
    player_toggle_taps();
}
void overlay(int64_t, const uint8_t*) {
    player_toggle_overlay();
}
void help(int64_t, const uint8_t*) {
    player_toggle_help();
}
void backwards(int64_t now_us, const uint8_t*) {
    player_play_backwards(true, now_us);
}
void backwards_end(int64_t now_us) {
    player_play_backwards(false, now_us);
}

}  // namespace

// One row a key, and nothing else to write for it: the page runs a row without a control of its
// own through its name.
const HostKey host_keys[] = {
    {"Pause", kHostAlt, HostAction::pause, "pause", pause, nullptr, false, "Pause",
     "pause and go on"},
    {"ArrowRight", kHostCtrl, HostAction::next_frame, "next", next_frame, nullptr, true, "Right",
     "next frame"},
    {"ArrowLeft", kHostCtrl, HostAction::previous_frame, "previous", previous_frame, nullptr, true,
     "Left", "previous frame"},
    {"ArrowLeft", kHostCtrl | kHostShift, HostAction::backwards, "backwards", backwards,
     backwards_end, false, "Left", "play backwards while held"},
    {"Home", kHostCtrl, HostAction::first_frame, "first", first_frame, nullptr, false, "Home",
     "back to the first frame"},
    {"F11", kHostCtrl, HostAction::slower, "slower", slower, nullptr, false, "F11", "slower"},
    {"F12", kHostCtrl, HostAction::faster, "faster", faster, nullptr, false, "F12", "faster"},
    {"F5", kHostCtrl, HostAction::screenshot, "screenshot", nullptr, nullptr, false, "F5",
     "screenshot"},
    {"F3", kHostCtrl, HostAction::taps, "taps", taps, nullptr, false, "F3", "one tap, one toggle"},
    {"F2", kHostCtrl, HostAction::overlay, "overlay", overlay, nullptr, false, "F2", "overlay"},
    {"F1", kHostCtrl, HostAction::help, "help", help, nullptr, false, "F1", "this help"},
    {"Enter", kHostAlt, HostAction::fullscreen, "fullscreen", nullptr, nullptr, false, "Enter",
     "fullscreen"},
    {"NumpadEnter", kHostAlt, HostAction::fullscreen, "fullscreen", nullptr, nullptr, false,
     nullptr, nullptr},
};
const std::size_t host_key_count = sizeof host_keys / sizeof host_keys[0];

namespace {

// The first row of `action`, or null.
const HostKey* row_of(HostAction action) {
    for (const HostKey& row : host_keys) {
        if (row.action == action) return &row;
    }
    return nullptr;
}

}  // namespace

const HostKey* host_key_find(const PcKey& key, uint8_t modifiers, bool meta) {
    if (meta) return nullptr;
    for (const HostKey& row : host_keys) {
        if (row.modifiers == modifiers && std::strcmp(row.code, key.code) == 0) return &row;
    }
    return nullptr;
}

const char* host_action_name(HostAction action) {
    const HostKey* row = row_of(action);
    return row != nullptr ? row->name : "";
}

void host_key_keys(const HostKey& row, char* out, std::size_t size) {
    if (size == 0) return;
    out[0] = '\0';
    if (row.label == nullptr) return;
    std::snprintf(out, size, "%s%s%s%s", (row.modifiers & kHostCtrl) != 0 ? "Ctrl+" : "",
                  (row.modifiers & kHostAlt) != 0 ? "Alt+" : "",
                  (row.modifiers & kHostShift) != 0 ? "Shift+" : "", row.label);
}

const char* host_keys_help_rows() {
    static char rows[2048];
    if (rows[0] != '\0') return rows;
    std::size_t used = 0;
    for (const HostKey& row : host_keys) {
        if (row.label == nullptr) continue;
        char keys[64];
        host_key_keys(row, keys, sizeof keys);
        const int n = std::snprintf(rows + used, sizeof rows - used, "%s\t%s\n", keys, row.help);
        if (n < 0 || static_cast<std::size_t>(n) >= sizeof rows - used) break;
        used += static_cast<std::size_t>(n);
    }
    return rows;
}

// ---- The player's dispatch of the rows ----

bool player_host_action(HostAction action, int64_t now_us, const uint8_t physical[256]) {
    const HostKey* row = row_of(action);
    if (row == nullptr || row->press == nullptr) return false;
    row->press(now_us, physical);
    return true;
}

const HostKey* player_host_key(const PcKey& key, uint8_t modifiers, bool meta, bool repeat,
                               int64_t now_us, const uint8_t physical[256]) {
    const HostKey* row = host_key_find(key, modifiers, meta);
    if (row != nullptr && (!repeat || row->repeats) && row->press != nullptr)
        row->press(now_us, physical);
    return row;
}

void player_host_key_up(const HostKey& row, int64_t now_us) {
    if (row.release != nullptr) row.release(now_us);
}

void player_host_keys_up(int64_t now_us) {
    for (const HostKey& row : host_keys) player_host_key_up(row, now_us);
}
