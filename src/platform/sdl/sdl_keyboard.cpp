// The keyboard byte source: SDL key events as the scan code set 1 bytes a PC keyboard sends.
#include <cstring>

#include "platform/common/pc_keys.h"
#include "platform/keyboard_source.h"
#include "platform/sdl/sdl_host.h"

static KeyboardHandler attached = nullptr;
// Keys seen pressed and not yet released, by HID usage (every usage in the table is below 256).
static bool held[256];

KeyboardHandler keyboard_source_get_handler() {
    return attached;
}

void keyboard_source_set_handler(KeyboardHandler handler) {
    attached = handler;
}

void sdl_keyboard_send(const uint8_t* bytes, std::size_t count) {
    if (attached == nullptr) return;
    for (std::size_t i = 0; i < count; ++i) attached(bytes[i]);
}

void sdl_keyboard_key(uint32_t hid_usage, bool pressed, bool repeat) {
    const PcKey* key = pc_key_by_hid_usage(hid_usage);
    if (key == nullptr) return;
    const bool pause = key->prefix == 0xE1;
    // Pause has no typematic repeat on a PC keyboard; every other key repeats its make code.
    if (pause && repeat) return;
    uint8_t bytes[kPcKeyMaxBytes];
    const std::size_t count = pc_key_bytes(*key, pressed, bytes);
    if (!pause && hid_usage < 256) held[hid_usage] = pressed;
    sdl_keyboard_send(bytes, count);
}

void sdl_keyboard_release_held() {
    for (uint32_t usage = 0; usage < 256; ++usage) {
        if (held[usage]) sdl_keyboard_key(usage, false, false);
    }
}

void sdl_keyboard_forget_held() {
    std::memset(held, 0, sizeof held);
}
