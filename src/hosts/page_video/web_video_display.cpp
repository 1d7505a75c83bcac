// The video host's display: the shared mode list over a memory framebuffer. Each present goes to
// the worker as an I420 picture (BT.709, limited range, as video files carry it) enlarged a whole
// number of times, nearest neighbour; a frame of another size than the show's 320 x 240 goes as
// black, as in the capture. The worker encodes it before the show goes on. Made here, the picture
// is the encoder's own format: the browser has nothing left to convert, and a third of the bytes
// of 4-byte pixels to copy.
#include <emscripten.h>

#include <cstring>
#include <vector>

#include "hosts/page_video/web_video_host.h"
#include "kit/display/memory_framebuffer.h"
#include "kit/keys/key_delivery.h"
#include "platform/display.h"

EM_ASYNC_JS(void, web_video_frame, (const uint8_t* i420, int width, int height, double sound),
            { await Module.videoHost.frame(i420, width, height, sound); });

namespace {

constexpr int32_t kWidth = 320;
constexpr int32_t kHeight = 240;

MemoryFramebuffer framebuffer = {};
uint32_t presents = 0;  // for the key script
uint32_t taken = 0;     // frames of the video
uint32_t scale = 3;
std::vector<uint8_t> bgrx;
// Each of the show's pixels as Y, Cb and Cr.
std::vector<uint8_t> luma, blue, red;
std::vector<uint8_t> picture;  // the enlarged I420 picture: Y, then Cb, then Cr

// BT.709 in limited range, in 16-bit fixed point: Y from 16 to 235, Cb and Cr from 16 to 240
// around 128. The sums stay positive, so the shifts round.
void to_ycbcr() {
    constexpr int32_t kHalf = 1 << 15;
    constexpr int32_t kLumaBase = (16 << 16) + kHalf;
    constexpr int32_t kChromaBase = (128 << 16) + kHalf;
    const std::size_t pixels = std::size_t{kWidth} * kHeight;
    for (std::size_t i = 0; i < pixels; ++i) {
        const int32_t b = bgrx[i * 4 + 0];
        const int32_t g = bgrx[i * 4 + 1];
        const int32_t r = bgrx[i * 4 + 2];
        luma[i] = static_cast<uint8_t>((kLumaBase + 11966 * r + 40254 * g + 4064 * b) >> 16);
        blue[i] = static_cast<uint8_t>((kChromaBase - 6596 * r - 22189 * g + 28785 * b) >> 16);
        red[i] = static_cast<uint8_t>((kChromaBase + 28785 * r - 26145 * g - 2640 * b) >> 16);
    }
}

// One row of a plane enlarged `factor` times across: each sample as a run of `factor` bytes.
// The factors the page uses store a run at once.
void widen_row(const uint8_t* in, std::size_t count, std::size_t factor, uint8_t* out) {
    switch (factor) {
        case 1:
            std::memcpy(out, in, count);
            break;
        case 2:
            for (std::size_t x = 0; x < count; ++x, out += 2) {
                const uint16_t run = static_cast<uint16_t>(in[x] * 0x0101u);
                std::memcpy(out, &run, 2);
            }
            break;
        case 4:
            for (std::size_t x = 0; x < count; ++x, out += 4) {
                const uint32_t run = in[x] * 0x01010101u;
                std::memcpy(out, &run, 4);
            }
            break;
        default:
            for (std::size_t x = 0; x < count; ++x, out += factor) std::memset(out, in[x], factor);
    }
}

// A plane of `width` x `height` samples enlarged `factor` times, nearest neighbour.
uint8_t* enlarge_plane(const uint8_t* in, std::size_t width, std::size_t height, std::size_t factor,
                       uint8_t* out) {
    const std::size_t row_bytes = width * factor;
    for (std::size_t y = 0; y < height; ++y, in += width) {
        widen_row(in, width, factor, out);
        for (std::size_t k = 1; k < factor; ++k) std::memcpy(out + row_bytes * k, out, row_bytes);
        out += row_bytes * factor;
    }
    return out;
}

// The show's pixel under each column (or row) of the enlarged picture's chroma samples: the
// left (top) and the right (bottom) one of the pair of pixels each sample covers.
std::vector<uint16_t> chroma_x, chroma_y;

// Chroma at an odd factor, where a sample's 2 x 2 pixels may straddle two show pixels each way:
// the mean of the show's pixels under those four.
void straddling_chroma(uint8_t* cb, uint8_t* cr) {
    const std::size_t s = scale;
    const std::size_t chroma_width = kWidth * s / 2;
    const std::size_t chroma_height = kHeight * s / 2;
    if (chroma_x.size() != chroma_width * 2 || chroma_y.size() != chroma_height * 2) {
        chroma_x.resize(chroma_width * 2);
        chroma_y.resize(chroma_height * 2);
        for (std::size_t i = 0; i < chroma_width * 2; ++i)
            chroma_x[i] = static_cast<uint16_t>(i / s);
        for (std::size_t i = 0; i < chroma_height * 2; ++i)
            chroma_y[i] = static_cast<uint16_t>(i / s);
    }
    uint16_t column_b[kWidth], column_r[kWidth];  // the two rows under a chroma row, added
    for (std::size_t cy = 0; cy < chroma_height; ++cy) {
        const uint8_t* top_b = blue.data() + std::size_t{chroma_y[cy * 2]} * kWidth;
        const uint8_t* top_r = red.data() + std::size_t{chroma_y[cy * 2]} * kWidth;
        const uint8_t* bottom_b = blue.data() + std::size_t{chroma_y[cy * 2 + 1]} * kWidth;
        const uint8_t* bottom_r = red.data() + std::size_t{chroma_y[cy * 2 + 1]} * kWidth;
        for (std::size_t x = 0; x < kWidth; ++x) {
            column_b[x] = static_cast<uint16_t>(top_b[x] + bottom_b[x]);
            column_r[x] = static_cast<uint16_t>(top_r[x] + bottom_r[x]);
        }
        for (std::size_t cx = 0; cx < chroma_width; ++cx) {
            const std::size_t left = chroma_x[cx * 2];
            const std::size_t right = chroma_x[cx * 2 + 1];
            *cb++ = static_cast<uint8_t>((2u + column_b[left] + column_b[right]) / 4);
            *cr++ = static_cast<uint8_t>((2u + column_r[left] + column_r[right]) / 4);
        }
    }
}

// The enlarged picture: Y pixel for pixel. At an even factor each chroma sample (2 x 2 pixels)
// lies inside one show pixel and is that pixel's own, so no colour bleeds across a pixel's edge;
// at an odd one, the mean of what it covers.
void enlarge() {
    const std::size_t s = scale;
    uint8_t* cb = enlarge_plane(luma.data(), kWidth, kHeight, s, picture.data());
    uint8_t* cr = cb + (kWidth * s / 2) * (kHeight * s / 2);
    if (s % 2 == 0) {
        enlarge_plane(blue.data(), kWidth, kHeight, s / 2, cb);
        enlarge_plane(red.data(), kWidth, kHeight, s / 2, cr);
    } else {
        straddling_chroma(cb, cr);
    }
}

}  // namespace

