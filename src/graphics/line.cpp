#include "graphics/pixel.h"

// An integer line walk from left to right. The walk runs in 32-bit integers: within the 16-bit
// range of the coordinates that gives the same points as a 16-bit walk wherever that one does not
// overflow (up to 16383 pixels along either axis), and a straight line beyond it.
void draw_line(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t red, uint8_t green,
               uint8_t blue) {
    if (x1 > x2) {
        const int16_t tx = x1, ty = y1;
        x1 = x2;
        y1 = y2;
        x2 = tx;
        y2 = ty;
    }
    const int32_t width = video_mode.width;
    const int32_t height = video_mode.height;
    if ((x1 > width && x2 > width) || (x1 < 0 && x2 < 0) || (y1 > height && y2 > height) ||
        (y1 < 0 && y2 < 0))
        return;

    const int32_t dx = static_cast<int32_t>(x2) - x1;  // never negative after the exchange
    const int32_t dy = y2 >= y1 ? static_cast<int32_t>(y2) - y1 : static_cast<int32_t>(y1) - y2;
    const int32_t y_step = y1 > y2 ? -1 : 1;
    int32_t x = x1;
    int32_t y = y1;

    if (dx >= dy) {
        int32_t d = 2 * dy - dx;
        for (int32_t i = 0; i <= dx; ++i) {
            put_pixel(static_cast<int16_t>(x), static_cast<int16_t>(y), red, green, blue, 0);
            if (d < 0) {
                d += 2 * dy;
            } else {
                d += 2 * (dy - dx);
                y += y_step;
            }
            x += 1;
        }
    } else {
        int32_t d = 2 * dx - dy;
        for (int32_t i = 0; i <= dy; ++i) {
            put_pixel(static_cast<int16_t>(x), static_cast<int16_t>(y), red, green, blue, 0);
            if (d < 0) {
                d += 2 * dx;
            } else {
                d += 2 * (dx - dy);
                x += 1;
            }
            y += y_step;
        }
    }
}
