// The null host's display: the shared mode list over a memory framebuffer that nothing shows.
//   host_display_available  true: the shared mode list (shared/display/vbe_modes.cpp) is offered
//   vbe_set_mode            sizes the memory framebuffer for a listed mode and returns it
//   vbe_frame_presented     writes the frame's hash line if asked, then delivers the keys due
//   vbe_restore_text_mode   gives the framebuffer back
#include <cinttypes>

#include "hosts/null/null_host.h"
#include "kit/display/frame_hash.h"
#include "kit/display/memory_framebuffer.h"
#include "kit/display/vbe_modes.h"
#include "kit/host/host.h"
#include "kit/keys/key_delivery.h"
#include "platform/display.h"

static MemoryFramebuffer framebuffer = {};
static uint32_t frames_presented = 0;
static uint8_t rgb_frame[kVbeLargestModePixels * 3];

bool host_display_available() {
    return true;
}

uint8_t* vbe_set_mode(int32_t mode) {
    return memory_framebuffer_set_mode(&framebuffer, mode);
}

void vbe_frame_presented() {
    ++frames_presented;
    if (null_settings.hash_lines != nullptr && framebuffer.pixels != nullptr) {
        memory_framebuffer_rgb(framebuffer, rgb_frame);
        const std::size_t bytes = static_cast<std::size_t>(framebuffer.mode.x_resolution) *
                                  static_cast<std::size_t>(framebuffer.mode.y_resolution) * 3;
        std::fprintf(null_settings.hash_lines, "%" PRIu32 " %016" PRIx64 "\n", frames_presented,
                     frame_hash(rgb_frame, bytes));
    }
    // Every host does this after a present: the keys due after this many frames reach the show.
    key_delivery_frame(frames_presented);
}

void vbe_restore_text_mode() {
    memory_framebuffer_release(&framebuffer);
}
