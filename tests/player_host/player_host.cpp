#include "player_host/player_host.h"

#include "driver/show_reset.h"
#include "kit/display/memory_framebuffer.h"
#include "kit/host/host.h"
#include "kit/keys/key_delivery.h"
#include "os/console_mute.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/keyboard_source.h"

PlayerHostHooks player_host_hooks = {nullptr, nullptr};

namespace {

MemoryFramebuffer framebuffer = {};

// The console follows the player: muted while it runs unseen.
void follow() {
    if (player_hidden())
        console_mute();
    else
        console_unmute();
}

}  // namespace

bool host_display_available() {
    return true;
}

bool host_mouse_present() {
    return true;
}

KeyScript host_key_script() {
    return player_key_script();
}

uint8_t* vbe_set_mode(int32_t mode) {
    return memory_framebuffer_set_mode(&framebuffer, mode);
}

void vbe_frame_presented() {
    const PresentKind kind = player_present();
    if (kind == PresentKind::hidden) return;
    follow();
    if (player_host_hooks.shown != nullptr) player_host_hooks.shown(kind, framebuffer);
    follow();
    if (player_hidden()) return;
    player_deliver();
    follow();
}

void vbe_restore_text_mode() {
    memory_framebuffer_release(&framebuffer);
}

void keyboard_source_poll() {
    player_deliver();
    follow();
}

void clock_wait_ms(uint32_t) {
    if (player_hidden()) return;
    if (player_host_hooks.pause != nullptr) player_host_hooks.pause();
    follow();
    if (player_hidden()) return;
    player_deliver();
    follow();
}

int player_host_run() {
    // As a fresh process starts, whatever ran before in this one.
    show_reset();
    key_delivery_rewind();
    memory_framebuffer_release(&framebuffer);
    const int status = player_run_show(nullptr);
    console_unmute();
    return status;
}
