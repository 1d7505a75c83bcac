#include "os/console_mute.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace {

bool muted = false;
int saved[2] = {-1, -1};  // standard output's and error's own files while muted
constexpr int kStreams[2] = {STDOUT_FILENO, STDERR_FILENO};

}  // namespace

void console_mute() {
    if (muted) return;
    std::fflush(stdout);
    std::fflush(stderr);
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null < 0) return;
    for (int i = 0; i < 2; ++i) {
        // A stream whose file cannot be kept is left as it is.
        saved[i] = fcntl(kStreams[i], F_DUPFD_CLOEXEC, 0);
        if (saved[i] >= 0) dup2(null, kStreams[i]);
    }
    close(null);
    muted = true;
}

void console_unmute() {
    if (!muted) return;
    std::fflush(stdout);
    std::fflush(stderr);
    for (int i = 0; i < 2; ++i) {
        if (saved[i] < 0) continue;
        dup2(saved[i], kStreams[i]);
        close(saved[i]);
        saved[i] = -1;
    }
    muted = false;
}
