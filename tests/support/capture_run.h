// Runs three-capture and collects what it printed and wrote.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/frame_hash.h"

struct CaptureRun {
    int status;                // exit status (-1 when it did not exit normally)
    std::string out;           // standard output
    std::string err;           // standard error
    std::string log;           // Error.log
    std::vector<uint8_t> raw;  // the frames, when requested
    std::size_t frames() const { return raw.size() / (320 * 240 * 3); }
    const uint8_t* frame(std::size_t i) const { return raw.data() + i * 320 * 240 * 3; }
};

// Runs three-capture with the folder `dir` as its current directory and as the folder whose DATA
// it reads (`--data .`, or an empty DATA elsewhere when `dir` holds none after `setup`, unless
// `extra` names a --data of its own); what the run writes there
// stays for the caller to look at (the key script, the raw frames and the captured output are
// kept elsewhere). `script` is the key script's text ("" for none). `setup` is a shell command
// run in the folder first (for DATA fixtures). `extra` is appended to the command line, which may
// go on with more shell commands; `prefix` goes before the program (as "env NAME=value").
// Standard output and error of the whole line are collected.
CaptureRun run_capture_in(const std::string& dir, const std::string& script, bool want_raw,
                          const std::string& setup = "", const std::string& extra = "",
                          const std::string& prefix = "");

// The same in a fresh temporary folder, removed afterwards.
CaptureRun run_capture(const std::string& script, bool want_raw, const std::string& setup = "",
                       const std::string& extra = "", const std::string& prefix = "");

// Starts three-capture in the folder `dir` with `args` (and --data . first, as run_capture_in
// has it), its standard input from /dev/null and its standard output and error into the files
// `out` and `err`, and returns at once. Returns its pid, or -1.
pid_t start_capture_in(const std::string& dir, const std::vector<std::string>& args,
                       const std::string& out, const std::string& err);

// Waits for a started capture. Its exit status, or 1000 + the signal's number when a signal
// ended it.
int wait_capture(pid_t pid);
