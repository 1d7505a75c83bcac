// The rest of the window host: what it answers to the shared pieces, and its part of the player's
// host (its clock, its events, its music and its console); the player runs the waits, the key
// poll and the presents.
#include "hosts/window/sdl_host.h"
#include "kit/host/host.h"
#include "kit/openmpt/music_core.h"
#include "os/console_mute.h"

// A machine where no window opens is one without a display.
bool host_display_available() {
    return sdl_host_open();
}

// A desktop with a window has a pointer; a machine without a display is taken to have none.
bool host_mouse_present() {
    return sdl_host_open();
}

int64_t host_now_us() {
    return sdl_host_now_us();
}

int64_t host_refresh_us() {
    return static_cast<int64_t>(sdl_host_refresh_period() * 1000000 /
                                SDL_GetPerformanceFrequency());
}

bool host_showing() {
    return sdl_host_is_open() && !sdl_host_closed();
}

// Without a window no key will come, but a wait need not spin flat out.
void host_handle_events(uint32_t milliseconds) {
    if (!sdl_host_is_open()) {
        if (milliseconds > 0) SDL_Delay(milliseconds);
    } else if (milliseconds == 0) {
        sdl_host_pump_events();
    } else {
        sdl_host_wait_events(milliseconds);
    }
}

uint32_t host_idle_ms() {
    return 20;
}

void host_console_hidden(bool hidden) {
    if (hidden)
        console_mute();
    else
        console_unmute();
}

void host_music_paused(bool paused) {
    music_core_set_paused(paused);
}

void host_music_position(double seconds) {
    music_core_set_position(seconds);
}
