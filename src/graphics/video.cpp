#include "graphics/video.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "diagnostics/error_log.h"

static constexpr auto& mode_list = video_state.mode_list;
static constexpr auto& framebuffer = video_state.framebuffer;
static constexpr auto& presentation = video_state.presentation;
static constexpr auto& convert_buffer_zero = video_state.convert_buffer_zero;
static constexpr auto& red_drop = video_state.red_drop;
static constexpr auto& green_drop = video_state.green_drop;
static constexpr auto& blue_drop = video_state.blue_drop;
static constexpr auto& red_shift = video_state.red_shift;
static constexpr auto& green_shift = video_state.green_shift;
static constexpr auto& blue_shift = video_state.blue_shift;

uint32_t vbe_pack_rgb(uint8_t red, uint8_t green, uint8_t blue) {
    return (static_cast<uint32_t>(red >> red_drop) << red_shift) |
           (static_cast<uint32_t>(green >> green_drop) << green_shift) |
           (static_cast<uint32_t>(blue >> blue_drop) << blue_shift);
}

static void set_channel_layout(const ModeInfo& info) {
    // A mask size of 0 keeps no bits of the channel; shifting an 8-bit value by 8 does that.
    red_drop = static_cast<uint8_t>(info.red_mask_size >= 8 ? 0 : 8 - info.red_mask_size);
    green_drop = static_cast<uint8_t>(info.green_mask_size >= 8 ? 0 : 8 - info.green_mask_size);
    blue_drop = static_cast<uint8_t>(info.blue_mask_size >= 8 ? 0 : 8 - info.blue_mask_size);
    red_shift = static_cast<uint8_t>(info.red_field_position & 31);
    green_shift = static_cast<uint8_t>(info.green_field_position & 31);
    blue_shift = static_cast<uint8_t>(info.blue_field_position & 31);
}

int32_t find_video_mode(int32_t width, int32_t height, int32_t bits) {
    if (mode_list == nullptr) return -1;
    for (const uint16_t* mode = mode_list; *mode != kVbeModeListEnd; ++mode) {
        ModeInfo info;
        if (vbe_get_mode_info(*mode, &info) == 0) continue;
        if (info.x_resolution == width && info.y_resolution == height &&
            info.bits_per_pixel == bits)
            return *mode;
    }
    return -1;
}

// The routine present_frame runs at a depth.
static Presentation presentation_for(uint8_t bits_per_pixel) {
    switch (bits_per_pixel) {
        case 8:
            return Presentation::depth8;
        case 16:
            return Presentation::depth16;
        case 24:
            return Presentation::depth24;
        case 32:
            return Presentation::depth32;
        default:
            return Presentation::none;
    }
}

// Gives a buffer the new size, its old contents dropped; on failure the buffer is gone. Buffers
// start on a 64-byte line: two heap blocks of a frame's size laid end to end have addresses 16
// bytes apart modulo a page, and on some processors the C library's copy between two such blocks
// (zoom_screen's, every landscape frame) runs over ten times slower.
static bool resize(uint8_t** buffer, int32_t bytes) {
    frame_buffer_delete(*buffer);
    *buffer = frame_buffer_new(bytes);
    return *buffer != nullptr;
}

// The aligned forms of new and delete are the C++ library's own on every system (the C library's
// aligned_alloc is missing from some).
constexpr std::align_val_t kFrameLine{64};

uint8_t* frame_buffer_new(int32_t bytes) {
    const std::size_t line = static_cast<std::size_t>(kFrameLine);
    const std::size_t size = bytes > 0 ? static_cast<std::size_t>(bytes) : 1;
    return static_cast<uint8_t*>(
        ::operator new((size + line - 1) / line * line, kFrameLine, std::nothrow));
}

void frame_buffer_delete(uint8_t* buffer) {
    if (buffer != nullptr) ::operator delete(buffer, kFrameLine);
}

// After a buffer could not be sized nothing may draw or present: the sizes drop to 0, so every
// writer clips everything, until a later mode set succeeds.
static int32_t fail_allocation(const char* message) {
    report_error(message);
    video_mode.width = video_mode.height = 0;
    video_mode.half_width = video_mode.half_height = 0;
    video_mode.pixel_count = video_mode.frame_bytes = 0;
    video_mode.display_bytes = video_mode.display_dwords = 0;
    presentation = Presentation::none;
    return -1;
}

