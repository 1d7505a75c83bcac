// demo-capture: the show on the headless frame sink, as fast as it draws, driven by a key script.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "driver/demo.h"
#include "platform/headless/capture.h"
#include "platform/headless/key_script.h"
#include "platform/headless/music_capture.h"

namespace {

constexpr const char* kUsage =
    "usage: demo-capture [--keys FILE] [--raw FILE|-] [--audio FILE]\n"
    "  Runs the show on a headless frame sink, as fast as it can draw.\n"
    "  --keys FILE  key script: lines of \"<frame> <press|release> <key>\", key one of\n"
    "               esc 1 m n s p v r c, a make code 0xNN, or e0:0xNN\n"
    "  --raw FILE   append every presented frame as 320x240 RGB24 (- for standard output)\n"
    "  --audio FILE write the music, from the first presented frame to the end of the pause,\n"
    "               as a 48 kHz 16-bit stereo WAV file\n"
    "  --help       show this text\n";

int fail(const char* format, const char* detail) {
    std::fprintf(stderr, "demo-capture: ");
    std::fprintf(stderr, format, detail);
    std::fprintf(stderr, "\n");
    return 2;
}

bool read_file(const char* path, std::vector<char>* data) {
    std::FILE* f = std::fopen(path, "rb");
    if (f == nullptr) return false;
    char chunk[65536];
    std::size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0) {
        data->insert(data->end(), chunk, chunk + got);
        if (data->size() > (64u << 20)) {
            std::fclose(f);
            return false;
        }
    }
    const bool ok = std::ferror(f) == 0;
    std::fclose(f);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    const char* keys_path = nullptr;
    const char* raw_path = nullptr;
    const char* audio_path = nullptr;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        const bool takes_value = std::strcmp(arg, "--keys") == 0 ||
                                 std::strcmp(arg, "--raw") == 0 || std::strcmp(arg, "--audio") == 0;
        if (!takes_value) return fail("unknown option '%s' (see --help)", arg);
        if (i + 1 >= argc) return fail("option %s needs a value", arg);
        const char* value = argv[++i];
        if (std::strcmp(arg, "--keys") == 0) keys_path = value;
        if (std::strcmp(arg, "--raw") == 0) raw_path = value;
        if (std::strcmp(arg, "--audio") == 0) audio_path = value;
    }

    static std::vector<KeyEvent> events;
    if (keys_path != nullptr) {
        std::vector<char> text;
        if (!read_file(keys_path, &text)) return fail("cannot read key script '%s'", keys_path);
        // Every event takes at least 2 bytes of script, so this bounds the table.
        events.resize(text.size() / 2 + 1);
        uint32_t count = 0;
        char error[160];
        if (!parse_key_script(text.data(), text.size(), events.data(),
                              static_cast<uint32_t>(events.size()), &count, error, sizeof error)) {
            std::fprintf(stderr, "demo-capture: %s: %s\n", keys_path, error);
            return 2;
        }
        events.resize(count);
    }

    std::FILE* raw = nullptr;
    if (raw_path != nullptr) {
        raw = std::strcmp(raw_path, "-") == 0 ? stdout : std::fopen(raw_path, "wb");
        if (raw == nullptr) return fail("cannot write '%s'", raw_path);
    }

    char audio_error[512];
    if (audio_path != nullptr && !capture_audio_open(audio_path, audio_error, sizeof audio_error)) {
        std::fprintf(stderr, "demo-capture: %s\n", audio_error);
        return 1;
    }

    capture_settings.events = events.data();
    capture_settings.event_count = static_cast<uint32_t>(events.size());
    capture_settings.raw_output = raw;
    const int status = demo_main();
    if (raw != nullptr && raw != stdout && std::fclose(raw) != 0) {
        std::fprintf(stderr, "demo-capture: writing '%s' failed: %s\n", raw_path,
                     std::strerror(errno));
        return 1;
    }
    // The track spans the presented frames and then the 2-second pause.
    const uint32_t fps = capture_settings.fps > 0 ? capture_settings.fps : 60;
    const double audio_seconds = static_cast<double>(capture_frames_presented()) / fps + 2.0;
    if (audio_path != nullptr &&
        !capture_write_audio(audio_path, audio_seconds, audio_error, sizeof audio_error)) {
        std::fprintf(stderr, "demo-capture: %s\n", audio_error);
        return 1;
    }
    return status;
}
