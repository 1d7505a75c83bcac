// Video mode and frame buffers. Every frame is drawn into back_buffer, 32 bits a pixel, and handed
// to the display once a frame by present_frame.
//
// Frame format (back_buffer, history_buffer, every Image): 4 bytes a pixel, byte 0 blue, byte 1
// green, byte 2 red, byte 3 an alpha byte; rows from the top down, `width` pixels each with no
// gap; pixel (x, y) begins at byte (y * width + x) * 4.
#pragma once
#include <cstdint>

#include "platform/display.h"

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
};

extern VideoMode video_mode;
// 1 from a successful mode switch until close_video_mode.
extern int32_t graphics_active;
// Raised at the start of every set_video_mode; the mouse range set-up lowers it.
extern int32_t mode_changed;

// The frame being drawn (frame_bytes); null before the first mode set.
extern uint8_t* back_buffer;
// An earlier state of back_buffer, kept across frames (frame_bytes).
extern uint8_t* history_buffer;
// The frame in the display's pixel format (display_bytes); used at 16 bits a pixel.
extern uint8_t* convert_buffer;

// Returns 1 on success, -1 on failure (reported through report_error).
int32_t set_video_mode(int32_t width, int32_t height, int32_t bits);
// The first listed mode of that size and depth, or -1.
int32_t find_video_mode(int32_t width, int32_t height, int32_t bits);
// Shows the finished frame through the routine chosen for the mode's depth.
void present_frame();
void clear_frame();
void clear_frame_white();
void close_video_mode();
// The display pixel of a colour in the active mode (packed by its ModeInfo channel layout).
uint32_t vbe_pack_rgb(uint8_t red, uint8_t green, uint8_t blue);
