#include "effects/filters.h"

#include <cstring>

#include "graphics/video.h"

void feedback_blend() {
    if (back_buffer == nullptr || history_buffer == nullptr) return;
    const int32_t n = video_mode.frame_bytes;
    for (int32_t i = 0; i < n; ++i)
        back_buffer[i] = static_cast<uint8_t>((history_buffer[i] >> 1) + (back_buffer[i] >> 1));
    if (n > 0) std::memcpy(history_buffer, back_buffer, static_cast<std::size_t>(n));
}

void box_blur() {
    if (back_buffer == nullptr) return;
    uint8_t* b = back_buffer;
    const int32_t n = video_mode.frame_bytes;
    const int32_t r = 4 * video_mode.width;
    for (int32_t i = 4; i <= n - 5; ++i) {
        const int32_t d = (r + 4 <= i && i <= n - r - 5) ? r : 0;
        const int32_t s = b[i - d - 4] + b[i - d] + b[i - d + 4] + b[i - 4] + b[i] + b[i + 4] +
                          b[i + d - 4] + b[i + d] + b[i + d + 4];
        b[i] = static_cast<uint8_t>(s / 9);
    }
}

void radial_blur(int32_t strength) {
    // Only a negative strength keeps every source between its pixel and the centre.
    if (back_buffer == nullptr || strength >= 0) return;
    const int32_t w = video_mode.width;
    const int32_t h = video_mode.height;
    const int32_t cx = w / 2;
    const int32_t cy = h / 2;
    for (int32_t x = 0; x < w; ++x) {
        for (int32_t y = 0; y < h; ++y) {
            const float fx = static_cast<float>(static_cast<double>(cx - x) /
                                                (static_cast<double>(strength) * 60.3));
            const float fy = static_cast<float>((cy - y) / strength);
            const int32_t sx = static_cast<int32_t>(
                static_cast<float>(static_cast<double>(x) - static_cast<double>(fx)));
            const int32_t sy = static_cast<int32_t>(
                static_cast<float>(static_cast<double>(y) - static_cast<double>(fy)));
            uint8_t* p = back_buffer + (y * w + x) * 4;
            const uint8_t* q = back_buffer + (sy * w + sx) * 4;
            for (int32_t c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>((q[c] + p[c]) / 2);
        }
    }
}

void invert_bytes(uint8_t* buffer, int32_t count) {
    if (buffer == nullptr) return;
    // The frame buffers may be smaller than the caller's fixed count after a mode change.
    if ((buffer == back_buffer || buffer == history_buffer) && count > video_mode.frame_bytes)
        count = video_mode.frame_bytes;
    for (int32_t k = 0; k < count; ++k) buffer[k] = static_cast<uint8_t>(255 - buffer[k]);
}
