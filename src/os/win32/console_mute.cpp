#include "os/console_mute.h"

#include <fcntl.h>
#include <io.h>

#include <cstdio>

namespace {

bool muted = false;
int saved[2] = {-1, -1};  // standard output's and error's own files while muted
constexpr int kStreams[2] = {1, 2};

}  // namespace

void console_mute() {
    if (muted) return;
    std::fflush(stdout);
    std::fflush(stderr);
    const int null = _wopen(L"NUL", _O_WRONLY | _O_BINARY | _O_NOINHERIT);
    if (null < 0) return;
    for (int i = 0; i < 2; ++i) {
        // A stream whose file cannot be kept is left as it is.
        saved[i] = _dup(kStreams[i]);
        if (saved[i] >= 0) _dup2(null, kStreams[i]);
    }
    _close(null);
    muted = true;
}

void console_unmute() {
    if (!muted) return;
    std::fflush(stdout);
    std::fflush(stderr);
    for (int i = 0; i < 2; ++i) {
        if (saved[i] < 0) continue;
        _dup2(saved[i], kStreams[i]);
        _close(saved[i]);
        saved[i] = -1;
    }
    muted = false;
}
