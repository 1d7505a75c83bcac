// Console muting, the same on every system: standard output and error kept aside and pointed at
// the null device, then given back; the descriptor calls are each system's
// (os/shared/console_mute_system.h).
#include "os/console_mute.h"

#include <cstdio>

#include "os/shared/console_mute_system.h"
#include "os/std_streams.h"

namespace {

bool muted = false;
int saved[2] = {-1, -1};  // standard output's and error's own files while muted
constexpr int kStreams[2] = {1, 2};

}  // namespace

void console_mute() {
    if (muted) return;
    std::fflush(stdout);
    std::fflush(stderr);
    const int null = console_null_open();
    if (null < 0) return;
    for (int i = 0; i < 2; ++i) {
        // A stream whose file cannot be kept is left as it is.
        saved[i] = console_keep(kStreams[i]);
        if (saved[i] >= 0) console_point(kStreams[i], null);
    }
    descriptor_close(null);
    muted = true;
}

void console_unmute() {
    if (!muted) return;
    std::fflush(stdout);
    std::fflush(stderr);
    for (int i = 0; i < 2; ++i) {
        if (saved[i] < 0) continue;
        console_point(kStreams[i], saved[i]);
        descriptor_close(saved[i]);
        saved[i] = -1;
    }
    muted = false;
}
