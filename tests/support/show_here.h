// Runs the whole show inside this process, as a fresh process would (capture_reset_show first),
// with the generated DATA and a key script, and records the show's state at every presented frame
// the way show_probe does.
#pragma once
#include <string>
#include <vector>

#include "support/show_record.h"

struct ShowHere {
    bool ok;  // the script parsed and demo_main returned 0
    std::vector<PresentRecord> presents;
    std::string out;  // standard output
    std::string err;  // standard error
    std::string log;  // Error.log
};

// on_present, when given, runs at every presented frame before anything else: the recording
// itself allocates nothing during the show (room for every record is made beforehand).
ShowHere run_show_here(const std::string& script, void (*on_present)() = nullptr);
