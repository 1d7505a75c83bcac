// three-capture: the show on the headless frame sink, as fast as it draws, driven by a key script,
// with its frames written out as raw RGB24, PNG files or a video.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "driver/demo.h"
#include "platform/headless/capture.h"
#include "platform/headless/music_capture.h"
#include "platform/posix/png_writer.h"
#include "platform/headless/progress.h"
#include "platform/headless/video_encoder.h"
#include "platform/shared/key_script.h"
#include "platform/shared/whole_file.h"

namespace {

constexpr const char* kUsage =
    "usage: three-capture [--keys FILE] [--raw FILE|-] [--png DIR] [--video FILE]\n"
    "                    [--audio FILE] [--fps N] [--scale N]\n"
    "  Runs the show on a headless frame sink, as fast as it can draw.\n"
    "  --keys FILE   key script: lines of \"<frame> <press|release> <key>\", key one of\n"
    "                esc 1 m n s p v r c, a make code 0xNN, or e0:0xNN\n"
    "  --raw FILE    append every presented frame as 320x240 RGB24 (- for standard output)\n"
    "  --png DIR     write every presented frame as DIR/frame_00000.png\n"
    "  --video FILE  encode the show with its music through ffmpeg: .mkv lossless (FFV1 and\n"
    "                FLAC), .mp4 H.264 and AAC\n"
    "  --audio FILE  write the music, from the first presented frame to the end of the pause,\n"
    "                as a 48 kHz 16-bit stereo WAV file\n"
    "  --fps N       frame rate the capture assumes (default 60)\n"
    "  --scale N     enlarge written PNG and video frames N times, nearest neighbour\n"
    "  --help        show this text\n";

// Every presented frame is expected to show for 1/fps s; the video holds the last one for the
// show's closing pause.
constexpr uint32_t kPauseSeconds = 2;
constexpr uint32_t kExpectedFrames = 1201;

struct Options {
    const char* keys = nullptr;
    const char* raw = nullptr;
    const char* png_dir = nullptr;
    const char* video = nullptr;
    const char* audio = nullptr;
    uint32_t fps = 60;
    uint32_t scale = 1;
};

Options options;
std::FILE* raw_out = nullptr;
bool raw_failed = false;
bool png_failed = false;
bool video_failed = false;
std::vector<uint8_t> scaled;  // the last written frame at --scale
int32_t scaled_width = 0, scaled_height = 0;
uint32_t frames_written = 0;

// A bad command line or key script: exit status 2.
int fail(const std::string& message) {
    std::fprintf(stderr, "three-capture: %s\n", message.c_str());
    return 2;
}

// An output that cannot be written: exit status 1.
int fail_output(const std::string& message) {
    std::fprintf(stderr, "three-capture: %s\n", message.c_str());
    return 1;
}

// The key script, read whole: at most 64 MiB.
bool read_script(const char* path, WholeFile* script) {
    std::FILE* f = std::fopen(path, "rb");
    if (f == nullptr) return false;
    *script = read_whole_file(f, std::size_t{64} << 20);
    std::fclose(f);
    return script->bytes != nullptr;
}

bool parse_count(const char* text, uint32_t low, uint32_t high, uint32_t* out) {
    char* end = nullptr;
    errno = 0;
    const unsigned long value = std::strtoul(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || text[0] == '-' || value < low || value > high)
        return false;
    *out = static_cast<uint32_t>(value);
    return true;
}

void scale_frame(const uint8_t* rgb, int32_t width, int32_t height) {
    const std::size_t s = options.scale;
    scaled_width = width * static_cast<int32_t>(s);
    scaled_height = height * static_cast<int32_t>(s);
    const std::size_t in_row_bytes = static_cast<std::size_t>(width) * 3;
    const std::size_t row_bytes = in_row_bytes * s;
    const std::size_t bytes = row_bytes * s * static_cast<std::size_t>(height);
    if (scaled.size() != bytes) scaled.resize(bytes);
    uint8_t* out = scaled.data();
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* row = out;
        const uint8_t* in = rgb + static_cast<std::size_t>(y) * in_row_bytes;
        for (int32_t x = 0; x < width; ++x, in += 3) {
            for (std::size_t k = 0; k < s; ++k, row += 3) {
                row[0] = in[0];
                row[1] = in[1];
                row[2] = in[2];
            }
        }
        for (std::size_t k = 1; k < s; ++k) std::memcpy(out + row_bytes * k, out, row_bytes);
        out += row_bytes * s;
    }
}

void write_frame(const uint8_t* rgb, int32_t width, int32_t height) {
    if (raw_out != nullptr && !raw_failed) {
        const std::size_t bytes =
            static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3;
        raw_failed = std::fwrite(rgb, 1, bytes, raw_out) != bytes;
    }
    if (options.png_dir != nullptr || options.video != nullptr) {
        scale_frame(rgb, width, height);
        if (options.png_dir != nullptr && !png_failed) {
            char path[4096];
            std::snprintf(path, sizeof path, "%s/frame_%05u.png", options.png_dir, frames_written);
            png_failed = !write_png_rgb(path, scaled.data(), scaled_width, scaled_height);
        }
        if (options.video != nullptr && !video_failed) video_failed = !video_frame(scaled.data());
    }
    ++frames_written;
    progress_frame(frames_written);
}

