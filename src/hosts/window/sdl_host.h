// Pieces of the window host that its files share. Everything here runs on the main thread.
#pragma once
#include <cstddef>
#include <cstdint>

#define SDL_MAIN_HANDLED
#include <SDL.h>

// The window: opened (hidden) with its renderer on the first call; true when the host has one.
// A machine where no window can be opened answers false every time, and SDL stays shut.
bool sdl_host_open();
// Why the window could not be opened (SDL's reason), or "".
const char* sdl_host_open_error();
// True while the window is open, without trying to open it.
bool sdl_host_is_open();
SDL_Window* sdl_host_window();
SDL_Renderer* sdl_host_renderer();
// Fullscreen on and off.
void sdl_host_toggle_fullscreen();
// Closes the window and shuts SDL's video down; a later sdl_host_open opens it again unless the
// viewer closed it.
void sdl_host_shut();

// True once the viewer has closed the window: the show is then ending, nothing is shown any more
// and nothing waits for the display.
bool sdl_host_closed();
// One refresh of the window's display, in performance counter ticks.
uint64_t sdl_host_refresh_period();
// The performance counter in microseconds.
int64_t sdl_host_now_us();

// Handles every pending event.
void sdl_host_pump_events();
// Waits at most `milliseconds` for an event, then handles it and every other pending one.
void sdl_host_wait_events(uint32_t milliseconds);
// True (once) when the window has been uncovered or resized since the last call, so that the last
// frame should be drawn again.
bool sdl_host_take_redraw();

// The display's part of the player's host (kit/host/host.h), in sdl_display.cpp: host_draw puts
// the frame just presented into the window; host_wait_refresh waits for a refresh; host_idle does
// what a frame that stays needs now and then (a screenshot asked for, the texts redrawn as they
// change, a redraw the window asked for, the record written).
// Writes the frame on screen to the screenshot folder: while the frame stays on screen, now; while
// the show runs (or a seek is under way), the next frame drawn. The file is named after the frame.
void sdl_display_request_screenshot();

// Keyboard: a key event with its SDL scancode (a USB HID usage). The host's own keys (Ctrl and Alt
// combinations) are handled here and never reach the show; every other key goes to the player.
// `modifiers` is SDL's modifier state with the event.
void sdl_keyboard_key(uint32_t hid_usage, bool pressed, bool repeat, uint16_t modifiers);
// The keyboard's focus went elsewhere: the show is sent the releases of every key it holds.
void sdl_keyboard_focus_lost();
// Which show keys the viewer holds now, by the show's key code.
void sdl_keyboard_physical(uint8_t held[256]);
// Forgets the keys seen pressed (the window is gone).
void sdl_keyboard_forget_held();

// The overlay, the help and the messages, drawn over the picture in `view` (output pixels).
struct ViewRect;
void sdl_texts_draw(SDL_Renderer* renderer, const ViewRect& view, int64_t now_us);
// Whether any text is on show (so that the frame on screen needs redrawing as it changes).
bool sdl_texts_visible(int64_t now_us);
void sdl_texts_release();

// --record: the record is written whole to `path` now, at most once a second while it changes
// (sdl_record_tick), and at the end; a device or a named pipe gets it once, at the end. False
// (with a reason) when `path` is refused (a folder, a socket) or the first write fails. A later
// failure is told on standard error and in the window; sdl_record_finish then answers false.
bool sdl_record_begin(const char* path, const char* header, char* error, std::size_t error_size);
void sdl_record_tick(int64_t now_us);
bool sdl_record_finish();
