// The window's keys. The host's own keys are the player's table (host_keys.h); neither their
// press nor their release reaches the show. Every other key goes to the player as the PC key it
// is, which records it and hands its scan code set 1 bytes to the show between frames.
#include <cstring>

#include "hosts/window/sdl_host.h"
#include "kit/keys/pc_keys.h"
#include "kit/player/player.h"

namespace {

// Keys down that reached the show, and the host-key rows of keys down, by HID usage (all below
// 256).
bool down[256];
const HostKey* host_down[256];

uint8_t host_modifiers(uint16_t modifiers) {
    uint8_t held = 0;
    if ((modifiers & KMOD_CTRL) != 0) held |= kHostCtrl;
    if ((modifiers & KMOD_ALT) != 0) held |= kHostAlt;
    if ((modifiers & KMOD_SHIFT) != 0) held |= kHostShift;
    return held;
}

}  // namespace

void sdl_keyboard_key(uint32_t hid_usage, bool pressed, bool repeat, uint16_t modifiers) {
    if (hid_usage >= 256) return;
    const PcKey* key = pc_key_by_hid_usage(hid_usage);
    if (key == nullptr) return;
    if (pressed && !down[hid_usage]) {
        uint8_t physical[256];
        sdl_keyboard_physical(physical);
        const HostKey* row =
            player_host_key(*key, host_modifiers(modifiers), (modifiers & KMOD_GUI) != 0, repeat,
                            sdl_host_now_us(), physical);
        if (row != nullptr) {
            host_down[hid_usage] = row;
            if (!repeat && row->action == HostAction::fullscreen) sdl_host_toggle_fullscreen();
            if (!repeat && row->action == HostAction::screenshot) sdl_display_request_screenshot();
            player_follow();
            return;
        }
    }
    if (host_down[hid_usage] != nullptr) {
        if (!pressed) {
            // A held row (backwards play) lasts until its key is let go.
            player_host_key_up(*host_down[hid_usage], sdl_host_now_us());
            host_down[hid_usage] = nullptr;
            player_follow();
        }
        return;
    }
    if (key->prefix != 0xE1) down[hid_usage] = pressed;
    player_key(*key, pressed, repeat);
}

void sdl_keyboard_focus_lost() {
    player_release_held();
    player_host_keys_up(sdl_host_now_us());
    std::memset(down, 0, sizeof down);
    std::memset(host_down, 0, sizeof host_down);
    player_follow();
}

void sdl_keyboard_physical(uint8_t held[256]) {
    std::memset(held, 0, 256);
    for (uint32_t usage = 0; usage < 256; ++usage) {
        const PcKey* key = down[usage] ? pc_key_by_hid_usage(usage) : nullptr;
        if (key != nullptr) held[pc_key_code(*key)] = 1;
    }
}

void sdl_keyboard_forget_held() {
    std::memset(down, 0, sizeof down);
    std::memset(host_down, 0, sizeof host_down);
}
