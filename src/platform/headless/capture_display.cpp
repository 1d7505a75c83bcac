// The headless display: a frame sink with the same mode list as the window. Each presented frame
// goes to the capture's frame sink as RGB24; scripted key events are delivered after each present.
#include <cstdlib>
#include <cstring>

#include "platform/common/vbe_modes.h"
#include "platform/display.h"
#include "platform/headless/capture.h"
#include "platform/headless/capture_host.h"

CaptureSettings capture_settings = {nullptr, 0, nullptr, 60, 1};

static uint8_t* framebuffer = nullptr;
static ModeInfo active_mode = {};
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
    ModeInfo info;
    if (!vbe_mode_describe(mode & ~kVbeLinearFramebufferFlag, &info)) return nullptr;
    const std::size_t bytes = static_cast<std::size_t>(info.x_resolution) *
                              static_cast<std::size_t>(info.y_resolution) *
                              static_cast<std::size_t>(info.bits_per_pixel / 8);
    uint8_t* block = static_cast<uint8_t*>(std::realloc(framebuffer, bytes > 0 ? bytes : 1));
    if (block == nullptr) return nullptr;
    framebuffer = block;
    std::memset(framebuffer, 0, bytes);
    active_mode = info;
    return framebuffer;
}

const uint8_t* capture_framebuffer(ModeInfo* info) {
    *info = active_mode;
    return framebuffer;
}

void vbe_frame_presented() {
    if (capture_settings.frame_sink != nullptr && framebuffer != nullptr) {
        capture_frame_rgb(rgb_frame);
        capture_settings.frame_sink(rgb_frame, active_mode.x_resolution, active_mode.y_resolution);
    }
    ++frames_presented;
    capture_deliver_events(frames_presented);
}

void vbe_restore_text_mode() {
    std::free(framebuffer);
    framebuffer = nullptr;
    active_mode = ModeInfo{};
}

void capture_rewind_display() {
    vbe_restore_text_mode();
    frames_presented = 0;
}

// Frames as the viewer saw them: RGB24, rows top to bottom; 5-6-5 pixels widened by repeating
// their top bits.
void capture_frame_rgb(uint8_t* out) {
    const int32_t w = active_mode.x_resolution;
    const int32_t h = active_mode.y_resolution;
    const int32_t n = w * h;
    if (framebuffer == nullptr || n <= 0) return;
    if (active_mode.bits_per_pixel == 32) {
        for (int32_t i = 0; i < n; ++i) {
            out[i * 3 + 0] = framebuffer[i * 4 + 2];
            out[i * 3 + 1] = framebuffer[i * 4 + 1];
            out[i * 3 + 2] = framebuffer[i * 4 + 0];
        }
    } else if (active_mode.bits_per_pixel == 16) {
        for (int32_t i = 0; i < n; ++i) {
            const uint32_t v = framebuffer[i * 2] | (framebuffer[i * 2 + 1] << 8);
            const uint32_t r5 = (v >> 11) & 31, g6 = (v >> 5) & 63, b5 = v & 31;
            out[i * 3 + 0] = static_cast<uint8_t>((r5 << 3) | (r5 >> 2));
            out[i * 3 + 1] = static_cast<uint8_t>((g6 << 2) | (g6 >> 4));
            out[i * 3 + 2] = static_cast<uint8_t>((b5 << 3) | (b5 >> 2));
        }
    } else {
        std::memset(out, 0, static_cast<std::size_t>(n) * 3);
    }
}
