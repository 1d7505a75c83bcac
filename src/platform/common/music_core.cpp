// The kit's operations over libopenmpt. One module plays at a time; up to 16 can be loaded.
#include "platform/common/music_core.h"

#include <libopenmpt/libopenmpt.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/files.h"
#include "platform/music_player.h"

namespace {

constexpr int kModuleSlots = 16;
constexpr char kXmSignature[16] = {'E', 'x', 't', 'e', 'n', 'd', 'e', 'd',
                                   ' ', 'M', 'o', 'd', 'u', 'l', 'e', ':'};

struct LoadedModule {
    openmpt_module* player;  // null: the slot is free
    uint8_t* file;           // the file as read, for offline renders
    std::size_t file_size;
    int32_t repeat_count;  // as the last play set it
};

LoadedModule modules[kModuleSlots];
MusicDevice device = MusicDevice::none;
LoadedModule* current = nullptr;  // show thread only
// What the output's thread mixes. Set only while `current` is set, cleared before the show's
// thread touches that module again.
std::atomic<openmpt_module*> mixing{nullptr};

// The library's messages go nowhere: nothing about the music is reported.
void discard_log(const char*, void*) {}
int ignore_error(int, void*) {
    return OPENMPT_ERROR_FUNC_RESULT_NONE;
}

openmpt_module* create_player(const uint8_t* file, std::size_t size) {
    const openmpt_module_initial_ctl ctls[] = {{"play.at_end", "stop"}, {nullptr, nullptr}};
    return openmpt_module_create_from_memory2(file, size, discard_log, nullptr, ignore_error,
                                              nullptr, nullptr, nullptr, ctls);
}

LoadedModule* find_module(const void* handle) {
    if (handle == nullptr) return nullptr;
    for (LoadedModule& m : modules) {
        if (&m == handle && m.player != nullptr) return &m;
    }
    return nullptr;
}

// Takes the current module away from the mixer and waits until no mix still uses it.
void stop_current() {
    if (mixing.exchange(nullptr, std::memory_order_acq_rel) != nullptr &&
        device == MusicDevice::output)
        music_output_sync();
    current = nullptr;
}

// Reads a whole file of at most kMusicMaxFileBytes. Returns a malloc'd block or null.
uint8_t* read_file(const char* dos_name, std::size_t* size) {
    std::FILE* f = files_open(dos_name, "rb");
    if (f == nullptr) return nullptr;
    uint8_t* data = nullptr;
    long length = -1;
    if (std::fseek(f, 0, SEEK_END) == 0) length = std::ftell(f);
    if (length >= 0 && static_cast<unsigned long>(length) <= kMusicMaxFileBytes &&
        std::fseek(f, 0, SEEK_SET) == 0) {
        const std::size_t bytes = static_cast<std::size_t>(length);
        data = static_cast<uint8_t*>(std::malloc(bytes > 0 ? bytes : 1));
        if (data != nullptr && std::fread(data, 1, bytes, f) != bytes) {
            std::free(data);
            data = nullptr;
        }
        *size = bytes;
    }
    std::fclose(f);
    return data;
}

}  // namespace

MusicDevice music_core_device() {
    return device;
}

const void* music_core_current() {
    return current;
}

void music_core_mix(int16_t* out, uint32_t frames) {
    openmpt_module* player = mixing.load(std::memory_order_acquire);
    uint32_t filled = 0;
    while (player != nullptr && filled < frames) {
        const std::size_t got = openmpt_module_read_interleaved_stereo(
            player, kMusicSampleRate, frames - filled, out + static_cast<std::size_t>(filled) * 2);
        if (got == 0) break;  // the song has ended
        filled += static_cast<uint32_t>(got);
    }
    std::memset(out + static_cast<std::size_t>(filled) * 2, 0,
                static_cast<std::size_t>(frames - filled) * 2 * sizeof(int16_t));
}

bool music_core_render(uint64_t frames, MusicSink sink, void* user) {
    constexpr uint32_t kChunkFrames = 4096;
    static int16_t chunk[kChunkFrames * 2];
    openmpt_module* player = nullptr;
    if (current != nullptr) {
        player = create_player(current->file, current->file_size);
        if (player != nullptr) {
            openmpt_module_ctl_set_integer(player, "dither", 0);
            openmpt_module_set_repeat_count(player, current->repeat_count);
        }
    }
    bool ended = player == nullptr;
    bool ok = true;
    while (ok && frames > 0) {
        const uint32_t count = frames < kChunkFrames ? static_cast<uint32_t>(frames) : kChunkFrames;
        uint32_t filled = 0;
        while (!ended && filled < count) {
            const std::size_t got = openmpt_module_read_interleaved_stereo(
                player, kMusicSampleRate, count - filled, chunk + filled * 2);
            if (got == 0) ended = true;
            filled += static_cast<uint32_t>(got);
        }
        std::memset(chunk + filled * 2, 0, (count - filled) * 2 * sizeof(int16_t));
        ok = sink(chunk, count, user);
        frames -= count;
    }
    if (player != nullptr) openmpt_module_destroy(player);
    return ok;
}

// No options to reset: an open device and loaded modules stay as they are.
int32_t music_kit_startup() {
    return 1;
}

// Never fails: without a sound output the silent device takes its place.
int32_t music_kit_initialise() {
    if (device == MusicDevice::none)
        device = music_output_open() ? MusicDevice::output : MusicDevice::silent;
    return 1;
}

int32_t music_kit_nothing(int32_t) {
    return 1;
}

// Only files that begin with the XM signature reach the library.
void* music_kit_load_module(const char* dos_name) {
    LoadedModule* slot = nullptr;
    for (LoadedModule& m : modules) {
        if (m.player == nullptr) {
            slot = &m;
            break;
        }
    }
    if (slot == nullptr) return nullptr;
    std::size_t size = 0;
    uint8_t* file = read_file(dos_name, &size);
    if (file == nullptr) return nullptr;
    openmpt_module* player = nullptr;
    if (size >= sizeof kXmSignature && std::memcmp(file, kXmSignature, sizeof kXmSignature) == 0)
        player = create_player(file, size);
    if (player == nullptr) {
        std::free(file);
        return nullptr;
    }
    *slot = LoadedModule{player, file, size, 0};
    return slot;
}

// Plays from the first order; loop 0 plays the song once and then stays silent. A module that
// was already playing is started again; any other one is stopped.
int32_t music_kit_play_module(void* module, int32_t loop) {
    LoadedModule* m = find_module(module);
    if (m == nullptr || device == MusicDevice::none) return 0;
    stop_current();
    m->repeat_count = loop == 0 ? 0 : -1;
    openmpt_module_set_repeat_count(m->player, m->repeat_count);
    openmpt_module_set_position_order_row(m->player, 0, 0);
    // Settle the mixer at the output's rate here, so the output's thread never has to.
    int16_t none[2];
    openmpt_module_read_interleaved_stereo(m->player, kMusicSampleRate, 0, none);
    current = m;
    mixing.store(m->player, std::memory_order_release);
    return 1;
}

int32_t music_kit_free_module(void* module) {
    LoadedModule* m = find_module(module);
    if (m == nullptr) return 0;
    if (m == current) stop_current();
    openmpt_module_destroy(m->player);
    std::free(m->file);
    *m = LoadedModule{};
    return 1;
}

int32_t music_kit_close() {
    if (device == MusicDevice::none) return 0;
    stop_current();
    if (device == MusicDevice::output) music_output_close();
    device = MusicDevice::none;
    return 1;
}
