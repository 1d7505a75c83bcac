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

// Key codes the show uses (set 1 make codes).
inline constexpr int16_t kKeyEscape = 0x01;
inline constexpr int16_t kKeyPause = 255;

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
