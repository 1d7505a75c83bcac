// The pixel writer, the blitters, the screen zoom and the presentation at the show's mode.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>

#include "diagnostics/error_log.h"
#include "graphics/pixel.h"
#include "graphics/video.h"
#include "images/image.h"

namespace {

void show_mode(benchmark::State& state, int32_t bits = 32) {
    error_output_mode = -1;
    if (set_video_mode(320, 240, bits) != 1) state.SkipWithError("no 320 x 240 mode");
    uint32_t v = 7;
    for (int32_t i = 0; i < video_mode.frame_bytes; ++i) {
        v = v * 1664525u + 1013904223u;
        back_buffer[i] = static_cast<uint8_t>(v >> 24);
    }
}

// A picture of varied content with some pure white for the keyed blits.
Image test_picture(int32_t width, int32_t height) {
    Image image{};
    image.width = width;
    image.height = height;
    image.color_key[0] = image.color_key[1] = image.color_key[2] = 255;
    image.pixels = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(width) * height * 4));
    uint32_t v = 99;
    for (int32_t i = 0; i < width * height; ++i) {
        v = v * 1664525u + 1013904223u;
        const bool white = (v >> 28) < 8;
        for (int c = 0; c < 3; ++c)
            image.pixels[i * 4 + c] = white ? 255 : static_cast<uint8_t>(v >> (8 * c));
        image.pixels[i * 4 + 3] = 0;
    }
    return image;
}

void BM_put_pixel(benchmark::State& state) {
    show_mode(state);
    const uint8_t alpha = static_cast<uint8_t>(state.range(0));
    for (auto _ : state) {
        for (int16_t y = 0; y < 240; ++y)
            for (int16_t x = 0; x < 320; ++x) put_pixel(x, y, 200, 100, 50, alpha);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 76800);
}
BENCHMARK(BM_put_pixel)->Arg(0)->Arg(128)->ArgName("alpha");

void BM_blit_image(benchmark::State& state) {
    show_mode(state);
    const Image image = test_picture(320, 240);
    const int16_t alpha = static_cast<int16_t>(state.range(0));
    for (auto _ : state) {
        blit_image(image, 0, 0, alpha);
        benchmark::ClobberMemory();
    }
    free_image(image);
}
BENCHMARK(BM_blit_image)->Arg(0)->Arg(50)->Arg(-1)->ArgName("alpha");

void BM_blit_image_keyed(benchmark::State& state) {
    show_mode(state);
    const Image image = test_picture(320, 240);
    const int16_t alpha = static_cast<int16_t>(state.range(0));
    for (auto _ : state) {
        blit_image_keyed(image, -10, 7, alpha);
        benchmark::ClobberMemory();
    }
    free_image(image);
}
BENCHMARK(BM_blit_image_keyed)->Arg(0)->Arg(300)->ArgName("alpha");

void BM_blit_image_scaled(benchmark::State& state) {
    show_mode(state);
    const Image image = test_picture(200, 240);
    const int16_t alpha = static_cast<int16_t>(state.range(0));
    for (auto _ : state) {
        blit_image_scaled(image, 60, 0, 199, 240, alpha);
        benchmark::ClobberMemory();
    }
    free_image(image);
}
BENCHMARK(BM_blit_image_scaled)->Arg(0)->Arg(100)->ArgName("alpha");

void BM_blit_image_scaled_keyed(benchmark::State& state) {
    show_mode(state);
    const Image image = test_picture(200, 240);
    for (auto _ : state) {
        blit_image_scaled_keyed(image, 0, 0, 320, 240, 0, 0xFFFFFF);
        benchmark::ClobberMemory();
    }
    free_image(image);
}
BENCHMARK(BM_blit_image_scaled_keyed);

void BM_zoom_screen(benchmark::State& state) {
    show_mode(state);
    for (auto _ : state) {
        zoom_screen(240, 0, 80, 60, 320, 240, 0);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_zoom_screen);

void BM_present_frame(benchmark::State& state) {
    show_mode(state, static_cast<int32_t>(state.range(0)));
    for (auto _ : state) {
        present_frame();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_present_frame)->Arg(32)->Arg(16)->ArgName("bits");

void BM_clear_frame(benchmark::State& state) {
    show_mode(state);
    for (auto _ : state) {
        clear_frame();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_clear_frame);

}  // namespace
