// The show in a web browser. The page calls main once the viewer has clicked or pressed a key
// (browsers open audio output only then); the show runs in /show of the in-memory file system,
// where the page's DATA is unpacked, and the page is told when it has ended.
#include <emscripten.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "driver/demo.h"
#include "platform/web/web_host.h"

static bool frame_hashes = false;

EM_JS(void, web_show_ended, (int status), { Module.demoHost.showEnded(status); });

bool web_frame_hashes_enabled() {
    return frame_hashes;
}

// 1 makes every presented frame's hash go to the page, for comparing runs with three-capture.
extern "C" EMSCRIPTEN_KEEPALIVE void web_set_frame_hashes(int on) {
    frame_hashes = on != 0;
}

int main() {
    mkdir("/show", 0755);
    if (chdir("/show") != 0) std::perror("/show");
    const int status = demo_main();
    std::fflush(stdout);
    std::fflush(stderr);
    web_show_ended(status);
    return status;
}
