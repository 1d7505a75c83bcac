// Display service: the VBE 2.0 adapter the show was written for, as a handful of calls. A host
// puts a window or a frame sink behind them. Called only by src/graphics/video.cpp.
#pragma once
#include <cstdint>

// One display mode, as the adapter describes it (the fields of the VBE mode information block
// that the show reads).
struct ModeInfo {
    int16_t x_resolution;
    int16_t y_resolution;
    uint8_t bits_per_pixel;
    uint8_t red_mask_size;
    uint8_t red_field_position;
    uint8_t green_mask_size;
    uint8_t green_field_position;
    uint8_t blue_mask_size;
    uint8_t blue_field_position;
};

// What detection found.
struct VbeDetectResult {
    uint16_t version;            // 0x0200 for VBE 2.0; 0 when there is no display at all
    const uint16_t* mode_list;   // mode numbers, ended by 0xFFFF (never null)
    uint8_t linear_framebuffer;  // 1 when a linear framebuffer is available
};

inline constexpr uint16_t kVbeModeListEnd = 0xFFFF;
inline constexpr int32_t kVbeLinearFramebufferFlag = 0x4000;

// Detects the adapter. Called by set_video_mode at every mode set.
VbeDetectResult vbe_detect();

// Describes a mode: 1 with *info filled, 0 when the mode cannot be described.
int32_t vbe_get_mode_info(int32_t mode, ModeInfo* info);

// Switches to `mode` (a mode number plus kVbeLinearFramebufferFlag). Returns the framebuffer:
// x_resolution * y_resolution pixels of bits_per_pixel / 8 bytes, rows back to back; null on
// failure. Stays valid until the next vbe_set_mode or vbe_restore_text_mode.
uint8_t* vbe_set_mode(int32_t mode);

// Tells the host that a whole frame has just been written to the framebuffer. Called by
// present_frame once per presented frame; a window shows it (waiting for the vertical blank), a
// sink stores it. Host events (keys, window close) are delivered from here.
void vbe_frame_presented();

// Back to the text display; the framebuffer is released. Called by close_video_mode.
void vbe_restore_text_mode();
