#include "kit/keys/pc_keys.h"

#include <cstring>

namespace {

constexpr uint8_t kE0 = 0xE0;
constexpr uint8_t kE1 = 0xE1;

}  // namespace

// In HID usage order.
const PcKey pc_keys[] = {
    {0x04, "KeyA", 0x1E, 0},
    {0x05, "KeyB", 0x30, 0},
    {0x06, "KeyC", 0x2E, 0},
    {0x07, "KeyD", 0x20, 0},
    {0x08, "KeyE", 0x12, 0},
    {0x09, "KeyF", 0x21, 0},
    {0x0A, "KeyG", 0x22, 0},
    {0x0B, "KeyH", 0x23, 0},
    {0x0C, "KeyI", 0x17, 0},
    {0x0D, "KeyJ", 0x24, 0},
    {0x0E, "KeyK", 0x25, 0},
    {0x0F, "KeyL", 0x26, 0},
    {0x10, "KeyM", 0x32, 0},
    {0x11, "KeyN", 0x31, 0},
    {0x12, "KeyO", 0x18, 0},
    {0x13, "KeyP", 0x19, 0},
    {0x14, "KeyQ", 0x10, 0},
    {0x15, "KeyR", 0x13, 0},
    {0x16, "KeyS", 0x1F, 0},
    {0x17, "KeyT", 0x14, 0},
    {0x18, "KeyU", 0x16, 0},
    {0x19, "KeyV", 0x2F, 0},
    {0x1A, "KeyW", 0x11, 0},
    {0x1B, "KeyX", 0x2D, 0},
    {0x1C, "KeyY", 0x15, 0},
    {0x1D, "KeyZ", 0x2C, 0},
    {0x1E, "Digit1", 0x02, 0},
    {0x1F, "Digit2", 0x03, 0},
    {0x20, "Digit3", 0x04, 0},
    {0x21, "Digit4", 0x05, 0},
    {0x22, "Digit5", 0x06, 0},
    {0x23, "Digit6", 0x07, 0},
    {0x24, "Digit7", 0x08, 0},
    {0x25, "Digit8", 0x09, 0},
    {0x26, "Digit9", 0x0A, 0},
    {0x27, "Digit0", 0x0B, 0},
    {0x28, "Enter", 0x1C, 0},
    {0x29, "Escape", 0x01, 0},
    {0x2A, "Backspace", 0x0E, 0},
    {0x2B, "Tab", 0x0F, 0},
    {0x2C, "Space", 0x39, 0},
    {0x2D, "Minus", 0x0C, 0},
    {0x2E, "Equal", 0x0D, 0},
    {0x2F, "BracketLeft", 0x1A, 0},
    {0x30, "BracketRight", 0x1B, 0},
    {0x31, "Backslash", 0x2B, 0},
    // The ISO keyboard's # key, at the same place as Backslash and sending the same code. Most
    // systems report it as Backslash; the name is the one browsers use when they tell it apart.
    {0x32, "IntlHash", 0x2B, 0},
    {0x33, "Semicolon", 0x27, 0},
    {0x34, "Quote", 0x28, 0},
    {0x35, "Backquote", 0x29, 0},
    {0x36, "Comma", 0x33, 0},
    {0x37, "Period", 0x34, 0},
    {0x38, "Slash", 0x35, 0},
    {0x39, "CapsLock", 0x3A, 0},
    {0x3A, "F1", 0x3B, 0},
    {0x3B, "F2", 0x3C, 0},
    {0x3C, "F3", 0x3D, 0},
    {0x3D, "F4", 0x3E, 0},
    {0x3E, "F5", 0x3F, 0},
    {0x3F, "F6", 0x40, 0},
    {0x40, "F7", 0x41, 0},
    {0x41, "F8", 0x42, 0},
    {0x42, "F9", 0x43, 0},
    {0x43, "F10", 0x44, 0},
    {0x44, "F11", 0x57, 0},
    {0x45, "F12", 0x58, 0},
    // The keyboard wraps this in fake shift bytes (E0 2A E0 37); the key itself is E0 37.
    {0x46, "PrintScreen", 0x37, kE0},
    {0x47, "ScrollLock", 0x46, 0},
    {0x48, "Pause", 0x1D, kE1},
    {0x49, "Insert", 0x52, kE0},
    {0x4A, "Home", 0x47, kE0},
    {0x4B, "PageUp", 0x49, kE0},
    {0x4C, "Delete", 0x53, kE0},
    {0x4D, "End", 0x4F, kE0},
    {0x4E, "PageDown", 0x51, kE0},
    {0x4F, "ArrowRight", 0x4D, kE0},
    {0x50, "ArrowLeft", 0x4B, kE0},
    {0x51, "ArrowDown", 0x50, kE0},
    {0x52, "ArrowUp", 0x48, kE0},
    {0x53, "NumLock", 0x45, 0},
    {0x54, "NumpadDivide", 0x35, kE0},
    {0x55, "NumpadMultiply", 0x37, 0},
    {0x56, "NumpadSubtract", 0x4A, 0},
    {0x57, "NumpadAdd", 0x4E, 0},
    {0x58, "NumpadEnter", 0x1C, kE0},
    {0x59, "Numpad1", 0x4F, 0},
    {0x5A, "Numpad2", 0x50, 0},
    {0x5B, "Numpad3", 0x51, 0},
    {0x5C, "Numpad4", 0x4B, 0},
    {0x5D, "Numpad5", 0x4C, 0},
    {0x5E, "Numpad6", 0x4D, 0},
    {0x5F, "Numpad7", 0x47, 0},
    {0x60, "Numpad8", 0x48, 0},
    {0x61, "Numpad9", 0x49, 0},
    {0x62, "Numpad0", 0x52, 0},
    {0x63, "NumpadDecimal", 0x53, 0},
    {0x64, "IntlBackslash", 0x56, 0},
    {0x65, "ContextMenu", 0x5D, kE0},
    {0xE0, "ControlLeft", 0x1D, 0},
    {0xE1, "ShiftLeft", 0x2A, 0},
    {0xE2, "AltLeft", 0x38, 0},
    {0xE3, "MetaLeft", 0x5B, kE0},
    {0xE4, "ControlRight", 0x1D, kE0},
    {0xE5, "ShiftRight", 0x36, 0},
    {0xE6, "AltRight", 0x38, kE0},
    {0xE7, "MetaRight", 0x5C, kE0},
};