int32_t set_video_mode(int32_t width, int32_t height, int32_t bits) {
    mode_changed = 1;
    convert_buffer_zero = false;
    const VbeDetectResult detected = vbe_detect();
    mode_list = detected.mode_list;
    if (detected.version < 0x0200) {
        report_error("VESA ERROR : VBE-Version 2.0+ not detected     !");
        return -1;
    }
    if (detected.linear_framebuffer == 0) {
        report_error("VESA ERROR : Linear Framebuffer not supportet !");
        return -1;
    }
    video_mode.mode_number = find_video_mode(width, height, bits);
    if (video_mode.mode_number == -1) {
        char message[128];
        std::snprintf(message, sizeof message,
                      "VESA ERROR : Requested VideoMode (%ix%ix%iBit) not supportet    !", width,
                      height, bits);
        report_error(message);
        return -1;
    }
    ModeInfo info{};
    vbe_get_mode_info(video_mode.mode_number, &info);
    video_mode.mode_info = info;

    const int32_t w = info.x_resolution;
    const int32_t h = info.y_resolution;
    const int32_t frame_bytes = w * h * 4;
    const int32_t display_bytes = w * h * (info.bits_per_pixel / 8);
    if (!resize(&convert_buffer, display_bytes))
        return fail_allocation("MEMORY ERROR : VB memalloc failed !");
    if (!resize(&back_buffer, frame_bytes))
        return fail_allocation("MEMORY ERROR : RGB memalloc failed !");
    if (!resize(&history_buffer, frame_bytes))
        return fail_allocation("MEMORY ERROR : CB memalloc failed !");
    std::memset(convert_buffer, 0, static_cast<std::size_t>(display_bytes));
    std::memset(back_buffer, 0, static_cast<std::size_t>(frame_bytes));
    std::memset(history_buffer, 0, static_cast<std::size_t>(frame_bytes));
    convert_buffer_zero = true;

    video_mode.width = static_cast<int16_t>(w);
    video_mode.height = static_cast<int16_t>(h);
    video_mode.half_width = static_cast<int16_t>(video_mode.width / 2);
    video_mode.half_height = static_cast<int16_t>(video_mode.height / 2);
    video_mode.display_bytes = display_bytes;
    video_mode.display_dwords = display_bytes / 4;
    video_mode.frame_bytes = frame_bytes;
    video_mode.pixel_count = w * h;

    presentation = presentation_for(info.bits_per_pixel);
    set_channel_layout(info);
    graphics_active = 1;
    framebuffer = vbe_set_mode(video_mode.mode_number + kVbeLinearFramebufferFlag);
    return 1;
}

static void present_16() {
    uint16_t* out = reinterpret_cast<uint16_t*>(convert_buffer);
    const uint8_t* in = back_buffer;
    const int32_t n = video_mode.pixel_count;
    const ModeInfo& m = video_mode.mode_info;
    if (m.red_mask_size == 5 && m.red_field_position == 11 && m.green_mask_size == 6 &&
        m.green_field_position == 5 && m.blue_mask_size == 5 && m.blue_field_position == 0) {
        // The common 5-6-5 layout with constant shifts, which the compiler vectorises.
        for (int32_t i = 0; i < n; ++i, in += 4) {
            out[i] = static_cast<uint16_t>((in[2] >> 3) << 11 | (in[1] >> 2) << 5 | in[0] >> 3);
        }
    } else {
        for (int32_t i = 0; i < n; ++i, in += 4) {
            out[i] = static_cast<uint16_t>(vbe_pack_rgb(in[2], in[1], in[0]));
        }
    }
    convert_buffer_zero = false;
    std::memcpy(framebuffer, convert_buffer,
                static_cast<std::size_t>(video_mode.display_dwords) * 4);
}

void present_frame() {
    if (framebuffer == nullptr || presentation == Presentation::none) return;
    switch (presentation) {
        case Presentation::depth16:
            present_16();
            break;
        case Presentation::depth32:
            std::memcpy(framebuffer, back_buffer,
                        static_cast<std::size_t>(video_mode.display_dwords) * 4);
            break;
        default:
            break;  // 8 and 24 bits a pixel show nothing new
    }
    vbe_frame_presented();
}

void clear_frame() {
    if (back_buffer != nullptr)
        std::memset(back_buffer, 0, static_cast<std::size_t>(video_mode.frame_bytes));
    if (convert_buffer != nullptr && !convert_buffer_zero) {
        std::memset(convert_buffer, 0, static_cast<std::size_t>(video_mode.display_bytes));
        convert_buffer_zero = true;
    }
}

void clear_frame_white() {
    if (back_buffer != nullptr)
        std::memset(back_buffer, 255, static_cast<std::size_t>(video_mode.frame_bytes));
    if (convert_buffer != nullptr) {
        std::memset(convert_buffer, 255, static_cast<std::size_t>(video_mode.display_bytes));
        convert_buffer_zero = false;
    }
}

void close_video_mode() {
    frame_buffer_delete(convert_buffer);
    convert_buffer = nullptr;
    convert_buffer_zero = false;
    frame_buffer_delete(back_buffer);
    back_buffer = nullptr;
    // Nothing draws after this; should anything try, it finds a frame of no size.
    video_mode.width = video_mode.height = 0;
    video_mode.pixel_count = video_mode.frame_bytes = 0;
    video_mode.display_bytes = video_mode.display_dwords = 0;
    graphics_active = 0;
    presentation = Presentation::none;
    framebuffer = nullptr;
    vbe_restore_text_mode();
}
