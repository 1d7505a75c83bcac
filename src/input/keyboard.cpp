#include "input/keyboard.h"

#include "platform/console.h"

static constexpr auto& key_state = keyboard_state.key_state;
static constexpr auto& key_armed = keyboard_state.key_armed;
static constexpr auto& key_single_shot = keyboard_state.key_single_shot;
static constexpr auto& key_alias = keyboard_state.key_alias;
static constexpr auto& ring = keyboard_state.key_ring;
static constexpr auto& key_ring_pos = keyboard_state.key_ring_pos;
static constexpr auto& extended_offset = keyboard_state.extended_offset;
static constexpr auto& keyboard_installed = keyboard_state.keyboard_installed;
static constexpr auto& saved_keyboard_handler = keyboard_state.saved_keyboard_handler;
static constexpr auto& key_sequences = keyboard_state.key_sequences;
static constexpr auto& key_sequence_count = keyboard_state.key_sequence_count;

void keyboard_interrupt(uint8_t scan_byte) {
    if (scan_byte == 0xE0) {
        extended_offset = 128;
        return;
    }
    const uint8_t offset = extended_offset;
    if (scan_byte > 0x7F) {
        const uint8_t code = static_cast<uint8_t>((scan_byte & 0x7F) + offset);
        key_armed[code] = 1;
        key_state[code] = 0;
    } else {
        const uint8_t code = static_cast<uint8_t>(scan_byte + offset);
        if (key_state[code] != 1) {
            const uint8_t armed = key_armed[code];
            if (key_single_shot[code] == 1) {
                if (armed == 1) key_state[code] = 1;
            } else {
                key_state[code] = 1;
            }
            if (armed == 1) {
                key_armed[code] = 0;
                uint8_t pos = key_ring_pos;
                ring[pos & 15] = code;
                pos = static_cast<uint8_t>(pos + 1);
                if (pos >= 16) pos = 0;
                key_ring_pos = pos;
            }
        }
    }
    extended_offset = 0;
}

void keyboard_install() {
    if (keyboard_installed != 1) {
        for (int code = 0; code < 256; ++code) {
            key_state[code] = 0;
            key_armed[code] = 1;
            key_single_shot[code] = 0;
        }
        for (uint8_t& alias : key_alias) alias = 0;
        for (uint8_t& entry : ring) entry = 0;
        key_sequence_count = 0;
        key_ring_pos = 0;
        saved_keyboard_handler = keyboard_source_get_handler();
        keyboard_installed = 1;
        keyboard_source_set_handler(keyboard_interrupt);
    }
    define_key_sequences();
}

void keyboard_remove() {
    if (keyboard_installed == 1) keyboard_source_set_handler(saved_keyboard_handler);
    keyboard_installed = 0;
}

// Valid codes are 0..511; others are folded into that range rather than read out of bounds.
uint8_t key_down(int16_t code) {
    uint16_t c = static_cast<uint16_t>(code) & 511;
    if (c > 255) c = key_alias[c];
    if (c == 255) return static_cast<uint8_t>(pause_pressed());
    return key_state[c];
}

int32_t pause_pressed() {
    const int pos = key_ring_pos;
    const int a = (pos - 2 + 16) & 15;
    const int b = (pos - 1 + 16) & 15;
    return ring[a] == 0x1D && ring[b] == 0x45 && key_state[0x1D] == 0 ? 1 : 0;
}

int32_t any_key_down() {
    if (keyboard_installed == 1) {
        for (const uint8_t& state : key_state) {
            if (state != 0) return 1;
        }
        return 0;
    }
    return console_key_waiting();
}

int32_t wait_for_key() {
    if (keyboard_installed == 1) {
        while (any_key_down() != 1) keyboard_source_poll();
        return 1;
    }
    return console_read_key();
}

void clear_keys() {
    for (int code = 0; code < 256; ++code) {
        key_state[code] = 0;
        key_armed[code] = 1;
    }
}

void release_single_shot_keys() {
    for (int code = 0; code < 256; ++code) {
        if (key_single_shot[code] == 1 && key_state[code] == 1) key_state[code] = 0;
    }
}

void flip_single_shot(int16_t code) {
    uint16_t c = static_cast<uint16_t>(code) & 511;
    if (c > 255) c = key_alias[c];
    key_single_shot[c] = static_cast<uint8_t>(1 - key_single_shot[c]);
}

void set_key_alias(int16_t alias_code, uint8_t key_code) {
    key_alias[static_cast<uint16_t>(alias_code) & 511] = key_code;
}

uint8_t* key_ring() {
    return ring;
}

uint8_t key_ring_position() {
    return key_ring_pos;
}

static void add_key_sequence(uint8_t id, const uint8_t* codes, uint8_t length) {
    if (key_sequence_count >= kMaxKeySequences) return;
    KeySequence& sequence = key_sequences[key_sequence_count++];
    sequence = KeySequence{};
    sequence.id = id;
    sequence.length = length;
    for (uint8_t i = 0; i < length; ++i) sequence.codes[i] = codes[i];
}

void define_key_sequences() {
    static constexpr uint8_t kScan[] = {0x1F, 0x2E, 0x1E, 0x31};         // S C A N
    static constexpr uint8_t kName[] = {0x31, 0x1E, 0x32, 0x12};         // N A M E
    static constexpr uint8_t kSpace[] = {0x1F, 0x19, 0x1E, 0x2E, 0x12};  // S P A C E
    key_sequence_count = 0;
    add_key_sequence(1, kScan, sizeof kScan);
    add_key_sequence(2, kName, sizeof kName);
    add_key_sequence(3, kSpace, sizeof kSpace);
}

uint8_t match_key_sequence(uint8_t* buffer) {
    for (int32_t i = 0; i < key_sequence_count; ++i) {
        const KeySequence& sequence = key_sequences[i];
        for (int j = 0; j < 16; ++j) {
            int k = 0;
            while (k < sequence.length && sequence.codes[k] == buffer[(j + k) % 16]) ++k;
            if (k == sequence.length) {
                for (int n = 0; n < 16; ++n) buffer[n] = 0;
                return sequence.id;
            }
        }
    }
    return 0;
}
