// The browser's module player: libopenmpt built for the web, as the chiptune3 AudioWorklet the
// page loads from its own folder. The module file is read here, through the files service, and
// its bytes go to the page, which plays them on the audio context opened by the viewer's first
// click or key. Without Web Audio the page plays nothing and the show runs silently.
#include <emscripten.h>

#include <cstdio>
#include <vector>

#include "platform/files.h"
#include "platform/music_player.h"

EM_JS(int, web_audio_open, (), { return Module.demoHost.audioOpen() ? 1 : 0; });
EM_JS(void, web_audio_play, (const uint8_t* bytes, uint32_t length, int loop),
      { Module.demoHost.audioPlay(HEAPU8.slice(bytes, bytes + length).buffer, loop != 0); });
EM_JS(void, web_audio_stop, (), { Module.demoHost.audioStop(); });

namespace {

struct LoadedModule {
    std::vector<uint8_t> bytes;
    bool in_use;
};

constexpr int kModuleSlots = 16;
// Larger files are not modules anyone would play here.
constexpr std::size_t kMaxModuleBytes = 64u << 20;

LoadedModule modules[kModuleSlots];
LoadedModule* playing = nullptr;

bool read_whole(std::FILE* f, std::vector<uint8_t>* out) {
    uint8_t chunk[65536];
    std::size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0) {
        out->insert(out->end(), chunk, chunk + got);
        if (out->size() > kMaxModuleBytes) return false;
    }
    return std::ferror(f) == 0;
}

LoadedModule* find(void* module) {
    for (LoadedModule& slot : modules)
        if (&slot == module && slot.in_use) return &slot;
    return nullptr;
}

}  // namespace

int32_t music_kit_startup() {
    return 1;
}

int32_t music_kit_initialise() {
    // A page without audio output plays silently: that is the kit's silent device.
    web_audio_open();
    return 1;
}

int32_t music_kit_nothing(int32_t) {
    return 1;
}

void* music_kit_load_module(const char* dos_name) {
    LoadedModule* slot = nullptr;
    for (LoadedModule& candidate : modules)
        if (!candidate.in_use) {
            slot = &candidate;
            break;
        }
    if (slot == nullptr) return nullptr;
    std::FILE* f = files_open(dos_name, "rb");
    if (f == nullptr) return nullptr;
    std::vector<uint8_t> bytes;
    const bool ok = read_whole(f, &bytes);
    std::fclose(f);
    if (!ok || bytes.empty()) return nullptr;
    slot->bytes = std::move(bytes);
    slot->in_use = true;
    return slot;
}

int32_t music_kit_play_module(void* module, int32_t loop) {
    LoadedModule* slot = find(module);
    if (slot == nullptr) return 0;
    playing = slot;
    web_audio_play(slot->bytes.data(), static_cast<uint32_t>(slot->bytes.size()), loop);
    return 1;
}

int32_t music_kit_free_module(void* module) {
    LoadedModule* slot = find(module);
    if (slot == nullptr) return 0;
    if (playing == slot) {
        web_audio_stop();
        playing = nullptr;
    }
    slot->bytes = std::vector<uint8_t>();
    slot->in_use = false;
    return 1;
}

int32_t music_kit_close() {
    web_audio_stop();
    playing = nullptr;
    return 1;
}
