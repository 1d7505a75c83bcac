// show_probe: runs the whole show in a fresh process, as three-capture does, and writes the
// show's state at every presented frame to standard output for the tests to read.
//
// usage: show_probe SCRIPT_FILE [FRAME...]   (the frames whose pixels are written too)
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "driver/demo.h"
#include "driver/random.h"
#include "driver/show.h"
#include "graphics/video.h"
#include "hosts/capture/capture.h"
#include "kit/keys/key_script.h"
#include "support/frame_hash.h"
#include "support/show_record.h"

namespace {

std::FILE* out = nullptr;
std::vector<uint32_t> wanted;
uint32_t presented = 0;

void record(const uint8_t* rgb, int32_t width, int32_t height) {
    PresentRecord r = current_present_record(rgb, width, height);
    const bool full_size = width == 320 && height == 240;
    r.has_pixels =
        full_size && std::find(wanted.begin(), wanted.end(), presented) != wanted.end() ? 1 : 0;
    std::fwrite(&r, sizeof r, 1, out);
    if (r.has_pixels) std::fwrite(rgb, 1, 320 * 240 * 3, out);
    ++presented;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    std::vector<char> text;
    if (std::FILE* f = std::fopen(argv[1], "rb")) {
        int c;
        while ((c = std::fgetc(f)) != EOF) text.push_back(static_cast<char>(c));
        std::fclose(f);
    } else {
        return 2;
    }
    for (int i = 2; i < argc; ++i) wanted.push_back(static_cast<uint32_t>(std::atoi(argv[i])));
    static std::vector<KeyEvent> events(text.size() / 2 + 1);
    uint32_t count = 0;
    char error[160];
    if (!parse_key_script(text.data(), text.size(), events.data(),
                          static_cast<uint32_t>(events.size()), &count, error, sizeof error))
        return 2;
    // The records go to standard output; the show's own console text is not wanted here.
    out = fdopen(dup(1), "wb");
    if (out == nullptr || std::freopen("/dev/null", "w", stdout) == nullptr) return 3;
    capture_settings.events = events.data();
    capture_settings.event_count = count;
    capture_settings.frame_sink = record;
    demo_main();
    return std::fclose(out) == 0 ? 0 : 1;
}
