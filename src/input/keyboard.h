// Keyboard: turns the scan code set 1 byte stream into a table of held keys, a ring of the last 16
// presses and a few queries on them.
#pragma once
#include <cstdint>

// A defined key sequence for match_key_sequence.
struct KeySequence {
    uint8_t id;
    uint8_t length;  // 0..16
    uint8_t codes[16];
};

// The keys the show reacts to, by their set 1 make codes.
inline constexpr int16_t kKeyEscape = 0x01;
inline constexpr int16_t kKeyOne = 0x02;  // on the main row
inline constexpr int16_t kKeyR = 0x13;
inline constexpr int16_t kKeyP = 0x19;
inline constexpr int16_t kKeyS = 0x1F;
inline constexpr int16_t kKeyC = 0x2E;
inline constexpr int16_t kKeyV = 0x2F;
inline constexpr int16_t kKeyN = 0x31;
inline constexpr int16_t kKeyM = 0x32;
// Not a key of its own: key_down asks pause_pressed for it.
inline constexpr int16_t kKeyPause = 255;

// The same keys under the short names that key scripts give them.
struct ShowKey {
    const char* name;
    int16_t code;
};
inline constexpr ShowKey kShowKeys[] = {
    {"esc", kKeyEscape}, {"1", kKeyOne}, {"m", kKeyM}, {"n", kKeyN}, {"s", kKeyS},
    {"p", kKeyP},        {"v", kKeyV},   {"r", kKeyR}, {"c", kKeyC},
};

// Handles one scan-code byte: the body of the keyboard interrupt. Called by the host, once a byte.
void keyboard_interrupt(uint8_t scan_byte);
void keyboard_install();
void keyboard_remove();
// Nonzero while the key with this code (0..511) is held; 255 asks for the Pause key.
uint8_t key_down(int16_t code);
int32_t pause_pressed();
int32_t any_key_down();
int32_t wait_for_key();
void clear_keys();
void release_single_shot_keys();
void flip_single_shot(int16_t code);
void set_key_alias(int16_t alias_code, uint8_t key_code);
// The ring of the last 16 recorded presses, writable in place.
uint8_t* key_ring();
uint8_t key_ring_position();
void define_key_sequences();
// The id of the first defined sequence found anywhere in the circular 16-byte buffer (which is
// then zeroed), or 0.
uint8_t match_key_sequence(uint8_t* buffer);
