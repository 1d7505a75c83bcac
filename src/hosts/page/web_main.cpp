// The show in a web browser. The page sets the player's settings, then calls main once the viewer
// has clicked or pressed a key (browsers open audio output only then); the show runs in /show of
// the in-memory file system, where the page's DATA is unpacked. Main never returns: when the show
// has ended the page is told, and a seek, a step back or Play again runs it once more in the same
// module instance.
#include <emscripten.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "driver/show.h"
#include "hosts/page/web_host.h"
#include "kit/keys/key_script_file.h"
#include "kit/player/player.h"

EM_JS(void, web_show_ended, (int status, int by_escape),
      { Module.demoHost.showEnded(status, by_escape != 0); });
EM_ASYNC_JS(void, web_wait_next_run, (), { await Module.demoHost.nextRun(); });

static bool frame_hashes = false;
static PlayerSettings settings = {60, false, nullptr, 0, false};
static std::vector<KeyEvent> script;

bool web_frame_hashes_enabled() {
    return frame_hashes;
}

extern "C" {

// 1 makes every shown frame's hash go to the page, for comparing runs with three-capture.
EMSCRIPTEN_KEEPALIVE void web_set_frame_hashes(int on) {
    frame_hashes = on != 0;
}

// The pace in frames a second (1..1000), or 0 for one frame a display refresh. Before main.
EMSCRIPTEN_KEEPALIVE void web_set_pace(uint32_t fps) {
    settings.fps = fps;
}

// 1: each press of a show key reaches the show held for one frame. Before main.
EMSCRIPTEN_KEEPALIVE void web_set_taps(int on) {
    settings.taps = on != 0;
}

// Room for a key script of `length` bytes and its NUL, where the page writes it before
// web_set_key_script: a long script does not fit on the stack a string argument is passed on.
// The page keeps `length` within its limit for scripts.
EMSCRIPTEN_KEEPALIVE char* web_key_script_buffer(uint32_t length) {
    static std::vector<char> buffer;
    buffer.assign(static_cast<std::size_t>(length) + 1, '\0');
    return buffer.data();
}

// Reads a key script ("<frame> <press|release> <key>" lines, as three-capture's --keys), which
// then replaces the keyboard's show keys. Returns an empty text on success, else the reason.
// Before main.
EMSCRIPTEN_KEEPALIVE const char* web_set_key_script(const char* text) {
    static std::string why;
    why.clear();
    if (!parse_key_script_text(text, std::strlen(text), &script, &why)) return why.c_str();
    settings.replay = true;
    settings.script = script.data();
    settings.script_count = static_cast<uint32_t>(script.size());
    return why.c_str();
}

}  // extern "C"

int main() {
    mkdir("/show", 0755);
    if (chdir("/show") != 0) std::perror("/show");
    if (!player_start(settings)) {
        std::fputs("three: the key script does not fit in memory\n", stderr);
        web_show_ended(1, 0);
        return 1;
    }
    for (;;) {
        const int status = player_run_show(web_rewind_host);
        // A seek past the end has ended the run unseen: the panel shows what it printed.
        player_follow();
        std::fflush(stdout);
        std::fflush(stderr);
        web_show_ended(status, show_stage() != ShowStage::closing ? 1 : 0);
        do web_wait_next_run();
        while (!player_run_ended(web_rewind_host));
    }
}
