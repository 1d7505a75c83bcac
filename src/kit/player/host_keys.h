// The player's keys, one table for every interactive host (the window reads it by its keys'
// USB HID usages, the page by KeyboardEvent.code), and the help generated from it. A host key is
// a key pressed with exactly the modifiers of its row (Ctrl, Alt, Shift; never with the system's
// Meta key), and neither its press nor its release reaches the show; the release goes to the
// player instead, which ends a held row's action there.
#pragma once
#include <cstddef>
#include <cstdint>

#include "kit/keys/pc_keys.h"

enum class HostAction : uint8_t {
    none,
    pause,
    next_frame,
    previous_frame,
    first_frame,
    slower,
    faster,
    taps,
    overlay,
    help,
    backwards,   // while the key is held
    screenshot,  // the host's own
    fullscreen,  // the host's own
};

// Modifier bits of a row and of a key event.
inline constexpr uint8_t kHostCtrl = 1;
inline constexpr uint8_t kHostAlt = 2;
inline constexpr uint8_t kHostShift = 4;

// A row is everything about a host key: a new one is one more row, a new action one more value of
// HostAction and its rows.
struct HostKey {
    const char* code;  // the key, by its KeyboardEvent.code name in pc_keys
    uint8_t modifiers;
    HostAction action;  // which it is: the host runs its own by it
    const char* name;   // the action's name, as the page names its controls ("pause", "next", ...)
    // The player's part of a press, or null for the host's own actions. `physical` (by key code)
    // says which show keys the viewer holds now.
    void (*press)(int64_t now_us, const uint8_t physical[256]);
    // The end of the action at the key's release, for a row that lasts while its key is held;
    // null for every other.
    void (*release)(int64_t now_us);
    bool repeats;       // a held key acts again at every typematic repeat
    const char* label;  // the key in the help ("Right"); null: the row is not in the help
    const char* help;   // what it does, for the help
};

extern const HostKey host_keys[];
extern const std::size_t host_key_count;

// The row of `key` pressed with exactly `modifiers` held, or null. `meta`: the system's key is
// held too (its combinations are the system's).
const HostKey* host_key_find(const PcKey& key, uint8_t modifiers, bool meta);
// The action's name, as its rows give it ("" for none).
const char* host_action_name(HostAction action);
// The keys of a row as the help names them ("Ctrl+Shift+Left"); "" for a row not in the help.
void host_key_keys(const HostKey& row, char* out, std::size_t size);
// The help rows, one a line: "<modifiers>+<key>\t<help>".
const char* host_keys_help_rows();
