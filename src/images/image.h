// Pictures: the Image record, the BMP reader, the blitters and the screenshot writer.
#pragma once
#include <cstdint>

#include "driver/show_state.h"

// A picture, copied as a whole value; copies share the pixel memory.
struct Image {
    int32_t width;
    int32_t height;
    int32_t half_width;
    int32_t half_height;
    uint16_t bits_per_pixel;  // of the file
    int32_t x_pixels_per_metre;
    int32_t y_pixels_per_metre;
    char name[255];
    uint8_t color_key[3];  // blue, green, red; white after loading
    uint8_t* pixels;       // width * height * 4 bytes in the frame format, top row first
    bool operator==(const Image&) const = default;
};

// Reads an 8-bit palette or 24-bit BMP file (opened for reading only); other depths give a black
// picture of the stated size. A missing file, a size of 0 or less, above 16384 on a side or above
// 256 MiB of pixels, or no memory, is reported and gives a 0 x 0 picture that draws nothing; name
// and colour key are set all the same. Pixels a short file holds no data for stay black.
Image load_bmp(const char* name);
// Frees the picture's pixels. Kept for completeness: the show never frees its pictures (the show
// reset does).
void free_image(Image image);

// Alpha argument of every blitter: -1 each source pixel's own alpha byte, 0 opaque, 1..32767 its
// low 8 bits as the blend value, -2 and below draws nothing.
// The picture at (x, y), its top-left corner.
void blit_image(Image image, int32_t x, int32_t y, int16_t alpha);
// The same, leaving out the pixels of the picture's colour key.
void blit_image_keyed(Image image, int32_t x, int32_t y, int16_t alpha);
// Sets the colour a keyed blit leaves out. Kept for completeness; the show does not call it.
void set_color_key(Image* image, uint8_t blue, uint8_t green, uint8_t red);
// The picture scaled to dest_width x dest_height at (x, y), sampled without a half-pixel offset.
void blit_image_scaled(Image image, int32_t x, int32_t y, int16_t dest_width, int16_t dest_height,
                       int16_t alpha);
// The same, leaving out the colour key (blue in the lowest byte, then green, then red). Kept for
// completeness; the show does not call it.
void blit_image_scaled_keyed(Image image, int32_t x, int32_t y, int16_t dest_width,
                             int16_t dest_height, int16_t alpha, uint32_t key);
// Copies back_buffer into history_buffer, then draws history_buffer (read as a source_width x
// source_height picture) scaled into the rectangle. A source that is empty or larger than the
// frame draws nothing.
void zoom_screen(int32_t dest_x, int32_t dest_y, int16_t dest_width, int16_t dest_height,
                 uint16_t source_width, uint16_t source_height, int16_t alpha);

struct ScreenshotState {
    uint16_t screenshot_number;  // of the next file; wraps after 65535
    bool operator==(const ScreenshotState&) const = default;
};
inline constexpr ScreenshotState& screenshot_state = show_record<ScreenshotState>;
inline constexpr uint16_t& screenshot_number = screenshot_state.screenshot_number;
// Writes back_buffer to "DATA\SCREEN\shot%i.bmp" as a 24-bit BMP. Kept for completeness; the
// show does not call it.
void save_screenshot();
