// The rest of the window host: what it answers to the shared pieces, and the operations it does
// for the player (its clock, its events, its music and its console), which runs the waits, the
// key poll and the presents.
#include "hosts/window/sdl_host.h"
#include "kit/host/host.h"
#include "kit/openmpt/music_core.h"
#include "kit/player/player.h"
#include "os/console_mute.h"
#include "platform/clock.h"
#include "platform/keyboard_source.h"

namespace {

int64_t refresh_us() {
    return static_cast<int64_t>(sdl_host_refresh_period() * 1000000 /
                                SDL_GetPerformanceFrequency());
}

bool showing() {
    return sdl_host_is_open() && !sdl_host_closed();
}

// Without a window no key will come, but a wait need not spin flat out.
void handle_events(uint32_t milliseconds) {
    if (!sdl_host_is_open()) {
        if (milliseconds > 0) SDL_Delay(milliseconds);
    } else if (milliseconds == 0) {
        sdl_host_pump_events();
    } else {
        sdl_host_wait_events(milliseconds);
    }
}

void console_hidden(bool hidden) {
    if (hidden)
        console_mute();
    else
        console_unmute();
}

}  // namespace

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

void keyboard_source_poll() {
    player_poll();
}

void clock_wait_ms(uint32_t milliseconds) {
    player_wait_ms(milliseconds);
}

void sdl_register_player() {
    PlayerHost host{};
    host.now_us = sdl_host_now_us;
    host.refresh_us = refresh_us;
    host.showing = showing;
    host.handle_events = handle_events;
    host.wait_refresh = sdl_display_wait_refresh;
    host.draw = sdl_display_draw;
    host.idle = sdl_display_idle;
    host.idle_ms = 20;
    host.console_hidden = console_hidden;
    host.music_paused = music_core_set_paused;
    host.music_position = music_core_set_position;
    player_set_host(host);
}
