// Runs the whole show in a fresh process (show_probe), with the generated DATA and a key script,
// and records what the show's state was at every presented frame.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "support/show_record.h"

struct ShowRun {
    bool ok;  // the probe ran the show to its end and exited normally
    std::vector<PresentRecord> presents;
    std::vector<std::vector<uint8_t>> frames;  // RGB24, only those asked for
    std::string log;                           // Error.log
};

// keep_frames: the presented frame numbers (0-based) whose pixels are kept.
ShowRun run_show(const std::string& script, const std::vector<uint32_t>& keep_frames = {});

// How many generator calls lead from state a to state b (up to limit; -1 when not reached).
int64_t rand_calls_between(uint32_t a, uint32_t b, int64_t limit = 1000000);
