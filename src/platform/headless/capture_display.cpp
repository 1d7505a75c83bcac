// The headless display: a frame sink with the same mode list as the window. Each presented frame
// goes to the capture's frame sink as RGB24; scripted key events are delivered after each present.
#include "platform/common/memory_framebuffer.h"
#include "platform/common/vbe_modes.h"
#include "platform/display.h"
#include "platform/headless/capture.h"
#include "platform/headless/capture_host.h"

CaptureSettings capture_settings = {nullptr, 0, nullptr, 60, 1};

static MemoryFramebuffer framebuffer = {};
static uint32_t frames_presented = 0;
// The presented frame in RGB24; big enough for the largest listed mode.
static uint8_t rgb_frame[640 * 480 * 3];

uint32_t capture_frames_presented() {
    return frames_presented;
}

VbeDetectResult vbe_detect() {
    return VbeDetectResult{0x0200, vbe_mode_list, 1};
}

int32_t vbe_get_mode_info(int32_t mode, ModeInfo* info) {
    return vbe_mode_describe(mode, info) ? 1 : 0;
}

uint8_t* vbe_set_mode(int32_t mode) {
    return memory_framebuffer_set_mode(&framebuffer, mode);
}

void vbe_frame_presented() {
    if (capture_settings.frame_sink != nullptr && framebuffer.pixels != nullptr) {
        memory_framebuffer_rgb(framebuffer, rgb_frame);
        capture_settings.frame_sink(rgb_frame, framebuffer.mode.x_resolution,
                                    framebuffer.mode.y_resolution);
    }
    ++frames_presented;
    capture_deliver_events(frames_presented);
}

void vbe_restore_text_mode() {
    memory_framebuffer_release(&framebuffer);
}

void capture_rewind_display() {
    vbe_restore_text_mode();
    frames_presented = 0;
}
