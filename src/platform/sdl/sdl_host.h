// Pieces of the window host that its files share. Everything here runs on the main thread.
#pragma once
#include <cstddef>
#include <cstdint>

#define SDL_MAIN_HANDLED
#include <SDL.h>

// The window: opened (hidden) with its renderer on the first call; true when the host has one.
// A machine where no window can be opened answers false every time, and SDL stays shut.
bool sdl_host_open();
// True while the window is open, without trying to open it.
bool sdl_host_is_open();
SDL_Window* sdl_host_window();
SDL_Renderer* sdl_host_renderer();
// Closes the window and shuts SDL's video down; a later sdl_host_open opens it again unless the
// viewer closed it.
void sdl_host_shut();

// True once the viewer has closed the window: the show is then ending, nothing is shown any more
// and nothing waits for the display.
bool sdl_host_closed();
// One refresh of the window's display, in performance counter ticks.
uint64_t sdl_host_refresh_period();

// Handles every pending event.
void sdl_host_pump_events();
// Waits at most `milliseconds` for an event, then handles it and every other pending one.
void sdl_host_wait_events(uint32_t milliseconds);
// True (once) when the window has been uncovered or resized since the last call, so that the last
// frame should be drawn again.
bool sdl_host_take_redraw();

// Draws the last presented frame again, without pacing.
void sdl_display_redraw();

// Keyboard: a key event with its SDL scancode (a USB HID usage), as scan code bytes for the
// attached handler.
void sdl_keyboard_key(uint32_t hid_usage, bool pressed, bool repeat);
// Sends the releases of every key seen pressed and not yet released.
void sdl_keyboard_release_held();
// Forgets the keys seen pressed, sending nothing.
void sdl_keyboard_forget_held();
