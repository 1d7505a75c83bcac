// A framebuffer in host memory for the listed modes, for hosts that store or draw the presented
// frames themselves (the headless sink, the window's texture, the web page, the null host).
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/display.h"

struct MemoryFramebuffer {
    uint8_t* pixels;  // x_resolution * y_resolution * bits_per_pixel / 8 bytes, or null
    ModeInfo mode;
};

// Switches to a listed mode (a mode number, with or without the linear-framebuffer flag): the
// pixels are resized and zeroed. Returns them, or null for a mode not in the list (the old mode
// kept) or no memory (the framebuffer then describes no mode).
uint8_t* memory_framebuffer_set_mode(MemoryFramebuffer* framebuffer, int32_t mode);

// Gives the pixels back; the framebuffer describes no mode afterwards.
void memory_framebuffer_release(MemoryFramebuffer* framebuffer);

// Bytes in one row of the mode's framebuffer (rows follow each other with no gap).
std::size_t memory_framebuffer_row_bytes(const ModeInfo& mode);

// The frame as the viewer sees it, RGB24 rows top to bottom, into out (x_resolution *
// y_resolution * 3 bytes): 32-bit pixels are blue, green, red, unused; 5-6-5 pixels are widened
// by repeating their top bits; 8 and 24 bits show black.
void memory_framebuffer_rgb(const MemoryFramebuffer& framebuffer, uint8_t* out);

// The same picture as 4-byte pixels, blue, green, red and an unused byte (x_resolution *
// y_resolution * 4 bytes): 32-bit pixels as they are, 5-6-5 pixels widened as above with 0 in the
// unused byte; 8 and 24 bits show black.
void memory_framebuffer_bgrx(const MemoryFramebuffer& framebuffer, uint8_t* out);
