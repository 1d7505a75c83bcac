// The browser's module player: libopenmpt built for the web, as the chiptune3 AudioWorklet the
// page loads from its own folder. The kit's registry reads the module file; at play its bytes go
// to the page, which decodes and plays them off the show's thread, on the audio context opened by
// the viewer's first click or key. Without Web Audio the page plays nothing and the show runs
// silently.
#include <emscripten.h>

#include "platform/shared/music_kit.h"

EM_JS(int, web_audio_open, (), { return Module.demoHost.audioOpen() ? 1 : 0; });
EM_JS(void, web_audio_play, (const uint8_t* bytes, uint32_t length, int loop),
      { Module.demoHost.audioPlay(HEAPU8.slice(bytes, bytes + length).buffer, loop != 0); });
EM_JS(void, web_audio_stop, (), { Module.demoHost.audioStop(); });

struct PageModule {
    const uint8_t* file;
    std::size_t size;
};

static PageModule modules[kMusicModuleSlots];

// A page without audio output plays silently: that is the kit's silent device.
void music_backend_open() {
    web_audio_open();
}

void music_backend_close() {
    web_audio_stop();
}

bool music_backend_load(int32_t slot, const uint8_t* file, std::size_t size) {
    modules[slot] = PageModule{file, size};
    return true;
}

void music_backend_play(int32_t slot, int32_t loop) {
    web_audio_play(modules[slot].file, static_cast<uint32_t>(modules[slot].size), loop);
}

void music_backend_stop() {
    web_audio_stop();
}

void music_backend_free(int32_t slot) {
    modules[slot] = PageModule{};
}
