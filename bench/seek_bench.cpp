// What a seek of the player costs: the show run again in this process, unseen, up to the frame
// sought, after the reset between two runs, with the music kit keeping its decoded module as the
// player has it keep it. The run ends at the frame through Escape (in a transition it goes on to
// the transition's end), so the figure also holds the winding down of the run that was left.
// Its own program: it resets the show's state, which the other benchmarks keep between passes.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include "bench_folder.h"
#include "driver/demo.h"
#include "platform/headless/capture.h"
#include "platform/headless/rerun.h"
#include "platform/posix/console_mute.h"
#include "platform/shared/music/music_kit.h"

namespace {

// args: the frame sought.
void BM_seek_by_running_again(benchmark::State& state) {
    if (bench_dir().empty() || chdir(bench_dir().c_str()) != 0) {
        state.SkipWithError("no folder");
        return;
    }
    static KeyEvent escape[1];
    escape[0] = KeyEvent{static_cast<uint32_t>(state.range(0)), {0x01}, 1};
    capture_settings.events = escape;
    capture_settings.event_count = 1;
    capture_settings.frame_sink = nullptr;
    music_kit_keep_across_runs(true);
    capture_reset_show();
    console_mute();
    demo_main();  // the first run decodes the module
    uint32_t frames = 0;
    for (auto _ : state) {
        capture_reset_show();
        demo_main();
        frames = capture_frames_presented();
    }
    console_unmute();
    capture_reset_show();
    music_kit_keep_across_runs(false);
    state.counters["frames"] = frames;
}
BENCHMARK(BM_seek_by_running_again)
    ->ArgName("frame")
    ->Arg(1)
    ->Arg(300)
    ->Arg(600)
    ->Arg(900)
    ->Arg(1199)
    ->Unit(benchmark::kMillisecond);

}  // namespace
