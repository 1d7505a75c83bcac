// The rest of the browser host: a display and a mouse are always there, the console has no input
// of its own (the keyboard handler reads every key), the waits return to the browser while they
// last, and the console panel and the music follow the player.
#include <emscripten.h>

#include <cstdio>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/keyboard_source.h"
#include "platform/shared/host/host.h"
#include "platform/shared/player/player.h"
#include "platform/web/web_host.h"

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

// The show's texts through C stdio, which the page's console panel shows.
void console_write_output(const char* text) {
    std::fputs(text, stdout);
}
void console_flush_output() {
    std::fflush(stdout);
}
void console_write_error(const char* text) {
    std::fputs(text, stderr);
}

int64_t web_now_us() {
    return static_cast<int64_t>(emscripten_get_now() * 1000.0);
}

int64_t web_refresh_us() {
    return static_cast<int64_t>(web_refresh_ms() * 1000.0);
}

void web_wait_frame_at(int64_t due_us) {
    // The viewer's actions end a wait early; the frame waits on unless it is to stop.
    while (web_page_frame_at(due_us < 0 ? -1.0 : static_cast<double>(due_us) / 1000.0) == 0) {
        web_follow_player();
        if (player_hidden() || player_paused()) return;
    }
}

void web_wait_viewer(uint32_t milliseconds) {
    web_page_viewer(milliseconds);
}

void web_follow_player() {
    static bool hidden_before = false;
    static bool music_paused = false;
    const int64_t refresh_us = web_refresh_us();
    player_set_display_rate(
        refresh_us > 1000 ? static_cast<uint32_t>((1000000 + refresh_us / 2) / refresh_us) : 60);
    const bool hidden = player_hidden();
    if (hidden != hidden_before) {
        // What was written so far belongs to the side it was written on.
        std::fflush(stdout);
        std::fflush(stderr);
        web_console_hidden(hidden ? 1 : 0);
        hidden_before = hidden;
    }
    // Moved before it goes on, so that nothing of the old place is heard.
    double seconds = 0;
    if (player_take_music_position(&seconds)) web_audio_position(seconds);
    const bool pause = player_music_paused();
    if (pause != music_paused) {
        web_audio_pause(pause ? 1 : 0);
        music_paused = pause;
    }
}

void web_rewind_host() {
    web_run_rewound();
}

// A wait for a key gives the page a moment to hand over the viewer's keys.
void keyboard_source_poll() {
    web_display_catch_up();
    if (!player_hidden()) web_wait_viewer(10);
    web_follow_player();
    player_deliver();
}

// The time stands still while the player is paused; a seek ends the wait at once.
void clock_wait_ms(uint32_t milliseconds) {
    int64_t left_us = static_cast<int64_t>(milliseconds) * 1000;
    int64_t last = web_now_us();
    for (;;) {
        web_follow_player();
        if (player_hidden()) return;
        web_display_catch_up();
        player_deliver();
        const int64_t now = web_now_us();
        if (!player_paused()) left_us -= now - last;
        last = now;
        if (left_us <= 0) return;
        const int64_t slice_ms = player_paused() ? 250 : (left_us + 999) / 1000;
        web_wait_viewer(static_cast<uint32_t>(slice_ms < 250 ? slice_ms : 250));
    }
}