bool directory_writable(const char* dir) {
    struct stat st;
    if (stat(dir, &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    const std::string probe = std::string(dir) + "/.three-capture-probe";
    std::FILE* f = std::fopen(probe.c_str(), "wb");
    if (f == nullptr) return false;
    std::fclose(f);
    std::remove(probe.c_str());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        const char* const names[] = {"--keys",  "--raw", "--png",  "--video",
                                     "--audio", "--fps", "--scale"};
        bool known = false;
        for (const char* name : names) known = known || arg == name;
        if (!known) return fail("unknown option '" + arg + "' (see --help)");
        if (i + 1 >= argc) return fail("option " + arg + " needs a value");
        const char* value = argv[++i];
        if (arg == "--keys") options.keys = value;
        if (arg == "--raw") options.raw = value;
        if (arg == "--png") options.png_dir = value;
        if (arg == "--video") options.video = value;
        if (arg == "--audio") options.audio = value;
        if (arg == "--fps" && !parse_count(value, 1, 1000, &options.fps))
            return fail("--fps takes a whole number from 1 to 1000");
        if (arg == "--scale" && !parse_count(value, 1, 16, &options.scale))
            return fail("--scale takes a whole number from 1 to 16");
    }

    static std::vector<KeyEvent> events;
    if (options.keys != nullptr) {
        WholeFile text;
        if (!read_script(options.keys, &text))
            return fail(std::string("cannot read key script '") + options.keys + "'");
        // Every event takes at least 2 bytes of script, so this bounds the table.
        events.resize(text.size / 2 + 1);
        uint32_t count = 0;
        char error[160];
        const bool parsed =
            parse_key_script(reinterpret_cast<const char*>(text.bytes), text.size, events.data(),
                             static_cast<uint32_t>(events.size()), &count, error, sizeof error);
        std::free(text.bytes);
        if (!parsed) return fail(std::string(options.keys) + ": " + error);
        events.resize(count);
    }

    // Every output is checked before the show starts, so a bad one costs nothing.
    if (options.png_dir != nullptr && !directory_writable(options.png_dir))
        return fail_output(std::string("cannot write PNG files into '") + options.png_dir + "'");
    if (options.raw != nullptr) {
        raw_out = std::strcmp(options.raw, "-") == 0 ? stdout : std::fopen(options.raw, "wb");
        if (raw_out == nullptr)
            return fail_output(std::string("cannot write '") + options.raw + "'");
    }
    if (options.video != nullptr) {
        char error[512];
        if (!video_begin(options.video, 320 * static_cast<int32_t>(options.scale),
                         240 * static_cast<int32_t>(options.scale), options.fps, error,
                         sizeof error)) {
            if (raw_out != nullptr && raw_out != stdout) std::fclose(raw_out);
            return fail_output(error);
        }
    }
    // The video's sound track is rendered beside it, then muxed in.
    const std::string video_wav =
        options.video != nullptr ? std::string(options.video) + ".audio-part.wav" : std::string();
    const char* wav_path = options.audio != nullptr ? options.audio : video_wav.c_str();
    if (options.audio != nullptr || options.video != nullptr) {
        char error[512];
        if (!capture_audio_open(wav_path, error, sizeof error)) {
            if (raw_out != nullptr && raw_out != stdout) std::fclose(raw_out);
            if (options.video != nullptr) video_abandon();
            return fail_output(error);
        }
    }

    capture_settings.events = events.data();
    capture_settings.event_count = static_cast<uint32_t>(events.size());
    capture_settings.fps = options.fps;
    const bool progress = progress_begin(kExpectedFrames);
    // Without outputs the frames need not be converted at all: the run measures the show alone.
    const bool outputs =
        raw_out != nullptr || options.png_dir != nullptr || options.video != nullptr;
    capture_settings.frame_sink = outputs || progress ? write_frame : nullptr;
    const int status = demo_main();
    progress_end();

    int result = status;
    if (raw_out != nullptr && raw_out != stdout && std::fclose(raw_out) != 0) raw_failed = true;
    if (raw_out == stdout && std::fflush(stdout) != 0) raw_failed = true;
    if (raw_failed) {
        std::fprintf(stderr, "three-capture: writing '%s' failed\n", options.raw);
        result = 1;
    }
    if (png_failed) {
        std::fprintf(stderr, "three-capture: writing PNG files into '%s' failed\n",
                     options.png_dir);
        result = 1;
    }
    // The track spans the presented frames and then the 2-second pause.
    bool have_wav = false;
    if (options.audio != nullptr || options.video != nullptr) {
        const double seconds = static_cast<double>(capture_frames_presented()) / options.fps +
                               static_cast<double>(kPauseSeconds);
        char error[512];
        have_wav = capture_write_audio(wav_path, seconds, error, sizeof error);
        if (!have_wav) {
            std::fprintf(stderr, "three-capture: %s\n", error);
            result = 1;
        }
    }
    if (options.video != nullptr) {
        // The closing pause: the last frame stays on screen.
        for (uint32_t i = 0; i < kPauseSeconds * options.fps && !video_failed && frames_written > 0;
             ++i)
            video_failed = !video_frame(scaled.data());
        char error[512];
        if (video_failed) {
            video_abandon();
            std::fprintf(stderr, "three-capture: ffmpeg failed to encode '%s'\n", options.video);
            result = 1;
        } else if (!have_wav) {
            video_abandon();
            result = 1;
        } else if (!video_finish(wav_path, error, sizeof error)) {
            std::fprintf(stderr, "three-capture: %s\n", error);
            result = 1;
        }
        if (options.audio == nullptr) std::remove(video_wav.c_str());
    }
    return result;
}
