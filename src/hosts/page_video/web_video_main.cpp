// The video host's program: the worker writes the page's DATA into /show/DATA of the in-memory
// file system, sets the key script, the enlargement and the frame rate, then calls main, which
// runs the show once to its end and tells the worker how long the sound track is.
#include <emscripten.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "driver/demo.h"
#include "hosts/page_video/web_video_host.h"
#include "kit/keys/key_script_file.h"

EM_JS(void, web_video_ended, (int status, double sound),
      { Module.videoHost.ended(status, sound); });

static std::vector<KeyEvent> script;

// Reads a key script ("<frame> <press|release> <key>" lines, as three-capture's --keys). Returns
// an empty text on success, else the reason. Before main.
extern "C" EMSCRIPTEN_KEEPALIVE const char* web_video_set_key_script(const char* text) {
    static std::string why;
    why.clear();
    if (!parse_key_script_text(text, std::strlen(text), &script, &why)) return why.c_str();
    web_video_set_script(script.data(), static_cast<uint32_t>(script.size()));
    return why.c_str();
}

int main() {
    mkdir("/show", 0755);
    if (chdir("/show") != 0) std::perror("/show");
    const int status = demo_main();
    std::fflush(stdout);
    std::fflush(stderr);
    web_video_ended(status, static_cast<double>(web_video_sound_frames()));
    return status;
}
