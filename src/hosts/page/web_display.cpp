// The browser display: the mode list of the desktop hosts over a framebuffer in the module's
// memory. Each frame the player shows is widened to RGBA and drawn on the page's canvas at the
// player's pace, in the animation frame it is due at; a frame a seek replays unseen is neither
// converted nor drawn, and nothing waits for it (the player decides).
#include <emscripten.h>

#include "hosts/page/web_host.h"
#include "kit/display/frame_hash.h"
#include "kit/display/memory_framebuffer.h"
#include "kit/display/vbe_modes.h"
#include "kit/player/player.h"
#include "platform/display.h"

EM_JS(void, web_canvas_set_size, (int width, int height),
      { Module.demoHost.setCanvasSize(width, height); });
EM_JS(void, web_canvas_draw, (const uint8_t* rgba, int width, int height), {
    Module.demoHost.drawFrame(HEAPU8.subarray(rgba, rgba + width * height * 4), width, height);
});
EM_JS(void, web_canvas_text_mode, (), { Module.demoHost.textMode(); });
EM_JS(void, web_report_frame_hash, (uint32_t frame, uint32_t high, uint32_t low),
      { Module.demoHost.frameHash(frame >>> 0, high >>> 0, low >>> 0); });

static MemoryFramebuffer framebuffer = {};

// Big enough for the largest listed mode.
static uint8_t rgb_frame[kVbeLargestModePixels * 3];
static uint8_t rgba_frame[kVbeLargestModePixels * 4];

void web_display_draw() {
    const int32_t width = framebuffer.mode.x_resolution;
    const int32_t height = framebuffer.mode.y_resolution;
    const int32_t pixels = width * height;
    if (framebuffer.pixels == nullptr || pixels <= 0) return;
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
        web_report_frame_hash(player_presents(), static_cast<uint32_t>(hash >> 32),
                              static_cast<uint32_t>(hash));
    }
}

uint8_t* vbe_set_mode(int32_t mode) {
    uint8_t* pixels = memory_framebuffer_set_mode(&framebuffer, mode);
    // A seek's runs leave the canvas as it is until their frame comes.
    if (pixels != nullptr && !player_hidden())
        web_canvas_set_size(framebuffer.mode.x_resolution, framebuffer.mode.y_resolution);
    return pixels;
}

void vbe_restore_text_mode() {
    player_show_behind();
    memory_framebuffer_release(&framebuffer);
    if (!player_hidden()) web_canvas_text_mode();
}
