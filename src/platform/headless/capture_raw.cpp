#include "platform/headless/capture_host.h"

// Big enough for the largest listed mode.
static uint8_t rgb_frame[640 * 480 * 3];

void capture_write_raw_frame(std::FILE* out) {
    ModeInfo info;
    if (capture_framebuffer(&info) == nullptr) return;
    const std::size_t bytes = static_cast<std::size_t>(info.x_resolution) *
                              static_cast<std::size_t>(info.y_resolution) * 3;
    capture_frame_rgb(rgb_frame);
    std::fwrite(rgb_frame, 1, bytes, out);
}
