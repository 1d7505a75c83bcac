// Keyboard byte source: the host delivers the keyboard's scan code set 1 bytes, one call of the
// attached handler per byte, from its own key events. Installed by keyboard_install, restored by
// keyboard_remove (the get-vector / set-vector pair of the original machine).
#pragma once
#include <cstdint>

using KeyboardHandler = void (*)(uint8_t scan_byte);

// The handler attached now (null when none is).
KeyboardHandler keyboard_source_get_handler();

// Attaches a handler (null detaches). From then on every byte goes to it and to nothing else.
void keyboard_source_set_handler(KeyboardHandler handler);

// Delivers the key bytes the host has waiting, keeping the host responsive. The show calls it
// over and over while it waits for a key; it may return with nothing delivered.
void keyboard_source_poll();
