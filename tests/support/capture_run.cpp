#include "support/capture_run.h"

#include <sys/wait.h>

#include <cstdlib>

#include "support/temp_dir.h"

namespace {

// The text in single quotes for the shell.
std::string quoted(const std::string& text) {
    std::string q = "'";
    for (char c : text) {
        if (c == '\'') {
            q += "'\\''";
        } else {
            q += c;
        }
    }
    q += "'";
    return q;
}

}  // namespace

CaptureRun run_capture_in(const std::string& dir, const std::string& script, bool want_raw,
                          const std::string& setup, const std::string& extra,
                          const std::string& prefix) {
    const TempDir side(false);
    std::string command = "cd " + quoted(dir) + " && (";
    if (!setup.empty()) command += "(" + setup + ") && ";
    command += prefix;
    command += " ";
    command += quoted(THREE_CAPTURE_PATH);
    if (!script.empty()) {
        write_text_file(side.file("keys.txt"), script);
        command += " --keys " + quoted(side.file("keys.txt"));
    }
    if (want_raw) command += " --raw " + quoted(side.file("frames.rgb"));
    command += " " + extra + ") >" + quoted(side.file("stdout.txt")) + " 2>" +
               quoted(side.file("stderr.txt")) + " </dev/null";
    const int raw_status = std::system(command.c_str());
    CaptureRun run;
    run.status = WIFEXITED(raw_status) ? WEXITSTATUS(raw_status) : -1;
    run.out = read_text_file(side.file("stdout.txt"));
    run.err = read_text_file(side.file("stderr.txt"));
    run.log = read_text_file(dir + "/Error.log");
    if (want_raw) run.raw = read_bytes(side.file("frames.rgb"));
    return run;
}

CaptureRun run_capture(const std::string& script, bool want_raw, const std::string& setup,
                       const std::string& extra, const std::string& prefix) {
    const TempDir dir(false);
    return run_capture_in(dir.path(), script, want_raw, setup, extra, prefix);
}
