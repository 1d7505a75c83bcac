// The kit's operations over the host's module player: handles are checked here, so the player
// only ever sees slots that hold a module.
#include "kit/music/music_kit.h"
#include "kit/host/host.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kit/host/whole_file.h"
#include "platform/files.h"
#include "platform/music_player.h"

namespace {

constexpr char kXmSignature[16] = {'E', 'x', 't', 'e', 'n', 'd', 'e', 'd',
                                   ' ', 'M', 'o', 'd', 'u', 'l', 'e', ':'};

struct ModuleSlot {
    uint8_t* file;  // the module file as read; null: the slot is free
    std::size_t size;
};

ModuleSlot slots[kMusicModuleSlots];
bool device_open = false;   // between initialise and close, as the show sees it
bool backend_open = false;  // the host's device, which may stay open across runs
int32_t playing = -1;       // the slot the last play started
bool keep_across_runs = false;
int32_t kept = -1;  // a slot freed while keeping: its file and decode wait for the next load

// The slot of a handle the kit gave out and has not freed; -1 for anything else.
int32_t slot_of(const void* handle) {
    for (int32_t i = 0; i < kMusicModuleSlots; ++i) {
        if (handle == &slots[i] && slots[i].file != nullptr && i != kept) return i;
    }
    return -1;
}

void stop_playing() {
    if (playing >= 0) music_backend_stop();
    playing = -1;
}

void release_slot(int32_t slot) {
    music_backend_free(slot);
    std::free(slots[slot].file);
    slots[slot] = ModuleSlot{};
}

void release_kept() {
    if (kept >= 0) release_slot(kept);
    kept = -1;
}

}  // namespace

const void* music_kit_current() {
    return playing >= 0 ? &slots[playing] : nullptr;
}

// No options to reset: an open device and loaded modules stay as they are.
int32_t music_kit_startup() {
    return 1;
}

// Never fails: without a sound output the silent device takes its place.
int32_t music_kit_initialise() {
    if (!backend_open) music_backend_open();
    backend_open = true;
    device_open = true;
    return 1;
}

int32_t music_kit_nothing(int32_t) {
    return 1;
}

void* music_kit_load_module(const char* dos_name) {
    std::FILE* f = files_open(dos_name, "rb");
    if (f == nullptr) return nullptr;
    const WholeFile whole = read_whole_file(f, kMusicMaxFileBytes);
    std::fclose(f);
    if (whole.bytes == nullptr) return nullptr;
    if (kept >= 0 && slots[kept].size == whole.size &&
        std::memcmp(slots[kept].file, whole.bytes, whole.size) == 0) {
        std::free(whole.bytes);
        const int32_t slot = kept;
        kept = -1;
        return &slots[slot];
    }
    release_kept();
    int32_t slot = 0;
    while (slot < kMusicModuleSlots && slots[slot].file != nullptr) ++slot;
    if (slot == kMusicModuleSlots) {
        std::free(whole.bytes);
        return nullptr;
    }
    const bool xm = whole.size >= sizeof kXmSignature &&
                    std::memcmp(whole.bytes, kXmSignature, sizeof kXmSignature) == 0;
    if (!xm || !music_backend_load(slot, whole.bytes, whole.size)) {
        std::free(whole.bytes);
        return nullptr;
    }
    slots[slot] = ModuleSlot{whole.bytes, whole.size};
    return &slots[slot];
}

// A module that was already playing is started again; any other one is stopped.
int32_t music_kit_play_module(void* module, int32_t loop) {
    const int32_t slot = slot_of(module);
    if (slot < 0 || !device_open) return 0;
    music_backend_play(slot, loop);
    playing = slot;
    return 1;
}

int32_t music_kit_free_module(void* module) {
    const int32_t slot = slot_of(module);
    if (slot < 0) return 0;
    if (slot == playing) stop_playing();
    if (keep_across_runs) {
        release_kept();
        kept = slot;
    } else {
        release_slot(slot);
    }
    return 1;
}

int32_t music_kit_close() {
    if (!device_open) return 0;
    stop_playing();
    if (!keep_across_runs) {
        music_backend_close();
        backend_open = false;
    }
    device_open = false;
    return 1;
}

void music_kit_keep_across_runs(bool keep) {
    keep_across_runs = keep;
    if (keep) return;
    release_kept();
    if (backend_open && !device_open) {
        music_backend_close();
        backend_open = false;
    }
}
