// A program run as a child of this one (ffmpeg for the capture's videos), started with an
// argument list, never through a shell. It reads two streams this process writes: its standard
// input and one more input, which it opens by the name child_extra_input_name gives (on POSIX its
// descriptor 3, "pipe:3"; on Windows a named pipe). Its standard output goes nowhere; what it says
// on standard error is kept (in memory or a file removed on close) for child_errors. It ends with
// this process: on POSIX it is killed by the caller's stop handling, on Windows it runs in a job
// that ends when this process does.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct ChildProcess {
    int64_t id;  // the process, while it runs; -1 otherwise
    int input;   // its standard input, for writing; -1 once closed
    int extra;   // its other input, for writing; -1 once closed
};

inline constexpr ChildProcess kNoChild = {-1, -1, -1};

// Whether a program `name` ("ffmpeg") can be found on PATH.
bool child_program_on_path(const char* name);

// The name the child opens its other input by, for its argument list.
std::string child_extra_input_name();

// Starts args[0] from PATH with `args`, its other input named `extra_name`. False when it could
// not be started; nothing is left open then.
bool child_start(const std::vector<std::string>& args, const std::string& extra_name,
                 ChildProcess* child);

// Waits for the child to end; true when it ended well (exit status 0).
bool child_wait(ChildProcess* child);

// Ends the child at once and waits for it to be gone; from a stop handler too.
void child_kill_now(ChildProcess* child);

// What the child said on its standard error, up to 1 MiB; "" when nothing was kept.
std::string child_errors();

// Forgets what the child said.
void child_errors_clear();
