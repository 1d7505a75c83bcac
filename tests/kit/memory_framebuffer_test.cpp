// The framebuffer's two views of a presented frame: RGB24 and 4-byte pixels show the same picture
// at every depth.
#include "kit/display/memory_framebuffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

TEST(MemoryFramebuffer, BothViewsShowTheSamePicture) {
    std::mt19937 random(7);
    for (const uint8_t bits : {uint8_t{32}, uint8_t{16}, uint8_t{8}}) {
        SCOPED_TRACE(testing::Message() << int{bits} << " bits a pixel");
        MemoryFramebuffer framebuffer = {};
        framebuffer.mode.x_resolution = 16;
        framebuffer.mode.y_resolution = 4;
        framebuffer.mode.bits_per_pixel = bits;
        std::vector<uint8_t> pixels(16 * 4 * bits / 8);
        for (uint8_t& b : pixels) b = static_cast<uint8_t>(random());
        framebuffer.pixels = pixels.data();
        std::vector<uint8_t> rgb(16 * 4 * 3), bgrx(16 * 4 * 4);
        memory_framebuffer_rgb(framebuffer, rgb.data());
        memory_framebuffer_bgrx(framebuffer, bgrx.data());
        for (std::size_t i = 0; i < 16 * 4; ++i) {
            EXPECT_EQ(bgrx[i * 4 + 0], rgb[i * 3 + 2]) << "blue of pixel " << i;
            EXPECT_EQ(bgrx[i * 4 + 1], rgb[i * 3 + 1]) << "green of pixel " << i;
            EXPECT_EQ(bgrx[i * 4 + 2], rgb[i * 3 + 0]) << "red of pixel " << i;
        }
        // 32-bit pixels are passed on as they are; a widened one has nothing in its unused byte.
        if (bits == 32) {
            EXPECT_EQ(bgrx, pixels);
        } else if (bits == 16) {
            EXPECT_EQ(bgrx[3], 0);
        }
    }
    // A 5-6-5 white widens to full white, and pure red to full red alone.
    MemoryFramebuffer framebuffer = {};
    framebuffer.mode.x_resolution = 2;
    framebuffer.mode.y_resolution = 1;
    framebuffer.mode.bits_per_pixel = 16;
    uint8_t pixels[4] = {0xFF, 0xFF, 0x00, 0xF8};
    framebuffer.pixels = pixels;
    uint8_t bgrx[8];
    memory_framebuffer_bgrx(framebuffer, bgrx);
    const uint8_t expected[8] = {255, 255, 255, 0, 0, 0, 255, 0};
    EXPECT_EQ(std::memcmp(bgrx, expected, 8), 0);
}

}  // namespace
