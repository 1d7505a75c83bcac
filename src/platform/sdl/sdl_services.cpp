// The rest of the window host: what it answers to the shared pieces, the wait and the key poll,
// and how the console and the music follow the player.
#include "platform/clock.h"
#include "platform/keyboard_source.h"
#include "platform/openmpt/music_core.h"
#include "platform/posix/console_mute.h"
#include "platform/sdl/sdl_host.h"
#include "platform/shared/host/host.h"
#include "platform/shared/player/player.h"

// A machine where no window opens is one without a display.
bool host_display_available() {
    return sdl_host_open();
}

// A desktop with a window has a pointer; a machine without a display is taken to have none.
bool host_mouse_present() {
    return sdl_host_open();
}

// The keys the player recorded or replays.
KeyScript host_key_script() {
    return player_key_script();
}

void sdl_follow_player() {
    static bool muted = false;
    static bool music_paused = false;
    const bool hidden = player_hidden();
    if (hidden != muted) {
        if (hidden)
            console_mute();
        else
            console_unmute();
        muted = hidden;
    }
    // Moved before it goes on, so that nothing of the old place is heard.
    double seconds = 0;
    if (player_take_music_position(&seconds)) music_core_set_position(seconds);
    const bool pause = player_music_paused();
    if (pause != music_paused) {
        music_core_set_paused(pause);
        music_paused = pause;
    }
}

// Handles the window's events for a moment, so that a wait for a key sees the keys pressed.
void keyboard_source_poll() {
    if (!sdl_host_is_open()) {
        SDL_Delay(10);  // no window: no key will come, but the wait need not spin flat out
        return;
    }
    sdl_host_wait_events(10);
    sdl_follow_player();
    sdl_display_idle(false);
    player_deliver();
}

// Waits while handling the window's events, so it stays responsive; the time stands still while
// the player is paused. Once the viewer has closed the window, or a seek winds the run down, the
// wait ends at once: the show is to end promptly.
void clock_wait_ms(uint32_t milliseconds) {
    if (!sdl_host_is_open()) {
        if (!sdl_host_closed() && !player_hidden()) SDL_Delay(milliseconds);
        return;
    }
    int64_t left_us = static_cast<int64_t>(milliseconds) * 1000;
    int64_t last = sdl_host_now_us();
    for (;;) {
        sdl_host_pump_events();
        sdl_follow_player();
        if (sdl_host_closed() || player_hidden()) return;
        sdl_display_idle(true);
        player_deliver();
        sdl_record_tick(sdl_host_now_us());
        const int64_t now = sdl_host_now_us();
        if (!player_paused()) left_us -= now - last;
        last = now;
        if (left_us <= 0) return;
        // Rounded up, so the last slice does not spin on a zero timeout.
        int64_t slice_ms = player_paused() ? 20 : (left_us + 999) / 1000;
        if (slice_ms > 20) slice_ms = 20;
        sdl_host_wait_events(static_cast<uint32_t>(slice_ms));
    }
}
