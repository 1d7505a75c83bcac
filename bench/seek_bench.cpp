// What a seek of the player costs, in this process, through the test host of the player
// (tests/kit/player/player_host.h): from the frame on screen to the frame sought, shown. A seek
// goes on from the latest checkpoint before its frame; with none (checkpoints:0, as every seek was
// before the checkpoints) it runs the show again from start-up. The show is played once beforehand,
// so every checkpoint of a straight run is there. Each figure is the mean of the seeks timed, from
// frames picked at random. Also what taking one checkpoint costs. Its own program: it runs the
// show through the player, which the other benchmarks do not have.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <vector>

#include "bench_folder.h"
#include "driver/show.h"
#include "kit/player/checkpoints.h"
#include "kit/player/player_host.h"

namespace {

constexpr uint32_t kShowFrames = 1201;
constexpr uint32_t kTimedSeeks = 40;
const uint8_t kNoneHeld[256] = {};

using Clock = std::chrono::steady_clock;

struct Seeking {
    uint32_t target = 0;
    bool keep_checkpoints = true;
    bool timing = false;  // the seek under way is timed
    Clock::time_point began{};
    std::vector<double> seconds;
    std::mt19937 random{7};
    bool warm = false;  // the straight run is over
};
Seeking* seeking = nullptr;

void seek_to(uint32_t frame, bool timed) {
    seeking->timing = timed;
    if (!seeking->keep_checkpoints) checkpoints_clear();
    seeking->began = Clock::now();
    player_seek(frame, kNoneHeld);
}

// At every frame shown: the straight run first, then by turns an untimed seek to a frame picked
// at random and a timed one from there to the target; the last seek goes past the end.
void shown(PresentKind kind, const MemoryFramebuffer&) {
    Seeking& s = *seeking;
    if (!s.warm) {
        if (player_presents() < kShowFrames) return;
        s.warm = true;
    } else if (kind != PresentKind::arrived) {
        return;
    }
    if (s.timing) {
        s.seconds.push_back(std::chrono::duration<double>(Clock::now() - s.began).count());
        s.timing = false;
        if (s.seconds.size() == kTimedSeeks) {
            seek_to(kShowFrames + 1, false);
            return;
        }
        seek_to(1 + static_cast<uint32_t>(s.random() % kShowFrames), false);
        return;
    }
    // Target 0: a step back from where the random seek landed.
    const uint32_t here = player_presents();
    if (here == s.target || (s.target == 0 && here == 1)) {
        seek_to(1 + static_cast<uint32_t>(s.random() % kShowFrames), false);
        return;
    }
    seek_to(s.target != 0 ? s.target : here - 1, true);
}

// The closing pause of the straight run: the seeks begin there.
void pause() {
    Seeking& s = *seeking;
    if (s.warm) return;
    s.warm = true;
    seek_to(1 + static_cast<uint32_t>(s.random() % kShowFrames), false);
}

bool enter_folder() {
    return !bench_dir().empty() && chdir(bench_dir().c_str()) == 0;
}

// The show played through the player at 60 frames a second, with these hooks at its frames.
void play_through_player(const PlayerHostHooks& hooks) {
    player_host_hooks = hooks;
    PlayerSettings settings{};
    settings.fps = 60;
    player_start(settings);
    player_host_run();
    player_stop();
    player_host_hooks = {nullptr, nullptr};
}

// args: the frame sought (0: the frame before, a step back); whether the checkpoints are there.
void BM_seek(benchmark::State& state) {
    if (!enter_folder()) {
        state.SkipWithError("no folder");
        return;
    }
    Seeking s;
    s.target = static_cast<uint32_t>(state.range(0));
    s.keep_checkpoints = state.range(1) != 0;
    seeking = &s;
    play_through_player({shown, pause});
    seeking = nullptr;
    if (s.seconds.size() < kTimedSeeks) {
        state.SkipWithError("the seeks did not all land");
        return;
    }
    std::size_t i = 0;
    for (auto _ : state) state.SetIterationTime(s.seconds[i++ % s.seconds.size()]);
}
BENCHMARK(BM_seek)
    ->ArgNames({"frame", "checkpoints"})
    ->ArgsProduct({{1, 300, 600, 900, 1199, 0}, {1, 0}})
    ->UseManualTime()
    ->Iterations(kTimedSeeks)
    ->Unit(benchmark::kMillisecond);

// Taking one checkpoint at the present of `frame` (a pass with the landscape; one in the fly-in,
// which keeps the frame drawn so far; one in the closing transition), its history new or as the
// last checkpoint's.
benchmark::State* timed_state = nullptr;
uint32_t take_at = 0;
bool history_as_before = false;

void take_shown(PresentKind, const MemoryFramebuffer&) {
    if (player_presents() != take_at) return;
    benchmark::State& state = *timed_state;
    ShowCheckpoint previous{};
    show_checkpoint_take(&previous, false, nullptr);
    if (!history_as_before) shared_bytes_data(previous.history)[0] ^= 1;
    const bool keep_back = show_draws_on();
    for (auto _ : state) {
        ShowCheckpoint taken{};
        show_checkpoint_take(&taken, keep_back, &previous);
        benchmark::DoNotOptimize(taken.history);
        show_checkpoint_free(&taken);
    }
    show_checkpoint_free(&previous);
    player_seek(kShowFrames + 1, kNoneHeld);
}

// args: the frame; whether the history is the last checkpoint's.
void BM_take_checkpoint(benchmark::State& state) {
    if (!enter_folder()) {
        state.SkipWithError("no folder");
        return;
    }
    timed_state = &state;
    take_at = static_cast<uint32_t>(state.range(0));
    history_as_before = state.range(1) != 0;
    play_through_player({take_shown, nullptr});
    timed_state = nullptr;
}
BENCHMARK(BM_take_checkpoint)
    ->ArgNames({"frame", "same_history"})
    ->ArgsProduct({{250, 500, 1100}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

// What the checkpoints of a whole straight run hold.
void BM_checkpoints_of_a_show(benchmark::State& state) {
    if (!enter_folder()) {
        state.SkipWithError("no folder");
        return;
    }
    std::size_t bytes = 0;
    uint32_t count = 0;
    for (auto _ : state) {
        player_host_hooks = {[](PresentKind, const MemoryFramebuffer&) {}, nullptr};
        PlayerSettings settings{};
        settings.fps = 60;
        player_start(settings);
        player_host_run();
        bytes = checkpoints_bytes();
        count = checkpoints_count();
        player_stop();
        player_host_hooks = {nullptr, nullptr};
    }
    state.counters["MB"] = static_cast<double>(bytes) / (1 << 20);
    state.counters["checkpoints"] = count;
}
BENCHMARK(BM_checkpoints_of_a_show)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