const std::size_t pc_key_count = sizeof pc_keys / sizeof pc_keys[0];

const PcKey* pc_key_by_hid_usage(uint32_t usage) {
    for (std::size_t i = 0; i < pc_key_count; ++i) {
        if (pc_keys[i].hid_usage == usage) return &pc_keys[i];
    }
    return nullptr;
}

const PcKey* pc_key_by_code(const char* code) {
    if (code == nullptr) return nullptr;
    for (std::size_t i = 0; i < pc_key_count; ++i) {
        if (std::strcmp(pc_keys[i].code, code) == 0) return &pc_keys[i];
    }
    return nullptr;
}

std::size_t pc_key_bytes(const PcKey& key, bool pressed, uint8_t* out) {
    if (key.prefix == kE1) {
        // Pause: Ctrl and Num Lock pressed and released at once, each behind 0xE1; no release.
        if (!pressed) return 0;
        const uint8_t bytes[kPcKeyMaxBytes] = {kE1, 0x1D, 0x45, kE1, 0x9D, 0xC5};
        std::memcpy(out, bytes, sizeof bytes);
        return sizeof bytes;
    }
    std::size_t n = 0;
    if (key.prefix == kE0) out[n++] = kE0;
    out[n++] = pressed ? key.make : static_cast<uint8_t>(key.make | 0x80);
    return n;
}

std::size_t pc_key_bytes_for_hid_usage(uint32_t usage, bool pressed, uint8_t* out) {
    const PcKey* key = pc_key_by_hid_usage(usage);
    return key == nullptr ? 0 : pc_key_bytes(*key, pressed, out);
}

std::size_t pc_key_bytes_for_code(const char* code, bool pressed, uint8_t* out) {
    const PcKey* key = pc_key_by_code(code);
    return key == nullptr ? 0 : pc_key_bytes(*key, pressed, out);
}
