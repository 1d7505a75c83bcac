// The host's flows the player runs (the present, the wait, the key poll), over the interactive
// host's functions of kit/host/host.h, and what the console and the music follow.
#include "kit/player/player.h"

#include "kit/host/host.h"
#include "kit/player/player_state.h"

using namespace player_internal;

namespace player_internal {

Followed followed = {};

}  // namespace player_internal

// ---- The host's waits and presents ----

namespace {

void show_frame() {
    player.behind = false;
    host_draw();
}

// Until the refresh at `due_us`, unless the show is paused, a seek begins or the viewer goes.
void wait_for_refresh(int64_t due_us) {
    while (!host_wait_refresh(due_us)) {
        player_follow();
        if (player_hidden() || player.paused || !host_showing()) return;
    }
    player_follow();
}

}  // namespace

void player_follow() {
    const int64_t refresh_us = host_refresh_us();
    player.display_hz =
        refresh_us > 1000 ? static_cast<uint32_t>((1000000 + refresh_us / 2) / refresh_us) : 60;
    const bool hidden = player_hidden();
    if (hidden != followed.console_hidden) {
        followed.console_hidden = hidden;
        host_console_hidden(hidden);
    }
    // Moved before it goes on, so that nothing of the old place is heard.
    double seconds = 0;
    if (player_take_music_position(&seconds)) host_music_position(seconds);
    const bool pause = player_music_paused();
    if (pause != followed.music_paused) {
        followed.music_paused = pause;
        host_music_paused(pause);
    }
}

void player_show_behind() {
    if (player.behind && !player_hidden() && host_showing()) show_frame();
}

void vbe_frame_presented() {
    if (player_present() == PresentKind::hidden) return;
    // Keys pressed since the last frame belong to this one.
    host_handle_events(0);
    player_follow();
    if (player_hidden()) return;
    if (!host_showing()) {
        player_deliver();
        return;
    }
    bool draw = true;
    if (!player.paused) {
        // A walk shows each frame it passes for a refresh.
        if (player.fps == kPaceDisplay || player.walk_to != 0) {
            wait_for_refresh(kNextRefresh);
        } else {
            const PaceStep step = player_pace(host_now_us(), host_refresh_us());
            draw = step.draw;
            if (draw) wait_for_refresh(step.due_us);
        }
        if (player_hidden()) return;
    }
    // Paused while it waited, the frame is shown at once, as a step would show it.
    if (draw)
        show_frame();
    else
        player.behind = true;
    while (player_holds_frame() && host_showing()) {
        player_show_behind();  // paused while a later frame was due in the same refresh
        host_idle();
        host_handle_events(host_idle_ms());
        player_follow();
        if (player_hidden()) return;
    }
    player_deliver();
    if (!player.behind) host_idle();
}

void clock_wait_ms(uint32_t milliseconds) {
    int64_t left_us = static_cast<int64_t>(milliseconds) * 1000;
    int64_t last = host_now_us();
    const int64_t idle_ms = host_idle_ms();
    for (;;) {
        host_handle_events(0);
        player_follow();
        if (player_hidden() || player.ended) return;
        player_show_behind();
        host_idle();
        player_deliver();
        const int64_t now = host_now_us();
        if (!player.paused) left_us -= now - last;
        last = now;
        if (left_us <= 0) return;
        // Rounded up, so the last slice does not spin on a zero timeout.
        int64_t slice_ms = player.paused ? idle_ms : (left_us + 999) / 1000;
        if (slice_ms > idle_ms) slice_ms = idle_ms;
        host_handle_events(static_cast<uint32_t>(slice_ms));
    }
}

void keyboard_source_poll() {
    // Nothing of the host's while a seek is under way: the framebuffer holds a frame of the runs
    // it hides, perhaps half drawn, and no screenshot may take it.
    if (!player_hidden()) {
        player_show_behind();
        host_idle();
    }
    host_handle_events(player_hidden() ? 0 : 10);
    player_follow();
    player_deliver();
}
