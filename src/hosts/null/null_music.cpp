// The null host's module player: the silent device. The kit's registry (shared/music/music_kit.cpp)
// reads and checks the module; here it "plays" unheard.
//   music_backend_open   nothing to open: the silent device is always there
//   music_backend_close  nothing to give back
//   music_backend_load   takes every module the registry passes
//   music_backend_play   nothing is heard
//   music_backend_stop   nothing to stop
//   music_backend_free   nothing to release
#include "kit/host/host.h"
#include "kit/music/music_kit.h"

void music_backend_open() {}

void music_backend_close() {}

bool music_backend_load(int32_t, const uint8_t*, std::size_t) {
    return true;
}

void music_backend_play(int32_t, int32_t) {}

void music_backend_stop() {}

void music_backend_free(int32_t) {}
