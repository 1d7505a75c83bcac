#include "kit/player/host_keys.h"

#include <cstdio>
#include <cstring>

// One row a key: a new host key is one more row (a new action also gets its name in
// host_action_name and its part in player_host_action, and a held one its end in
// player_host_key_up; the page runs it without a control).
const HostKey host_keys[] = {
    {"Pause", kHostAlt, HostAction::pause, false, false, "Pause", "pause and go on"},
    {"ArrowRight", kHostCtrl, HostAction::next_frame, true, false, "Right", "next frame"},
    {"ArrowLeft", kHostCtrl, HostAction::previous_frame, true, false, "Left", "previous frame"},
    {"ArrowLeft", kHostCtrl | kHostShift, HostAction::backwards, false, true, "Left",
     "play backwards while held"},
    {"Home", kHostCtrl, HostAction::first_frame, false, false, "Home", "back to the first frame"},
    {"F11", kHostCtrl, HostAction::slower, false, false, "F11", "slower"},
    {"F12", kHostCtrl, HostAction::faster, false, false, "F12", "faster"},
    {"F5", kHostCtrl, HostAction::screenshot, false, false, "F5", "screenshot"},
    {"F3", kHostCtrl, HostAction::taps, false, false, "F3", "one tap, one toggle"},
    {"F2", kHostCtrl, HostAction::overlay, false, false, "F2", "overlay"},
    {"F1", kHostCtrl, HostAction::help, false, false, "F1", "this help"},
    {"Enter", kHostAlt, HostAction::fullscreen, false, false, "Enter", "fullscreen"},
    {"NumpadEnter", kHostAlt, HostAction::fullscreen, false, false, nullptr, nullptr},
};
const std::size_t host_key_count = sizeof host_keys / sizeof host_keys[0];

const HostKey* host_key_find(const PcKey& key, uint8_t modifiers, bool meta) {
    if (meta) return nullptr;
    for (const HostKey& row : host_keys) {
        if (row.modifiers == modifiers && std::strcmp(row.code, key.code) == 0) return &row;
    }
    return nullptr;
}

const char* host_action_name(HostAction action) {
    switch (action) {
        case HostAction::none:
            return "";
        case HostAction::pause:
            return "pause";
        case HostAction::next_frame:
            return "next";
        case HostAction::previous_frame:
            return "previous";
        case HostAction::first_frame:
            return "first";
        case HostAction::slower:
            return "slower";
        case HostAction::faster:
            return "faster";
        case HostAction::taps:
            return "taps";
        case HostAction::overlay:
            return "overlay";
        case HostAction::help:
            return "help";
        case HostAction::backwards:
            return "backwards";
        case HostAction::screenshot:
            return "screenshot";
        case HostAction::fullscreen:
            return "fullscreen";
    }
    return "";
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
