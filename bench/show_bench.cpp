// Whole frames of each kind the no-key show presents, and the whole show through three-capture.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench_folder.h"
#include "driver/show_checkpoint.h"
#include "driver/show_state_copy.h"

extern char** environ;

namespace {

// The show's state between two passes, to start a pass again and again from the same point: the
// records and what they point to (the history buffer; the frame drawn so far, which the closing
// transition draws over). The passes timed here keep the mode, so the buffers stay the same
// blocks and a restore only copies their bytes.
struct Snapshot {
    ShowCheckpoint state{};
    Snapshot() { show_checkpoint_take(&state, true, nullptr); }
    ~Snapshot() { show_checkpoint_free(&state); }
    Snapshot(const Snapshot&) = delete;
    Snapshot& operator=(const Snapshot&) = delete;
};

void restore(const Snapshot& s) {
    show_checkpoint_restore(s.state);
}

void one_pass() {
    clear_frame();
    show_frame_body();
    present_frame();
    frame_counter += 1;
}

// Start-up as the show does it (without keyboard, mouse and music), from the generated DATA, then
// the passes before `pass`.
bool start_show_at(int32_t pass) {
    static bool started = false;
    if (!started) {
        if (bench_dir().empty() || chdir(bench_dir().c_str()) != 0) return false;
        error_output_mode = -1;
        build_trig_tables();
        if (set_video_mode(320, 240, 32) != 1) return false;
        init_landscape();
        load_pictures();
        started = true;
    }
    static const Snapshot at_start;
    restore(at_start);
    while (frame_counter < pass) {
        if (frame_counter == 400) {
            frame_counter = 401;  // the fly-in is benchmarked on its own
            continue;
        }
        one_pass();
    }
    return logo_image.pixels != nullptr;
}

// args: the pass whose whole frame (clear, body, present) is timed.
void BM_show_pass(benchmark::State& state) {
    const int32_t pass = static_cast<int32_t>(state.range(0));
    if (!start_show_at(pass)) {
        state.SkipWithError("no DATA");
        return;
    }
    const Snapshot before;
    for (auto _ : state) {
        // Copying the buffers back takes longer than the lightest passes: left out of the time.
        state.PauseTiming();
        restore(before);
        state.ResumeTiming();
        one_pass();
    }
}
// Logo only; radial blur and inversion; radial blur and landscape; landscape, inversion and the
// jittered picture; landscape, inversion and count-down; plasma, inversion and count-down;
// count-down; test card and count-down; the last pass.
BENCHMARK(BM_show_pass)
    ->ArgName("pass")
    ->Arg(50)
    ->Arg(101)
    ->Arg(170)
    ->Arg(210)
    ->Arg(260)
    ->Arg(320)
    ->Arg(350)
    ->Arg(920)
    ->Arg(1000);

// The 200 steps of each transition, timed together; the counter reports one step.
void BM_transition(benchmark::State& state) {
    const bool opening = state.range(0) == 0;
    if (!start_show_at(opening ? 400 : 1001)) {
        state.SkipWithError("no DATA");
        return;
    }
    const Snapshot before;
    for (auto _ : state) {
        state.PauseTiming();
        restore(before);
        state.ResumeTiming();
        if (opening) {
            one_pass();  // the pass with counter 400 holds the fly-in
        } else {
            show_closing_steps(0);
        }
    }
    state.SetItemsProcessed(state.iterations() * 200);
}
BENCHMARK(BM_transition)->ArgName("closing")->Arg(0)->Arg(1);

// The whole no-key show, 1201 presented frames, in a three-capture process without outputs. The
// counter cpu_ms is the child's own CPU time.
void BM_whole_show_capture(benchmark::State& state) {
    const std::string& dir = bench_dir();
    if (dir.empty()) {
        state.SkipWithError("no folder");
        return;
    }
    double cpu_ms = 0;
    for (auto _ : state) {
        rusage before{}, after{};
        getrusage(RUSAGE_CHILDREN, &before);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        char* argv[] = {const_cast<char*>(THREE_CAPTURE_PATH), nullptr};
        pid_t pid = -1;
        const std::string here = std::filesystem::current_path();
        std::filesystem::current_path(dir);
        const int rc = posix_spawn(&pid, THREE_CAPTURE_PATH, &actions, nullptr, argv, environ);
        std::filesystem::current_path(here);
        posix_spawn_file_actions_destroy(&actions);
        int status = 0;
        if (rc != 0 || waitpid(pid, &status, 0) != pid || status != 0) {
            state.SkipWithError("three-capture failed");
            return;
        }
        getrusage(RUSAGE_CHILDREN, &after);
        const auto ms = [](const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
        cpu_ms +=
            ms(after.ru_utime) - ms(before.ru_utime) + ms(after.ru_stime) - ms(before.ru_stime);
    }
    state.counters["cpu_ms"] = benchmark::Counter(cpu_ms / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_whole_show_capture)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
