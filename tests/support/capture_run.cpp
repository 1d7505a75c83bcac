#include "support/capture_run.h"

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>

#include "support/temp_dir.h"

CaptureRun run_capture(const std::string& script, bool want_raw, const std::string& setup,
                       const std::string& extra, const std::string& prefix) {
    TempDir dir;
    std::string command = "(";
    if (!setup.empty()) command += "(" + setup + ") && ";
    command += prefix + " '" + THREE_CAPTURE_PATH + "'";
    if (!script.empty()) {
        write_text_file("keys.txt", script);
        command += " --keys keys.txt";
    }
    if (want_raw) command += " --raw frames.rgb";
    command += " " + extra + ") >stdout.txt 2>stderr.txt </dev/null";
    const int raw_status = std::system(command.c_str());
    CaptureRun run;
    run.status = WIFEXITED(raw_status) ? WEXITSTATUS(raw_status) : -1;
    run.out = read_text_file("stdout.txt");
    run.err = read_text_file("stderr.txt");
    run.log = read_text_file("Error.log");
    if (want_raw) {
        const std::string raw = read_text_file("frames.rgb");
        run.raw.assign(raw.begin(), raw.end());
    }
    return run;
}
