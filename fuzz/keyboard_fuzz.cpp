// Arbitrary byte streams through the keyboard handler, interleaved with every query: nothing may
// read or write outside the tables, and the answers must stay within their ranges.
#include <cstdlib>

#include "input/keyboard.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    keyboard_remove();
    keyboard_install();
    for (size_t i = 0; i + 1 < size; i += 2) {
        const uint8_t op = data[i];
        const uint8_t value = data[i + 1];
        switch (op % 10) {
            case 0:
            case 1:
            case 2:
            case 3:
                keyboard_interrupt(value);
                break;
            case 4: {
                const int16_t code = static_cast<int16_t>(value | ((op & 0xF0) << 4));
                if (key_down(code) > 1) std::abort();
                break;
            }
            case 5:
                if (pause_pressed() > 1 || any_key_down() > 1) std::abort();
                break;
            case 6:
                if (op & 0x10)
                    clear_keys();
                else
                    release_single_shot_keys();
                break;
            case 7:
                flip_single_shot(static_cast<int16_t>(value | ((op & 0x30) << 4)));
                break;
            case 8:
                set_key_alias(static_cast<int16_t>(256 + value), static_cast<uint8_t>(op));
                break;
            case 9: {
                if (key_ring_position() > 15) std::abort();
                uint8_t copy[16];
                for (int k = 0; k < 16; ++k) copy[k] = key_ring()[k];
                match_key_sequence(op & 1 ? key_ring() : copy);
                break;
            }
        }
    }
    if (any_key_down() == 1 && wait_for_key() != 1) std::abort();
    return 0;
}
