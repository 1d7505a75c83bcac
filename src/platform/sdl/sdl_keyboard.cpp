// The window's keys. The host's own keys are Ctrl or Alt combinations; they are handled here, and
// neither their press nor their release reaches the show (the Ctrl and Alt keys themselves do).
// Every other key goes to the player as the PC key it is, which records it and hands its scan
// code set 1 bytes to the show between frames.
#include <cstring>

#include "platform/sdl/sdl_host.h"
#include "platform/shared/keys/pc_keys.h"
#include "platform/shared/player/player.h"

namespace {

enum class HostKey : uint8_t {
    none,
    fullscreen,
    pause,
    next_frame,
    previous_frame,
    first_frame,
    help,
    overlay,
    taps,
    screenshot,
    slower,
    faster,
    backwards  // held
};

// Keys down that reached the show, and host keys down, by HID usage (all below 256).
bool down[256];
bool host_down[256];

HostKey host_key(SDL_Scancode scancode, uint16_t modifiers) {
    if ((modifiers & KMOD_ALT) != 0) {
        if (scancode == SDL_SCANCODE_RETURN || scancode == SDL_SCANCODE_KP_ENTER)
            return HostKey::fullscreen;
        if (scancode == SDL_SCANCODE_PAUSE) return HostKey::pause;
    }
    if ((modifiers & KMOD_CTRL) == 0) return HostKey::none;
    if (scancode == SDL_SCANCODE_LEFT && (modifiers & KMOD_SHIFT) != 0) return HostKey::backwards;
    switch (scancode) {
        case SDL_SCANCODE_RIGHT:
            return HostKey::next_frame;
        case SDL_SCANCODE_LEFT:
            return HostKey::previous_frame;
        case SDL_SCANCODE_HOME:
            return HostKey::first_frame;
        case SDL_SCANCODE_F1:
            return HostKey::help;
        case SDL_SCANCODE_F2:
            return HostKey::overlay;
        case SDL_SCANCODE_F3:
            return HostKey::taps;
        case SDL_SCANCODE_F5:
            return HostKey::screenshot;
        case SDL_SCANCODE_F11:
            return HostKey::slower;
        case SDL_SCANCODE_F12:
            return HostKey::faster;
        default:
            return HostKey::none;
    }
}

void run(HostKey key) {
    uint8_t physical[256];
    const int64_t now = sdl_host_now_us();
    switch (key) {
        case HostKey::none:
            break;
        case HostKey::fullscreen:
            sdl_host_toggle_fullscreen();
            break;
        case HostKey::pause:
            player_toggle_pause(now);
            break;
        case HostKey::next_frame:
        case HostKey::previous_frame:
        case HostKey::first_frame:
            sdl_keyboard_physical(physical);
            if (key == HostKey::first_frame)
                player_restart(physical);
            else
                player_step(key == HostKey::next_frame ? 1 : -1, physical);
            break;
        case HostKey::help:
            player_toggle_help();
            break;
        case HostKey::overlay:
            player_toggle_overlay();
            break;
        case HostKey::taps:
            player_toggle_taps();
            break;
        case HostKey::screenshot:
            sdl_display_request_screenshot();
            break;
        case HostKey::slower:
        case HostKey::faster:
            player_pace_step(key == HostKey::faster ? 1 : -1, now);
            break;
        case HostKey::backwards:
            player_play_backwards(true, now);
            break;
    }
}

}  // namespace

void sdl_keyboard_key(uint32_t hid_usage, bool pressed, bool repeat, uint16_t modifiers) {
    if (hid_usage >= 256) return;
    if (pressed && !down[hid_usage]) {
        const HostKey key = host_key(static_cast<SDL_Scancode>(hid_usage), modifiers);
        if (key != HostKey::none) {
            host_down[hid_usage] = true;
            // Only the frame steps go on while the key is held.
            if (!repeat || key == HostKey::next_frame || key == HostKey::previous_frame) run(key);
            sdl_follow_player();
            return;
        }
    }
    if (host_down[hid_usage]) {
        if (!pressed) {
            host_down[hid_usage] = false;
            // Backwards lasts as long as its Left is held.
            if (hid_usage == SDL_SCANCODE_LEFT) player_play_backwards(false, sdl_host_now_us());
        }
        return;
    }
    const PcKey* key = pc_key_by_hid_usage(hid_usage);
    if (key == nullptr) return;
    if (key->prefix != 0xE1) down[hid_usage] = pressed;
    player_key(*key, pressed, repeat);
}

void sdl_keyboard_focus_lost() {
    player_release_held();
    player_play_backwards(false, sdl_host_now_us());
    std::memset(down, 0, sizeof down);
    std::memset(host_down, 0, sizeof host_down);
}

void sdl_keyboard_physical(uint8_t held[256]) {
    std::memset(held, 0, 256);
    for (uint32_t usage = 0; usage < 256; ++usage) {
        const PcKey* key = down[usage] ? pc_key_by_hid_usage(usage) : nullptr;
        if (key != nullptr) held[key->make + (key->prefix == 0xE0 ? 128 : 0)] = 1;
    }
}

void sdl_keyboard_forget_held() {
    std::memset(down, 0, sizeof down);
    std::memset(host_down, 0, sizeof host_down);
}
