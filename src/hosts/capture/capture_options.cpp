// three-capture's command line, read by getopt_long.
#include "hosts/capture/capture_options.h"

#include <getopt.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "os/data_folder.h"
#include "three_version.h"

namespace {

constexpr const char* kUsage =
    "usage: three-capture [--keys FILE] [--raw FILE|-] [--png DIR] [--video FILE]\n"
    "                     [--audio FILE] [--fps N] [--scale N] [--data DIR]\n"
    "  Runs the show on a headless frame sink, as fast as it can draw, and writes out what it\n"
    "  presents. Each output is whole under its name when the capture ends well, and absent\n"
    "  otherwise (a file of that name from before stays as it was).\n"
    "  --keys FILE   key script: lines of \"<frame> <press|release> <key>\", key one of\n"
    "                esc 1 m n s p v r c pause, a make code 0xNN, or e0:0xNN, in any case\n"
    "  --raw FILE    write every presented frame as 320x240 RGB24; with - standard output\n"
    "                carries the frames alone, and the show's own text goes to standard error\n"
    "  --png DIR     write every presented frame as DIR/frame_00000.png (DIR is made if missing)\n"
    "  --video FILE  encode the show with its music through ffmpeg: FILE.mkv lossless (FFV1 and\n"
    "                FLAC), FILE.mp4 H.264 and AAC\n"
    "  --audio FILE  write the music as a 48 kHz 16-bit stereo WAV file\n"
    "                Video and music last as long as the show: every presented frame for 1/fps s,\n"
    "                then, after a whole show, its 2-second pause on the last frame\n"
    "  --fps N       frame rate the capture assumes (default 60)\n"
    "  --scale N     enlarge written PNG and video frames N times, nearest neighbour\n"
    "  --data DIR    read the show's DATA from DIR/DATA, which must exist (default: ./DATA when\n"
    "                there is one, else the DATA built or installed with the program)\n"
    "  -h, --help    show this text\n"
    "  --version     show the version\n";

enum OptionCode : int {
    kHelp = 'h',
    kKeys = 256,
    kRaw,
    kPng,
    kVideo,
    kAudio,
    kFps,
    kScale,
    kData,
    kVersion,
};

const option kOptions[] = {
    {"keys", required_argument, nullptr, kKeys},
    {"raw", required_argument, nullptr, kRaw},
    {"png", required_argument, nullptr, kPng},
    {"video", required_argument, nullptr, kVideo},
    {"audio", required_argument, nullptr, kAudio},
    {"fps", required_argument, nullptr, kFps},
    {"scale", required_argument, nullptr, kScale},
    {"data", required_argument, nullptr, kData},
    {"help", no_argument, nullptr, kHelp},
    {"version", no_argument, nullptr, kVersion},
    {nullptr, 0, nullptr, 0},
};

const char* option_name(int code) {
    for (const option& o : kOptions)
        if (o.name != nullptr && o.val == code) return o.name;
    return "?";
}

CommandLine refuse(const char* format, const char* what) {
    std::fputs("three-capture: ", stderr);
    std::fprintf(stderr, format, what);
    std::fputc('\n', stderr);
    return CommandLine::refused;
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

}  // namespace

CommandLine read_capture_options(int argc, char** argv, CaptureOptions* options) {
    opterr = 0;  // the messages are ours, one line each
    optind = 1;
    int code;
    while ((code = getopt_long(argc, argv, ":h", kOptions, nullptr)) != -1) {
        switch (code) {
            case kHelp:
                std::fputs(kUsage, stdout);
                return CommandLine::done;
            case kVersion:
                std::printf("three-capture %s\n", THREE_VERSION);
                return CommandLine::done;
            case kKeys:
                options->keys = optarg;
                break;
            case kRaw:
                options->raw = optarg;
                break;
            case kPng:
                options->png_dir = optarg;
                break;
            case kVideo:
                options->video = optarg;
                break;
            case kAudio:
                options->audio = optarg;
                break;
            case kData:
                options->data = optarg;
                break;
            case kFps:
                if (!parse_count(optarg, 1, 1000, &options->fps))
                    return refuse("%s takes a whole number from 1 to 1000", "--fps");
                break;
            case kScale:
                if (!parse_count(optarg, 1, 16, &options->scale))
                    return refuse("%s takes a whole number from 1 to 16", "--scale");
                break;
            case ':':
                return refuse("option --%s needs a value", option_name(optopt));
            default:
                // A value given to an option that takes none names that option; anything else
                // is an option of no name, an ambiguous abbreviation, or an unknown letter.
                if (optopt == kHelp || optopt >= kKeys)
                    return refuse("option --%s takes no value", option_name(optopt));
                return refuse("unknown option '%s' (see --help)", argv[optind - 1]);
        }
    }
    if (optind < argc) return refuse("unexpected argument '%s' (see --help)", argv[optind]);
    if (options->video != nullptr) {
        options->container = video_container_for(options->video);
        if (options->container == VideoContainer::unknown)
            return refuse("'%s': the video's name must end in .mkv (lossless) or .mp4 (H.264)",
                          options->video);
    }
    char why[4352];
    if (options->data != nullptr && !data_folder_usable(options->data, why, sizeof why))
        return refuse("%s", why);
    return CommandLine::run;
}
