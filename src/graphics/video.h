// Video mode and frame buffers. Every frame is drawn into back_buffer, 32 bits a pixel, and handed
// to the display once a frame by present_frame.
//
// Frame format (back_buffer, history_buffer, every Image): 4 bytes a pixel, byte 0 blue, byte 1
// green, byte 2 red, byte 3 an alpha byte; rows from the top down, `width` pixels each with no
// gap; pixel (x, y) begins at byte (y * width + x) * 4.
#pragma once
#include <cstdint>

#include "driver/show_state.h"
#include "platform/display.h"

// The display's ModeInfo has no comparison of its own; VideoMode's needs one.
inline bool operator==(const ModeInfo& a, const ModeInfo& b) {
    return a.x_resolution == b.x_resolution && a.y_resolution == b.y_resolution &&
           a.bits_per_pixel == b.bits_per_pixel && a.red_mask_size == b.red_mask_size &&
           a.red_field_position == b.red_field_position && a.green_mask_size == b.green_mask_size &&
           a.green_field_position == b.green_field_position &&
           a.blue_mask_size == b.blue_mask_size && a.blue_field_position == b.blue_field_position;
}

// The one record of the active mode.
struct VideoMode {
    int32_t mode_number;  // -1 after a failed search
    ModeInfo mode_info;
    int16_t width;
    int16_t height;
    int16_t half_width;
    int16_t half_height;
    int32_t pixel_count;
    int32_t frame_bytes;
    int32_t display_bytes;
    int32_t display_dwords;
    bool operator==(const VideoMode&) const = default;
};

// The routine present_frame runs for the mode's depth.
enum class Presentation : uint8_t { none, depth8, depth16, depth24, depth32 };

// The graphics core's state: the mode, the frame buffers and how frames are presented.
struct VideoState {
    VideoMode video_mode = {-1, {}, 0, 0, 0, 0, 0, 0, 0, 0};  // no mode found yet
    // 1 from a successful mode switch until close_video_mode.
    int32_t graphics_active;
    // Raised at the start of every set_video_mode; the mouse range set-up lowers it.
    int32_t mode_changed;
    // The frame being drawn (frame_bytes); null before the first mode set.
    uint8_t* back_buffer;
    // An earlier state of back_buffer, kept across frames (frame_bytes).
    uint8_t* history_buffer;
    // The frame in the display's pixel format (display_bytes); used at 16 bits a pixel.
    uint8_t* convert_buffer;
    // Only video.cpp uses the rest.
    const uint16_t* mode_list;  // of the last vbe_detect
    uint8_t* framebuffer;       // the display's, from vbe_set_mode
    Presentation presentation;
    // convert_buffer holds only zeros. Kept where it is filled or written (only in video.cpp),
    // so that clear_frame skips a buffer already clear: at 32 bits a pixel nothing writes it.
    bool convert_buffer_zero;
    // Channel layout of the mode, for packing display pixels.
    uint8_t red_drop, green_drop, blue_drop, red_shift, green_shift, blue_shift;
    bool operator==(const VideoState&) const = default;
};
inline constexpr VideoState& video_state = show_record<VideoState>;
inline constexpr VideoMode& video_mode = video_state.video_mode;
inline constexpr int32_t& graphics_active = video_state.graphics_active;
inline constexpr int32_t& mode_changed = video_state.mode_changed;
inline constexpr uint8_t*& back_buffer = video_state.back_buffer;
inline constexpr uint8_t*& history_buffer = video_state.history_buffer;
inline constexpr uint8_t*& convert_buffer = video_state.convert_buffer;

// Returns 1 on success, -1 on failure (reported through report_error).
int32_t set_video_mode(int32_t width, int32_t height, int32_t bits);
// The first listed mode of that size and depth, or -1.
int32_t find_video_mode(int32_t width, int32_t height, int32_t bits);
// Shows the finished frame through the routine chosen for the mode's depth.
void present_frame();
// Zero-fills back_buffer and convert_buffer.
void clear_frame();
// Fills them with 255. Kept for completeness; the show does not call it.
void clear_frame_white();
// Back to the text display; frees back_buffer and convert_buffer (history_buffer stays).
void close_video_mode();

// A frame buffer of `bytes` (at least one) on a 64-byte line, or null; and its release (null is
// nothing). The show's frame, history and conversion buffers are all made and given back so.
uint8_t* frame_buffer_new(int32_t bytes);
void frame_buffer_delete(uint8_t* buffer);
// The display pixel of a colour in the active mode (packed by its ModeInfo channel layout).
uint32_t vbe_pack_rgb(uint8_t red, uint8_t green, uint8_t blue);
