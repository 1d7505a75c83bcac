#include "kit/player/player_host.h"

#include "driver/show_reset.h"
#include "kit/host/host.h"
#include "kit/keys/key_delivery.h"
#include "os/console_mute.h"

PlayerHostHooks player_host_hooks = {nullptr, nullptr};
bool player_host_quiet = false;

namespace {

MemoryFramebuffer framebuffer = {};
int64_t clock_us = 0;

}  // namespace

bool host_display_available() {
    return true;
}

bool host_mouse_present() {
    return true;
}

uint8_t* vbe_set_mode(int32_t mode) {
    return memory_framebuffer_set_mode(&framebuffer, mode);
}

void vbe_restore_text_mode() {
    memory_framebuffer_release(&framebuffer);
}

// ---- The player's host: a display at 60 Hz that nobody waits for ----

int64_t host_now_us() {
    return clock_us;
}

int64_t host_refresh_us() {
    return 16667;
}

bool host_showing() {
    return true;
}

// The time waited passes at once; the viewer acts whenever the player waits for it.
void host_handle_events(uint32_t milliseconds) {
    clock_us += int64_t{milliseconds} * 1000;
    if (milliseconds == 0 || player_host_hooks.waiting == nullptr) return;
    player_host_hooks.waiting();
    player_follow();
}

bool host_wait_refresh(int64_t due_us) {
    if (due_us > clock_us) clock_us = due_us;
    clock_us += 1;
    return true;
}

void host_draw() {
    if (player_host_hooks.shown == nullptr) return;
    player_host_hooks.shown(player_arrived() ? PresentKind::arrived : PresentKind::shown,
                            framebuffer);
    player_follow();
}

void host_idle() {}

uint32_t host_idle_ms() {
    return 20;
}

// The console follows the player: muted while it runs unseen.
void host_console_hidden(bool hidden) {
    if (hidden)
        console_mute();
    else if (!player_host_quiet)
        console_unmute();
}

void host_music_paused(bool) {}

void host_music_position(double) {}

// ---- The module player: the silent device ----

void music_backend_open() {}

void music_backend_close() {}

bool music_backend_load(int32_t, const uint8_t*, std::size_t) {
    return true;
}

void music_backend_play(int32_t, int32_t) {}

void music_backend_stop() {}

void music_backend_free(int32_t) {}

int64_t player_host_now_us() {
    return clock_us;
}

int player_host_run() {
    // As a fresh process starts, whatever ran before in this one.
    show_reset();
    key_delivery_rewind();
    memory_framebuffer_release(&framebuffer);
    clock_us = 0;
    if (player_host_quiet) console_mute();
    const int status = player_run_show(nullptr);
    console_unmute();
    return status;
}
