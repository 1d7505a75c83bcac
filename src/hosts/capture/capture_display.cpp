// The headless display: a frame sink with the same mode list as the window. Each presented frame
// goes to the capture's sinks as it is and as RGB24; scripted key events are delivered after each
// present.
#include "hosts/capture/capture.h"
#include "hosts/capture/capture_host.h"
#include "kit/display/memory_framebuffer.h"
#include "kit/display/vbe_modes.h"
#include "kit/keys/key_delivery.h"
#include "platform/display.h"

CaptureSettings capture_settings = {nullptr, 0, nullptr, 60, 1};

static MemoryFramebuffer framebuffer = {};
static uint32_t frames_presented = 0;
// The presented frame in RGB24; big enough for the largest listed mode.
static uint8_t rgb_frame[kVbeLargestModePixels * 3];

uint32_t capture_frames_presented() {
    return frames_presented;
}

uint8_t* vbe_set_mode(int32_t mode) {
    return memory_framebuffer_set_mode(&framebuffer, mode);
}

void vbe_frame_presented() {
    if (capture_settings.framebuffer_sink != nullptr && framebuffer.pixels != nullptr)
        capture_settings.framebuffer_sink(framebuffer);
    if (capture_settings.frame_sink != nullptr && framebuffer.pixels != nullptr) {
        memory_framebuffer_rgb(framebuffer, rgb_frame);
        capture_settings.frame_sink(rgb_frame, framebuffer.mode.x_resolution,
                                    framebuffer.mode.y_resolution);
    }
    ++frames_presented;
    key_delivery_frame(frames_presented);
}

void vbe_restore_text_mode() {
    if (capture_settings.shutdown_sink != nullptr) capture_settings.shutdown_sink();
    memory_framebuffer_release(&framebuffer);
}

void capture_rewind_display() {
    memory_framebuffer_release(&framebuffer);
    frames_presented = 0;
}
