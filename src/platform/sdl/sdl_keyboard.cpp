// The window's keys: SDL key events as the scan code set 1 bytes a PC keyboard sends, handed to
// the shared byte source as they are pumped (on the show's thread, between frames).
#include <cstring>

#include "platform/sdl/sdl_host.h"
#include "platform/shared/key_delivery.h"
#include "platform/shared/pc_keys.h"

// Keys seen pressed and not yet released, by HID usage (every usage in the table is below 256).
static bool held[256];

void sdl_keyboard_key(uint32_t hid_usage, bool pressed, bool repeat) {
    const PcKey* key = pc_key_by_hid_usage(hid_usage);
    if (key == nullptr) return;
    const bool pause = key->prefix == 0xE1;
    // Pause has no typematic repeat on a PC keyboard; every other key repeats its make code.
    if (pause && repeat) return;
    uint8_t bytes[kPcKeyMaxBytes];
    const std::size_t count = pc_key_bytes(*key, pressed, bytes);
    if (!pause && hid_usage < 256) held[hid_usage] = pressed;
    key_delivery_send(bytes, count);
}

void sdl_keyboard_release_held() {
    for (uint32_t usage = 0; usage < 256; ++usage) {
        if (held[usage]) sdl_keyboard_key(usage, false, false);
    }
}

void sdl_keyboard_forget_held() {
    std::memset(held, 0, sizeof held);
}
