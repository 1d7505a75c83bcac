// The rest of the window host: the mouse driver and the wait.
#include "platform/clock.h"
#include "platform/mouse_driver.h"
#include "platform/sdl/sdl_host.h"

// A desktop with a window has a pointer; a machine without a display is taken to have none.
uint16_t mouse_driver_reset() {
    return sdl_host_open() ? 0xFFFF : 0;
}
void mouse_driver_set_horizontal_range(int16_t, int16_t) {}
void mouse_driver_set_vertical_range(int16_t, int16_t) {}
void mouse_driver_set_ratio(int16_t, int16_t) {}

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
