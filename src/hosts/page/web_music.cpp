// The browser's module player: libopenmpt built for the web, as the chiptune3 AudioWorklet the
// page loads from its own folder. The kit's registry reads the module file; at play its bytes go
// to the page, which decodes and plays them off the show's thread, on the audio context opened by
// the viewer's first click or key. Without Web Audio the page plays nothing and the show runs
// silently.
//
// Each module the kit loads gets a number of its own: a play of the module the page already holds
// (every run of a seek plays the same one) starts it again from its first order instead of
// sending and decoding its bytes once more.
#include <emscripten.h>

#include "kit/host/host.h"
#include "kit/music/music_kit.h"

EM_JS(int, web_audio_open, (), { return Module.demoHost.audioOpen() ? 1 : 0; });
// The bytes are copied only when the page asks for them (a module it does not hold yet).
EM_JS(void, web_audio_play, (uint32_t id, const uint8_t* bytes, uint32_t length, int loop), {
    const copy = function() {
        return HEAPU8.slice(bytes, bytes + length).buffer;
    };
    Module.demoHost.audioPlay(id, copy, loop != 0);
});
EM_JS(void, web_audio_stop, (), { Module.demoHost.audioStop(); });

struct PageModule {
    const uint8_t* file;
    std::size_t size;
    uint32_t id;
};

static PageModule modules[kMusicModuleSlots];
static uint32_t last_id = 0;

// A page without audio output plays silently: that is the kit's silent device.
void music_backend_open() {
    web_audio_open();
}

void music_backend_close() {
    web_audio_stop();
}

bool music_backend_load(int32_t slot, const uint8_t* file, std::size_t size) {
    modules[slot] = PageModule{file, size, ++last_id};
    return true;
}

void music_backend_play(int32_t slot, int32_t loop) {
    const PageModule& module = modules[slot];
    web_audio_play(module.id, module.file, static_cast<uint32_t>(module.size), loop);
}

void music_backend_stop() {
    web_audio_stop();
}

void music_backend_free(int32_t slot) {
    modules[slot] = PageModule{};
}
