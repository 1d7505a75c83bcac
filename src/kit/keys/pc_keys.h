// The keys of a standard 104/105-key PC keyboard and the scan code set 1 bytes each one sends.
// One table for every host: a desktop host looks keys up by their USB HID usage (SDL's scancodes
// are HID usages), a browser host by the KeyboardEvent.code name.
#pragma once
#include <cstddef>
#include <cstdint>

struct PcKey {
    uint16_t hid_usage;  // usage id on the USB HID keyboard page (0x07)
    const char* code;    // KeyboardEvent.code name ("KeyA", "ArrowUp", "NumpadEnter", ...)
    uint8_t make;        // set 1 make code, 0x01..0x7F (Pause: the byte after its first 0xE1)
    uint8_t prefix;      // 0, 0xE0 for keys sent after that prefix, 0xE1 for Pause only
};

// A key sends at most this many bytes for one press or release (Pause: six).
inline constexpr std::size_t kPcKeyMaxBytes = 6;

extern const PcKey pc_keys[];
extern const std::size_t pc_key_count;

// The key with that HID usage or code name; null when the table has none.
const PcKey* pc_key_by_hid_usage(uint32_t usage);
const PcKey* pc_key_by_code(const char* code);

// The key's code as the show's key_down numbers it: its make code, plus 128 behind 0xE0.
inline uint32_t pc_key_code(const PcKey& key) {
    return key.make + (key.prefix == 0xE0 ? 128u : 0u);
}

// Writes the bytes the key sends when pressed (or repeated) or released into out, which has room
// for kPcKeyMaxBytes, and returns how many were written. Pause sends its six bytes on a press and
// nothing on a release.
std::size_t pc_key_bytes(const PcKey& key, bool pressed, uint8_t* out);

// The same by HID usage or code name; 0 bytes for a key the table does not know.
std::size_t pc_key_bytes_for_hid_usage(uint32_t usage, bool pressed, uint8_t* out);
std::size_t pc_key_bytes_for_code(const char* code, bool pressed, uint8_t* out);
