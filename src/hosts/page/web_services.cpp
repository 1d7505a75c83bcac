// The rest of the browser host: a display and a mouse are always there, the console has no input
// of its own (the keyboard handler reads every key), and the page's part of the player's host:
// the waits return to the browser while they last, the console panel collects a hidden run's
// output apart, the music pauses and moves.
#include <emscripten.h>

#include <cstdio>

#include "hosts/page/web_host.h"
#include "kit/host/host.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/keyboard_source.h"

EM_ASYNC_JS(int, web_page_frame_at, (double due_ms),
            { return await Module.demoHost.frameAt(due_ms); });
EM_ASYNC_JS(void, web_page_viewer, (double milliseconds),
            { await Module.demoHost.viewerOrTimeout(milliseconds); });
EM_JS(void, web_console_hidden, (int hidden), { Module.demoHost.consoleHidden(hidden != 0); });
EM_JS(void, web_run_rewound, (), { Module.demoHost.runRewound(); });
EM_JS(void, web_audio_pause, (int paused), { Module.demoHost.audioPause(paused != 0); });
EM_JS(void, web_audio_position, (double seconds), { Module.demoHost.audioPosition(seconds); });
EM_JS(double, web_refresh_ms, (), { return Module.demoHost.refreshMs(); });

bool host_display_available() {
    return true;
}

bool host_mouse_present() {
    return true;
}

int32_t console_key_waiting() {
    return 0;
}
int32_t console_read_key() {
    return -1;
}

int64_t web_now_us() {
    return static_cast<int64_t>(emscripten_get_now() * 1000.0);
}

int64_t host_now_us() {
    return web_now_us();
}

int64_t host_refresh_us() {
    return static_cast<int64_t>(web_refresh_ms() * 1000.0);
}

// The page is there until it is closed, and the show with it.
bool host_showing() {
    return true;
}

// The page's events run while the show waits: with no time to wait there is nothing to handle.
void host_handle_events(uint32_t milliseconds) {
    if (milliseconds > 0) web_page_viewer(milliseconds);
}

bool host_wait_refresh(int64_t due_us) {
    return web_page_frame_at(due_us < 0 ? -1.0 : static_cast<double>(due_us) / 1000.0) != 0;
}

void host_draw() {
    web_display_draw();
}

// The canvas keeps what was drawn, and the page draws its own texts.
void host_idle() {}

uint32_t host_idle_ms() {
    return 250;
}

void host_console_hidden(bool hidden) {
    // What was written so far belongs to the side it was written on.
    std::fflush(stdout);
    std::fflush(stderr);
    web_console_hidden(hidden ? 1 : 0);
}

void host_music_paused(bool paused) {
    web_audio_pause(paused ? 1 : 0);
}

void host_music_position(double seconds) {
    web_audio_position(seconds);
}

void web_rewind_host() {
    web_run_rewound();
}
