// Runs the whole show inside a child process of the test, with the generated DATA and a key
// script, and records what the show's state was at every presented frame.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct PresentRecord {
    int32_t frame_counter;
    uint8_t feedback_on, invert_on, blur_on, plasma_on, landscape_on, radial_blur_on, depth16_on;
    uint8_t bits_per_pixel;
    uint32_t rand_state;
    uint64_t hash;  // of the presented frame, as RGB24
};

struct ShowRun {
    bool ok;  // the child ran the show to its end and exited normally
    std::vector<PresentRecord> presents;
    std::vector<std::vector<uint8_t>> frames;  // RGB24, only those asked for
    std::string log;                           // Error.log
};

// keep_frames: the presented frame numbers (0-based) whose pixels are kept.
ShowRun run_show(const std::string& script, const std::vector<uint32_t>& keep_frames = {});

// How many generator calls lead from state a to state b (up to limit; -1 when not reached).
int64_t rand_calls_between(uint32_t a, uint32_t b, int64_t limit = 1000000);
