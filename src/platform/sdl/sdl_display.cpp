// The window display: the shared mode list and memory framebuffer, each presented frame shown in
// the window, scaled by whole factors, one frame a display refresh.
#include "platform/display.h"
#include "platform/sdl/sdl_host.h"
#include "platform/sdl/sdl_layout.h"
#include "platform/shared/memory_framebuffer.h"

static MemoryFramebuffer framebuffer = {};
static SDL_Texture* texture = nullptr;
static FramePacer pacer = {};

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

static void draw() {
    SDL_Renderer* renderer = sdl_host_renderer();
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    int output_w = 0, output_h = 0;
    if (texture != nullptr && SDL_GetRendererOutputSize(renderer, &output_w, &output_h) == 0) {
        const ViewRect view = fit_frame(output_w, output_h, framebuffer.mode.x_resolution,
                                        framebuffer.mode.y_resolution);
        if (view.w > 0 && view.h > 0) {
            const SDL_Rect target{view.x, view.y, view.w, view.h};
            SDL_RenderCopy(renderer, texture, nullptr, &target);
        }
    }
    SDL_RenderPresent(renderer);
}

static void wait_ticks(uint64_t ticks) {
    const uint64_t ms = ticks * 1000 / SDL_GetPerformanceFrequency();
    if (ms > 0) SDL_Delay(static_cast<Uint32>(ms));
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
    SDL_Window* window = sdl_host_window();
    if (!sdl_host_closed() && (SDL_GetWindowFlags(window) & SDL_WINDOW_SHOWN) == 0) {
        SDL_ShowWindow(window);
        draw();
    }
    return framebuffer.pixels;
}

void vbe_frame_presented() {
    sdl_host_pump_events();
    sdl_host_take_redraw();  // this frame is drawn anyway
    if (!sdl_host_is_open() || sdl_host_closed()) return;
    if (texture != nullptr && framebuffer.pixels != nullptr)
        SDL_UpdateTexture(texture, nullptr, framebuffer.pixels,
                          static_cast<int>(memory_framebuffer_row_bytes(framebuffer.mode)));
    wait_ticks(frame_pacer_wait(&pacer, SDL_GetPerformanceCounter()));
    const uint64_t called = SDL_GetPerformanceCounter();
    draw();
    frame_pacer_presented(&pacer, called, SDL_GetPerformanceCounter(), sdl_host_refresh_period());
}

void sdl_display_redraw() {
    if (sdl_host_is_open() && !sdl_host_closed()) draw();
}

void vbe_restore_text_mode() {
    release_texture();
    memory_framebuffer_release(&framebuffer);
    pacer = FramePacer{};
    sdl_host_shut();
}
