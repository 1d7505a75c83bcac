// The rest of the window host: what it answers to the shared pieces, the wait and the key poll.
#include "platform/clock.h"
#include "platform/keyboard_source.h"
#include "platform/sdl/sdl_host.h"
#include "platform/shared/host.h"

// A machine where no window opens is one without a display.
bool host_display_available() {
    return sdl_host_open();
}

// A desktop with a window has a pointer; a machine without a display is taken to have none.
bool host_mouse_present() {
    return sdl_host_open();
}

// The window's keys come from the viewer alone.
KeyScript host_key_script() {
    return KeyScript{nullptr, 0};
}

// Handles the window's events for a moment, so that a wait for a key sees the keys pressed.
void keyboard_source_poll() {
    if (!sdl_host_is_open()) {
        SDL_Delay(10);  // no window: no key will come, but the wait need not spin flat out
        return;
    }
    sdl_host_wait_events(10);
    if (sdl_host_take_redraw()) sdl_display_redraw();
}

// Waits while handling the window's events, so it stays responsive. Once the viewer has closed
// the window the wait ends at once: the show is to end promptly.
void clock_wait_ms(uint32_t milliseconds) {
    if (!sdl_host_is_open()) {
        if (!sdl_host_closed()) SDL_Delay(milliseconds);
        return;
    }
    const uint64_t frequency = SDL_GetPerformanceFrequency();
    const uint64_t ticks_per_ms = frequency >= 1000 ? frequency / 1000 : 1;
    const uint64_t end = SDL_GetPerformanceCounter() + milliseconds * ticks_per_ms;
    for (;;) {
        sdl_host_pump_events();
        if (sdl_host_take_redraw()) sdl_display_redraw();
        if (sdl_host_closed()) return;
        const uint64_t now = SDL_GetPerformanceCounter();
        if (now >= end) return;
        // Rounded up, so the last slice does not spin on a zero timeout.
        uint64_t remaining = (end - now + ticks_per_ms - 1) / ticks_per_ms;
        if (remaining > 50) remaining = 50;
        sdl_host_wait_events(static_cast<uint32_t>(remaining));
    }
}
