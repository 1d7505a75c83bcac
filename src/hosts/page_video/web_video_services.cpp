// The rest of the video host: a display and a mouse always there, the key script the page gave,
// a clock whose waits take no time but become copies of the frame on show, and a module player
// that hands the module playing at the first frame to the worker, which renders the sound track
// from it.
#include <emscripten.h>

#include "hosts/page_video/web_video_host.h"
#include "kit/host/host.h"
#include "kit/keys/key_delivery.h"
#include "kit/music/music_kit.h"
#include "kit/video/video_timing.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/keyboard_source.h"

EM_ASYNC_JS(void, web_video_hold, (uint32_t copies, double sound),
            { await Module.videoHost.hold(copies, sound); });
EM_JS(void, web_video_music, (const uint8_t* bytes, uint32_t length, int loop),
      { Module.videoHost.music(HEAPU8.slice(bytes, bytes + length).buffer, loop != 0); });

namespace {

uint32_t fps = 60;
uint64_t waited_ms = 0;
KeyScript script = {nullptr, 0};

struct Slot {
    const uint8_t* file;
    std::size_t size;
};
Slot slots[kMusicModuleSlots];
int32_t playing = -1;
int32_t playing_loop = 0;

}  // namespace

void web_video_set_script(const KeyEvent* events, uint32_t count) {
    script = KeyScript{events, count};
}

// Frames a second the video runs at (1..1000); before main.
extern "C" EMSCRIPTEN_KEEPALIVE void web_video_set_fps(uint32_t rate) {
    fps = rate < 1 ? 1 : rate > 1000 ? 1000 : rate;
}

uint64_t web_video_waited_ms() {
    return waited_ms;
}

uint64_t web_video_sound_frames() {
    return video_sound_frames(web_video_frames(), fps, waited_ms);
}

void web_video_first_present() {
    if (playing < 0) return;
    web_video_music(slots[playing].file, static_cast<uint32_t>(slots[playing].size), playing_loop);
}

bool host_display_available() {
    return true;
}

bool host_mouse_present() {
    return true;
}

KeyScript host_key_script() {
    return script;
}

int32_t console_key_waiting() {
    return 0;
}
int32_t console_read_key() {
    return -1;
}

// Time is virtual: waiting for a key jumps to the script's next event.
void keyboard_source_poll() {
    key_delivery_next_event();
}

// A wait costs no time; the frame on show stays for as many frames as it lasts.
void clock_wait_ms(uint32_t milliseconds) {
    waited_ms += milliseconds;
    const uint32_t copies = web_video_frames() == 0 ? 0 : video_held_copies(milliseconds, fps);
    web_video_hold(copies, static_cast<double>(web_video_sound_frames()));
}

void music_backend_open() {}

void music_backend_close() {
    playing = -1;
}

bool music_backend_load(int32_t slot, const uint8_t* file, std::size_t size) {
    slots[slot] = Slot{file, size};
    return true;
}

void music_backend_play(int32_t slot, int32_t loop) {
    playing = slot;
    playing_loop = loop;
}

void music_backend_stop() {
    playing = -1;
}

void music_backend_free(int32_t slot) {
    if (playing == slot) playing = -1;
    slots[slot] = Slot{};
}