// The enlargement, 1 to 8; before main.
extern "C" EMSCRIPTEN_KEEPALIVE void web_video_set_scale(uint32_t factor) {
    scale = factor < 1 ? 1 : factor > 8 ? 8 : factor;
}

uint32_t web_video_frames() {
    return taken;
}

uint8_t* vbe_set_mode(int32_t mode) {
    return memory_framebuffer_set_mode(&framebuffer, mode);
}

void vbe_frame_presented() {
    if (framebuffer.pixels != nullptr) {
        const std::size_t pixels = std::size_t{kWidth} * kHeight;
        bgrx.resize(pixels * 4);
        luma.resize(pixels);
        blue.resize(pixels);
        red.resize(pixels);
        picture.resize(pixels * scale * scale * 3 / 2);
        if (framebuffer.mode.x_resolution == kWidth && framebuffer.mode.y_resolution == kHeight) {
            memory_framebuffer_bgrx(framebuffer, bgrx.data());
        } else {
            std::memset(bgrx.data(), 0, bgrx.size());
        }
        to_ycbcr();
        enlarge();
        // The show has started its music by its first frame.
        if (++taken == 1) web_video_first_present();
        web_video_frame(picture.data(), kWidth * static_cast<int>(scale),
                        kHeight * static_cast<int>(scale),
                        static_cast<double>(web_video_sound_frames()));
    }
    key_delivery_frame(++presents);
}

void vbe_restore_text_mode() {
    memory_framebuffer_release(&framebuffer);
}
