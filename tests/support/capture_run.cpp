#include "support/capture_run.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "support/temp_dir.h"

extern char** environ;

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
    // The folder is the run's whole world: its DATA (in any case) or none, never the build's.
    // None is an empty DATA elsewhere, as --data takes only a folder that holds one.
    if (extra.find("--data") == std::string::npos) {
        const std::string bare = side.file("bare");
        std::filesystem::create_directories(bare + "/DATA");
        command +=
            " --data \"$(find . -maxdepth 1 -iname DATA \\( -type d -o -xtype d \\) "
            "| grep -q . && echo . || echo " +
            quoted(bare) + ")\"";
    }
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

pid_t start_capture_in(const std::string& dir, const std::vector<std::string>& args,
                       const std::string& out, const std::string& err) {
    std::vector<std::string> words = {THREE_CAPTURE_PATH, "--data", "."};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, THREE_CAPTURE_PATH, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

int wait_capture(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    if (WIFSIGNALED(status)) return 1000 + WTERMSIG(status);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
