// A framebuffer in host memory: sized at every mode set, converted to RGB24 for the viewer.
#include "kit/display/memory_framebuffer.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "kit/display/vbe_modes.h"

std::size_t memory_framebuffer_row_bytes(const ModeInfo& mode) {
    return static_cast<std::size_t>(mode.x_resolution) *
           static_cast<std::size_t>(mode.bits_per_pixel / 8);
}

uint8_t* memory_framebuffer_set_mode(MemoryFramebuffer* framebuffer, int32_t mode) {
    ModeInfo info;
    if (!vbe_mode_describe(mode & ~kVbeLinearFramebufferFlag, &info)) return nullptr;
    const std::size_t bytes =
        memory_framebuffer_row_bytes(info) * static_cast<std::size_t>(info.y_resolution);
    // On a 64-byte line, as the show's own buffers are: the C library's copy into it from a heap
    // block 16 bytes further on modulo a page can be ten times slower.
    memory_framebuffer_release(framebuffer);
    constexpr std::size_t kLine = 64;
    const std::size_t size = (bytes > 0 ? bytes + kLine - 1 : kLine) / kLine * kLine;
    framebuffer->pixels =
        static_cast<uint8_t*>(::operator new (size, std::align_val_t{kLine}, std::nothrow));
    if (framebuffer->pixels == nullptr) return nullptr;
    std::memset(framebuffer->pixels, 0, bytes);
    framebuffer->mode = info;
    return framebuffer->pixels;
}

void memory_framebuffer_release(MemoryFramebuffer* framebuffer) {
    if (framebuffer->pixels != nullptr)
        ::operator delete (framebuffer->pixels, std::align_val_t{64});
    framebuffer->pixels = nullptr;
    framebuffer->mode = ModeInfo{};
}

// A 5-6-5 pixel widened to 8 bits a channel by repeating each channel's top bits.
struct Widened {
    uint8_t red, green, blue;
};
static Widened widen_565(const uint8_t* pixel) {
    const uint32_t v = static_cast<uint32_t>(pixel[0] | (pixel[1] << 8));
    const uint32_t r5 = (v >> 11) & 31, g6 = (v >> 5) & 63, b5 = v & 31;
    return {static_cast<uint8_t>((r5 << 3) | (r5 >> 2)),
            static_cast<uint8_t>((g6 << 2) | (g6 >> 4)),
            static_cast<uint8_t>((b5 << 3) | (b5 >> 2))};
}

void memory_framebuffer_rgb(const MemoryFramebuffer& framebuffer, uint8_t* out) {
    const uint8_t* in = framebuffer.pixels;
    const int32_t n = framebuffer.mode.x_resolution * framebuffer.mode.y_resolution;
    if (in == nullptr || n <= 0) return;
    if (framebuffer.mode.bits_per_pixel == 32) {
        for (int32_t i = 0; i < n; ++i) {
            out[i * 3 + 0] = in[i * 4 + 2];
            out[i * 3 + 1] = in[i * 4 + 1];
            out[i * 3 + 2] = in[i * 4 + 0];
        }
    } else if (framebuffer.mode.bits_per_pixel == 16) {
        for (int32_t i = 0; i < n; ++i) {
            const Widened w = widen_565(in + i * 2);
            out[i * 3 + 0] = w.red;
            out[i * 3 + 1] = w.green;
            out[i * 3 + 2] = w.blue;
        }
    } else {
        std::memset(out, 0, static_cast<std::size_t>(n) * 3);
    }
}

void memory_framebuffer_bgrx(const MemoryFramebuffer& framebuffer, uint8_t* out) {
    const uint8_t* in = framebuffer.pixels;
    const int32_t n = framebuffer.mode.x_resolution * framebuffer.mode.y_resolution;
    if (in == nullptr || n <= 0) return;
    if (framebuffer.mode.bits_per_pixel == 32) {
        std::memcpy(out, in, static_cast<std::size_t>(n) * 4);
    } else if (framebuffer.mode.bits_per_pixel == 16) {
        for (int32_t i = 0; i < n; ++i) {
            const Widened w = widen_565(in + i * 2);
            out[i * 4 + 0] = w.blue;
            out[i * 4 + 1] = w.green;
            out[i * 4 + 2] = w.red;
            out[i * 4 + 3] = 0;
        }
    } else {
        std::memset(out, 0, static_cast<std::size_t>(n) * 4);
    }
}
