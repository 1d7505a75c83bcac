// Per-frame cost of the effects on a 320 x 240 x 32 frame of varied content.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "diagnostics/error_log.h"
#include "driver/random.h"
#include "effects/filters.h"
#include "effects/landscape.h"
#include "effects/plasma.h"
#include "graphics/video.h"

namespace {

void show_mode(benchmark::State& state) {
    error_output_mode = -1;
    if (set_video_mode(320, 240, 32) != 1) state.SkipWithError("no 320 x 240 x 32 mode");
    uint32_t v = 12345;
    for (int32_t i = 0; i < video_mode.frame_bytes; ++i) {
        v = v * 1664525u + 1013904223u;
        back_buffer[i] = static_cast<uint8_t>(v >> 24);
        history_buffer[i] = static_cast<uint8_t>(v >> 16);
    }
}

void BM_feedback_blend(benchmark::State& state) {
    show_mode(state);
    for (auto _ : state) {
        feedback_blend();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_feedback_blend);

void BM_box_blur(benchmark::State& state) {
    show_mode(state);
    for (auto _ : state) {
        box_blur();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_box_blur);

void BM_radial_blur(benchmark::State& state) {
    show_mode(state);
    int32_t s = -10;
    for (auto _ : state) {
        radial_blur(s);
        s = s == -39 ? -10 : s - 1;
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_radial_blur);

void BM_invert_bytes(benchmark::State& state) {
    show_mode(state);
    for (auto _ : state) {
        invert_bytes(back_buffer, 307200);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_invert_bytes);

void BM_draw_plasma(benchmark::State& state) {
    show_mode(state);
    build_trig_tables();
    for (auto _ : state) {
        draw_plasma(0, 0, video_mode.width, video_mode.height);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_draw_plasma);

void BM_update_landscape(benchmark::State& state) {
    show_mode(state);
    rand_state = 1;
    init_landscape();
    for (auto _ : state) {
        update_landscape();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_update_landscape);

}  // namespace
