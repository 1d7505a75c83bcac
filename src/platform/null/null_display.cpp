// The null host's display: the shared mode list over a memory framebuffer that nothing shows.
//   host_display_available  true: vbe_detect and vbe_get_mode_info (shared/display/vbe_modes.cpp)
//   offer
//                           the mode list
//   vbe_set_mode            sizes the memory framebuffer for a listed mode and returns it
//   vbe_frame_presented     nothing: the frame goes nowhere
//   vbe_restore_text_mode   gives the framebuffer back
#include "platform/display.h"
#include "platform/shared/display/memory_framebuffer.h"
#include "platform/shared/host/host.h"

static MemoryFramebuffer framebuffer = {};

bool host_display_available() {
    return true;
}

uint8_t* vbe_set_mode(int32_t mode) {
    return memory_framebuffer_set_mode(&framebuffer, mode);
}

void vbe_frame_presented() {}

void vbe_restore_text_mode() {
    memory_framebuffer_release(&framebuffer);
}
