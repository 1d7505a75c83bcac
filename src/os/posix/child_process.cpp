#include "os/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

extern char** environ;

namespace {

// What the child says on its standard error: in memory, nothing on disk.
int errors_fd = -1;

}  // namespace

bool child_program_on_path(const char* name) {
    const char* path = std::getenv("PATH");
    if (path == nullptr) return false;
    const std::string dirs = path;
    std::size_t start = 0;
    while (start <= dirs.size()) {
        std::size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        const std::string candidate =
            (end > start ? dirs.substr(start, end - start) : std::string(".")) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) return true;
        start = end + 1;
    }
    return false;
}

std::string child_extra_input_name() {
    return "pipe:3";
}

bool child_start(const std::vector<std::string>& args, const std::string&, ChildProcess* child) {
    *child = kNoChild;
    // Close-on-exec, so that the child holds no copy of a writing end and sees each stream end.
    int input[2] = {-1, -1}, extra[2] = {-1, -1};
    if (pipe2(input, O_CLOEXEC) != 0 || pipe2(extra, O_CLOEXEC) != 0) {
        for (int fd : {input[0], input[1], extra[0], extra[1]})
            if (fd >= 0) close(fd);
        return false;
    }
    child_errors_clear();
    errors_fd = memfd_create("child-errors", MFD_CLOEXEC);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, extra[0], 3);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    if (errors_fd >= 0)
        posix_spawn_file_actions_adddup2(&actions, errors_fd, STDERR_FILENO);
    else
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // In a process group of its own, so that a terminal's Ctrl+C reaches this process alone; with
    // the signals' usual dispositions and none blocked, whatever ours are.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(
        &attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    posix_spawnattr_setpgroup(&attributes, 0);
    sigset_t signals;
    sigemptyset(&signals);
    posix_spawnattr_setsigmask(&attributes, &signals);
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) sigaddset(&signals, s);
    posix_spawnattr_setsigdefault(&attributes, &signals);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    close(input[0]);
    close(extra[0]);
    if (rc != 0) {
        close(input[1]);
        close(extra[1]);
        return false;
    }
    *child = ChildProcess{pid, input[1], extra[1]};
    return true;
}

bool child_wait(ChildProcess* child) {
    const pid_t pid = static_cast<pid_t>(child->id);
    if (pid <= 0) return false;
    int status = 0;
    pid_t got;
    while ((got = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
    }
    child->id = -1;
    return got == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void child_kill_now(ChildProcess* child) {
    const pid_t pid = static_cast<pid_t>(child->id);
    if (pid <= 0) return;
    kill(pid, SIGKILL);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    child->id = -1;
}

std::string child_errors() {
    std::string said;
    if (errors_fd < 0) return said;
    char buffer[4096];
    ssize_t n = 0;
    off_t at = 0;
    while (said.size() < (std::size_t{1} << 20) &&
           (n = pread(errors_fd, buffer, sizeof buffer, at)) > 0) {
        said.append(buffer, static_cast<std::size_t>(n));
        at += n;
    }
    return said;
}

void child_errors_clear() {
    if (errors_fd >= 0) close(errors_fd);
    errors_fd = -1;
}
