// The browser display: the mode list of the desktop hosts over a framebuffer in the module's
// memory. Each presented frame is widened to RGBA and drawn on the page's canvas; then the frame
// loop returns to the browser until its next animation frame, which paces the show at the
// display's refresh rate as the window's vsync does.
#include <emscripten.h>

#include <cstdlib>
#include <cstring>

#include "platform/common/vbe_modes.h"
#include "platform/display.h"
#include "platform/web/web_host.h"

EM_JS(void, web_canvas_set_size, (int width, int height),
      { Module.demoHost.setCanvasSize(width, height); });
EM_JS(void, web_canvas_draw, (const uint8_t* rgba, int width, int height), {
    Module.demoHost.drawFrame(HEAPU8.subarray(rgba, rgba + width * height * 4), width, height);
});
EM_JS(void, web_canvas_text_mode, (), { Module.demoHost.textMode(); });
EM_JS(void, web_report_frame_hash, (uint32_t high, uint32_t low),
      { Module.demoHost.frameHash(high >>> 0, low >>> 0); });
EM_ASYNC_JS(void, web_wait_for_animation_frame, (), { await Module.demoHost.nextFrame(); });

static uint8_t* framebuffer = nullptr;
static ModeInfo active_mode = {};
static uint32_t frames_presented = 0;

// Big enough for the largest listed mode.
static uint8_t rgb_frame[640 * 480 * 3];
static uint8_t rgba_frame[640 * 480 * 4];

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
    web_canvas_set_size(info.x_resolution, info.y_resolution);
    return framebuffer;
}

// The frame as the viewer sees it, RGB24 rows top to bottom: 32-bit pixels are blue, green, red,
// unused; 5-6-5 pixels are widened by repeating their top bits; 8 and 24 bits show black.
static void frame_to_rgb(int32_t pixels) {
    if (active_mode.bits_per_pixel == 32) {
        for (int32_t i = 0; i < pixels; ++i) {
            rgb_frame[i * 3 + 0] = framebuffer[i * 4 + 2];
            rgb_frame[i * 3 + 1] = framebuffer[i * 4 + 1];
            rgb_frame[i * 3 + 2] = framebuffer[i * 4 + 0];
        }
    } else if (active_mode.bits_per_pixel == 16) {
        for (int32_t i = 0; i < pixels; ++i) {
            const uint32_t v = framebuffer[i * 2] | (framebuffer[i * 2 + 1] << 8);
            const uint32_t r5 = (v >> 11) & 31, g6 = (v >> 5) & 63, b5 = v & 31;
            rgb_frame[i * 3 + 0] = static_cast<uint8_t>((r5 << 3) | (r5 >> 2));
            rgb_frame[i * 3 + 1] = static_cast<uint8_t>((g6 << 2) | (g6 >> 4));
            rgb_frame[i * 3 + 2] = static_cast<uint8_t>((b5 << 3) | (b5 >> 2));
        }
    } else {
        std::memset(rgb_frame, 0, static_cast<std::size_t>(pixels) * 3);
    }
}

void vbe_frame_presented() {
    const int32_t width = active_mode.x_resolution;
    const int32_t height = active_mode.y_resolution;
    const int32_t pixels = width * height;
    if (framebuffer != nullptr && pixels > 0) {
        frame_to_rgb(pixels);
        for (int32_t i = 0; i < pixels; ++i) {
            rgba_frame[i * 4 + 0] = rgb_frame[i * 3 + 0];
            rgba_frame[i * 4 + 1] = rgb_frame[i * 3 + 1];
            rgba_frame[i * 4 + 2] = rgb_frame[i * 3 + 2];
            rgba_frame[i * 4 + 3] = 255;
        }
        web_canvas_draw(rgba_frame, width, height);
        if (web_frame_hashes_enabled()) {
            const uint64_t hash = web_fnv1a(rgb_frame, static_cast<uint32_t>(pixels) * 3);
            web_report_frame_hash(static_cast<uint32_t>(hash >> 32), static_cast<uint32_t>(hash));
        }
    }
    ++frames_presented;
    web_wait_for_animation_frame();
    web_deliver_keys(frames_presented);
}

void vbe_restore_text_mode() {
    std::free(framebuffer);
    framebuffer = nullptr;
    active_mode = ModeInfo{};
    web_canvas_text_mode();
}

uint64_t web_fnv1a(const uint8_t* data, uint32_t length) {
    uint64_t h = 14695981039346656037ull;
    for (uint32_t i = 0; i < length; ++i) {
        h ^= data[i];
        h *= 1099511628211ull;
    }
    return h;
}
