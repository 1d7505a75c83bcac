// The window display: the shared mode list and memory framebuffer, each presented frame shown in
// the window, scaled by whole factors, at the player's pace; the player's texts over it. While a
// seek runs the show again unseen, nothing is drawn and the window stays as it is.
#include <cstdio>

#include "hosts/window/sdl_host.h"
#include "hosts/window/sdl_layout.h"
#include "kit/display/memory_framebuffer.h"
#include "kit/display/vbe_modes.h"
#include "kit/player/player.h"
#include "kit/png/screenshot_file.h"
#include "platform/display.h"

static MemoryFramebuffer framebuffer = {};
static SDL_Texture* texture = nullptr;
static FramePacer pacer = {};
static bool screenshot_wanted = false;
static int64_t drawn_us = 0;      // when the window was last drawn
static bool texts_drawn = false;  // whether that drawing had texts over the picture

// 16-bit frames are shown as the display's 5-6-5 pixels (the colour reduction stays visible);
// 32-bit frames in the frame format itself, bytes blue, green, red and an unused one.
static Uint32 texture_format(const ModeInfo& info) {
    switch (info.bits_per_pixel) {
        case 16:
            return SDL_PIXELFORMAT_RGB565;
        case 32:
            return SDL_BYTEORDER == SDL_LIL_ENDIAN ? SDL_PIXELFORMAT_XRGB8888
                                                   : SDL_PIXELFORMAT_BGRX8888;
        default:
            return SDL_PIXELFORMAT_UNKNOWN;  // 8 and 24 bits show nothing
    }
}

static void release_texture() {
    if (texture != nullptr) SDL_DestroyTexture(texture);
    texture = nullptr;
}

// A screenshot asked for is taken now: paused, only on the frame the steps asked for land on,
// however fast they came.
static bool screenshot_due() {
    return screenshot_wanted && (!player_paused() || player_holds_frame());
}

static bool showing() {
    return sdl_host_is_open() && !sdl_host_closed();
}

static void draw() {
    SDL_Renderer* renderer = sdl_host_renderer();
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    int output_w = 0, output_h = 0;
    if (SDL_GetRendererOutputSize(renderer, &output_w, &output_h) == 0) {
        const ViewRect view = fit_frame(output_w, output_h, 320, 240);
        if (texture != nullptr && view.w > 0 && view.h > 0) {
            const SDL_Rect target{view.x, view.y, view.w, view.h};
            SDL_RenderCopy(renderer, texture, nullptr, &target);
        }
        drawn_us = sdl_host_now_us();
        texts_drawn = sdl_texts_visible(drawn_us);
        sdl_texts_draw(renderer, view, drawn_us);
    }
    SDL_RenderPresent(renderer);
}

// The framebuffer's frame into the texture.
static void take_frame() {
    if (texture != nullptr && framebuffer.pixels != nullptr)
        SDL_UpdateTexture(texture, nullptr, framebuffer.pixels,
                          static_cast<int>(memory_framebuffer_row_bytes(framebuffer.mode)));
}

// The frame on screen is the framebuffer's (it is taken right after a frame is drawn, or while
// the frame stays): written whole, numbered, beside the others.
static void write_screenshot() {
    screenshot_wanted = false;
    const int32_t width = framebuffer.mode.x_resolution, height = framebuffer.mode.y_resolution;
    if (framebuffer.pixels == nullptr || width <= 0 || height <= 0) return;
    static uint8_t rgb[kVbeLargestModePixels * 3];
    memory_framebuffer_rgb(framebuffer, rgb);
    char path[256], text[320];
    if (write_screenshot_file(rgb, width, height, player_presents(), path, sizeof path))
        std::snprintf(text, sizeof text, "saved %s (frame %u)", path, player_presents());
    else
        std::snprintf(text, sizeof text, "no screenshot: %s", path);
    player_message(text);
    draw();
}

static void wait_ticks(uint64_t ticks) {
    const uint64_t ms = ticks * 1000 / SDL_GetPerformanceFrequency();
    if (ms > 0) SDL_Delay(static_cast<Uint32>(ms));
}

// At a frame a refresh the pacer says how long to wait, and learns from how long drawing took.
static bool pacer_waited = false;
static uint64_t pacer_called = 0;

bool host_wait_refresh(int64_t due_us) {
    if (due_us == kNextRefresh) {
        wait_ticks(frame_pacer_wait(&pacer, SDL_GetPerformanceCounter()));
        pacer_called = SDL_GetPerformanceCounter();
        pacer_waited = true;
        return true;
    }
    const int64_t now = sdl_host_now_us();
    if (now >= due_us) return true;
    const int64_t ms = (due_us - now + 999) / 1000;
    sdl_host_wait_events(static_cast<uint32_t>(ms < 10 ? ms : 10));
    return sdl_host_now_us() >= due_us;
}

void host_draw() {
    if (!showing()) return;
    sdl_host_take_redraw();  // this frame is drawn anyway
    take_frame();
    draw();
    if (pacer_waited) {
        frame_pacer_presented(&pacer, pacer_called, SDL_GetPerformanceCounter(),
                              sdl_host_refresh_period());
        pacer_waited = false;
    }
    if (screenshot_due()) write_screenshot();
}

uint8_t* vbe_set_mode(int32_t mode) {
    if (!sdl_host_open() || memory_framebuffer_set_mode(&framebuffer, mode) == nullptr)
        return nullptr;
    const ModeInfo& info = framebuffer.mode;
    const int pitch = static_cast<int>(memory_framebuffer_row_bytes(info));
    release_texture();
    const Uint32 format = texture_format(info);
    if (format != SDL_PIXELFORMAT_UNKNOWN) {
        texture = SDL_CreateTexture(sdl_host_renderer(), format, SDL_TEXTUREACCESS_STREAMING,
                                    info.x_resolution, info.y_resolution);
        if (texture != nullptr) {
            SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);
            SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
            SDL_UpdateTexture(texture, nullptr, framebuffer.pixels, pitch);
        }
    }
    // A run of a seek keeps the window as it is until its frame comes.
    SDL_Window* window = sdl_host_window();
    if (!player_hidden() && !sdl_host_closed() &&
        (SDL_GetWindowFlags(window) & SDL_WINDOW_SHOWN) == 0) {
        SDL_ShowWindow(window);
        draw();
    }
    return framebuffer.pixels;
}

void host_idle() {
    if (showing()) {
        // The texts over a frame that stays are redrawn a few times a second as they change,
        // once more after the last has gone.
        const int64_t now = sdl_host_now_us();
        const bool texts = (texts_drawn || sdl_texts_visible(now)) && now - drawn_us >= 100000;
        if (screenshot_due())
            write_screenshot();
        else if (sdl_host_take_redraw() || texts)
            draw();
    }
    sdl_record_tick(sdl_host_now_us());
}

void sdl_display_request_screenshot() {
    screenshot_wanted = true;
    // A frame that stays is the framebuffer's now; otherwise the next frame drawn is taken.
    if (player_holds_frame() && showing()) write_screenshot();
}

void vbe_restore_text_mode() {
    release_texture();
    memory_framebuffer_release(&framebuffer);
    pacer = FramePacer{};
    pacer_waited = false;
    // A seek's runs keep the window.
    if (!player_hidden()) {
        sdl_texts_release();
        sdl_host_shut();
    }
}
