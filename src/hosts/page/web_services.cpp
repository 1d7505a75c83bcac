// The rest of the browser host: a display and a mouse are always there, the console has no input
// of its own (the keyboard handler reads every key), and the operations the page does for the
// player: the waits return to the browser while they last, the console panel collects a hidden
// run's output apart, the music pauses and moves.
#include <emscripten.h>

#include <cstdio>

#include "hosts/page/web_host.h"
#include "kit/host/host.h"
#include "kit/player/player.h"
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

// The keys the player recorded or replays.
KeyScript host_key_script() {
    return player_key_script();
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

namespace {

int64_t refresh_us() {
    return static_cast<int64_t>(web_refresh_ms() * 1000.0);
}

// The page's events run while the show waits: with no time to wait there is nothing to handle.
void handle_events(uint32_t milliseconds) {
    if (milliseconds > 0) web_page_viewer(milliseconds);
}

void console_hidden(bool hidden) {
    // What was written so far belongs to the side it was written on.
    std::fflush(stdout);
    std::fflush(stderr);
    web_console_hidden(hidden ? 1 : 0);
}

void music_paused(bool paused) {
    web_audio_pause(paused ? 1 : 0);
}

}  // namespace

bool web_display_wait_refresh(int64_t due_us) {
    return web_page_frame_at(due_us < 0 ? -1.0 : static_cast<double>(due_us) / 1000.0) != 0;
}

void web_register_player() {
    PlayerHost host{};
    host.now_us = web_now_us;
    host.refresh_us = refresh_us;
    host.handle_events = handle_events;
    host.wait_refresh = web_display_wait_refresh;
    host.draw = web_display_draw;
    host.idle_ms = 250;
    host.console_hidden = console_hidden;
    host.music_paused = music_paused;
    host.music_position = web_audio_position;
    player_set_host(host);
}

void web_rewind_host() {
    web_run_rewound();
}

void keyboard_source_poll() {
    player_poll();
}

void clock_wait_ms(uint32_t milliseconds) {
    player_wait_ms(milliseconds);
}
