// The browser display: the mode list of the desktop hosts over a framebuffer in the module's
// memory. Each presented frame is widened to RGBA and drawn on the page's canvas; then the frame
// loop returns to the browser until its next animation frame, which paces the show at the
// display's refresh rate as the window's vsync does.
#include <emscripten.h>

#include "platform/display.h"
#include "platform/shared/frame_hash.h"
#include "platform/shared/key_delivery.h"
#include "platform/shared/memory_framebuffer.h"
#include "platform/shared/vbe_modes.h"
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

static MemoryFramebuffer framebuffer = {};
static uint32_t frames_presented = 0;

// Big enough for the largest listed mode.
static uint8_t rgb_frame[kVbeLargestModePixels * 3];
static uint8_t rgba_frame[kVbeLargestModePixels * 4];

uint8_t* vbe_set_mode(int32_t mode) {
    uint8_t* pixels = memory_framebuffer_set_mode(&framebuffer, mode);
    if (pixels != nullptr)
        web_canvas_set_size(framebuffer.mode.x_resolution, framebuffer.mode.y_resolution);
    return pixels;
}

void vbe_frame_presented() {
    const int32_t width = framebuffer.mode.x_resolution;
    const int32_t height = framebuffer.mode.y_resolution;
    const int32_t pixels = width * height;
    if (framebuffer.pixels != nullptr && pixels > 0) {
        memory_framebuffer_rgb(framebuffer, rgb_frame);
        for (int32_t i = 0; i < pixels; ++i) {
            rgba_frame[i * 4 + 0] = rgb_frame[i * 3 + 0];
            rgba_frame[i * 4 + 1] = rgb_frame[i * 3 + 1];
            rgba_frame[i * 4 + 2] = rgb_frame[i * 3 + 2];
            rgba_frame[i * 4 + 3] = 255;
        }
        web_canvas_draw(rgba_frame, width, height);
        if (web_frame_hashes_enabled()) {
            const uint64_t hash = frame_hash(rgb_frame, static_cast<std::size_t>(pixels) * 3);
            web_report_frame_hash(static_cast<uint32_t>(hash >> 32), static_cast<uint32_t>(hash));
        }
    }
    ++frames_presented;
    web_wait_for_animation_frame();
    key_delivery_frame(frames_presented);
}

void vbe_restore_text_mode() {
    memory_framebuffer_release(&framebuffer);
    web_canvas_text_mode();
}
