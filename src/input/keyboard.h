// Keyboard: turns the scan code set 1 byte stream into a table of held keys, a ring of the last 16
// presses and a few queries on them.
#pragma once
#include <cstdint>

#include "driver/show_state.h"
#include "platform/keyboard_source.h"

// A defined key sequence for match_key_sequence.
struct KeySequence {
    uint8_t id;
    uint8_t length;  // 0..16
    uint8_t codes[16];
    bool operator==(const KeySequence&) const = default;
};

inline constexpr int32_t kMaxKeySequences = 16;

// The key tables and what goes with them. The byte handler is their only writer while the show
// runs, and the host calls it on the show's thread (between two frames, or while the show waits
// for a key), so plain reads and writes are all they need.
struct KeyboardState {
    uint8_t key_state[256];        // 1 while the key is held
    uint8_t key_armed[256];        // 1 when released since its last recorded press
    uint8_t key_single_shot[256];  // 1: a press registers only when the key is armed
    uint8_t key_alias[512];        // the key code an alias code (256..511) stands for
    uint8_t key_ring[16];          // the last 16 recorded presses, written circularly
    uint8_t key_ring_pos;          // the next slot of key_ring to be written
    uint8_t extended_offset;       // 128 from an 0xE0 byte until the next byte is handled
    uint8_t keyboard_installed;
    KeyboardHandler saved_keyboard_handler;  // attached before keyboard_install
    KeySequence key_sequences[kMaxKeySequences];
    int32_t key_sequence_count;
    bool operator==(const KeyboardState&) const = default;
};
inline constexpr KeyboardState& keyboard_state = show_record<KeyboardState>;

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
// Clears the tables and attaches keyboard_interrupt, unless already attached; then defines the
// key sequences.
void keyboard_install();
// Gives the host back the handler attached before keyboard_install.
void keyboard_remove();
// Nonzero while the key with this code (0..511) is held; 255 asks for the Pause key.
uint8_t key_down(int16_t code);
// 1 when the last two recorded presses are Ctrl and Num Lock, the bytes of Pause, and Ctrl is up.
// Kept for completeness: the show never asks key_down for code 255.
int32_t pause_pressed();
// 1 while any key is held (without the handler: whether the console has a key waiting). Kept for
// completeness; the show does not call it.
int32_t any_key_down();
// Waits until a key is held and returns 1 (without the handler: reads a console key). Kept for
// completeness; the show does not call it.
int32_t wait_for_key();
// Every key up and armed again. Kept for completeness; the show does not call it.
void clear_keys();
// Releases the held single-shot keys. Kept for completeness; the show does not call it.
void release_single_shot_keys();
// Switches a key between normal and single-shot. Kept for completeness; the show does not call it.
void flip_single_shot(int16_t code);
// Makes an alias code (256..511) stand for a key code. Kept for completeness; the show does not
// call it.
void set_key_alias(int16_t alias_code, uint8_t key_code);
// The ring of the last 16 recorded presses, writable in place. Kept for completeness; the show
// does not call it.
uint8_t* key_ring();
// The slot of the ring written next. Kept for completeness; the show does not call it.
uint8_t key_ring_position();
// Defines the three built-in sequences (S C A N, N A M E, S P A C E), in this order.
void define_key_sequences();
// The id of the first defined sequence found anywhere in the circular 16-byte buffer (which is
// then zeroed), or 0. Kept for completeness; the show does not call it.
uint8_t match_key_sequence(uint8_t* buffer);
