// three: the show in a window, with the player's pause, steps, seeks, pace, record and replay.
#include <getopt.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "hosts/window/sdl_host.h"
#include "kit/keys/key_script_file.h"
#include "kit/names/output_names.h"
#include "kit/player/player.h"
#include "os/data_folder.h"
#include "os/file_system.h"
#include "os/process_start.h"
#include "os/state_dir.h"
#include "os/stop_signals.h"
#include "platform/files.h"
#include "three_version.h"

namespace {

constexpr const char* kUsage =
    "usage: three [--fps N|display] [--keys FILE] [--record FILE] [--taps] [--data DIR]\n"
    "             [--desktop]\n"
    "       three --help | --version\n"
    "  Plays the show in a window, with its music.\n"
    "  --fps N|display  advance N frames a second, 1 to 1000 (default 60), or one frame a\n"
    "                   display refresh\n"
    "  --keys FILE      replay a key script (as three-capture --keys reads it); the keyboard's\n"
    "                   show keys are then ignored\n"
    "  --record FILE    keep the keys the show receives in FILE, as a key script, while it runs\n"
    "  --taps           each press of a show key reaches the show held for one frame\n"
    "  --data DIR       read the show's files from DIR/DATA instead of ./DATA\n"
    "  --desktop        run in the state folder ($XDG_STATE_HOME/three), as the desktop entry\n"
    "  --help           show this text\n"
    "  --version        show the version\n";

struct Options {
    uint32_t fps = 60;
    const char* keys = nullptr;
    std::string record;
    std::string data;
    bool data_given = false;
    bool taps = false;
    bool desktop = false;
};

// A bad command line or key script: one line, exit status 2.
int usage_error(const std::string& message) {
    std::fprintf(stderr, "three: %s\n", message.c_str());
    return 2;
}

bool parse_fps(const char* text, uint32_t* fps) {
    if (std::strcmp(text, "display") == 0) {
        *fps = kPaceDisplay;
        return true;
    }
    char* end = nullptr;
    errno = 0;
    const unsigned long value = std::strtoul(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || text[0] < '0' || text[0] > '9' || value < 1 ||
        value > 1000)
        return false;
    *fps = static_cast<uint32_t>(value);
    return true;
}

// Relative to the folder the program was started in, whatever folder the show runs in.
std::string absolute(const char* path) {
    return fs_absolute(path);
}

// A stop signal leaves no temporary (the record's, a screenshot's) and exits with 128 + its
// number: installed before anything else runs, the libraries' start-up code included (the
// executable's pre-initialisers run first), and so before SDL starts, which then leaves these
// signals alone.
void install_stop_signals(int, char**, char**) {
    stop_signals_remove_temporaries();
}
__attribute__((section(".preinit_array"),
               used)) void (*const early_stop_signals)(int, char**, char**) = install_stop_signals;

}  // namespace

int main(int argc, char** argv) {
    // Where the executable format has no pre-initialisers (Windows' PE), this is the first.
    install_stop_signals(argc, argv, nullptr);
    // A program with a window has no console of its own on Windows: its texts go to the console
    // it was started from, if any.
    process_attach_console();
    process_start(&argc, &argv);
    Options options;
    enum { kFps = 1, kKeys, kRecord, kTaps, kData, kDesktop, kHelp, kVersion };
    const option long_options[] = {
        {"fps", required_argument, nullptr, kFps},
        {"keys", required_argument, nullptr, kKeys},
        {"record", required_argument, nullptr, kRecord},
        {"taps", no_argument, nullptr, kTaps},
        {"data", required_argument, nullptr, kData},
        {"desktop", no_argument, nullptr, kDesktop},
        {"help", no_argument, nullptr, kHelp},
        {"version", no_argument, nullptr, kVersion},
        {nullptr, 0, nullptr, 0},
    };
    opterr = 0;  // our own one-line messages
    for (;;) {
        const int previous = optind;
        const int choice = getopt_long(argc, argv, ":h", long_options, nullptr);
        if (choice == -1) break;
        switch (choice) {
            case kFps:
                if (!parse_fps(optarg, &options.fps))
                    return usage_error("--fps takes a whole number from 1 to 1000, or display");
                break;
            case kKeys:
                options.keys = optarg;
                break;
            case kRecord:
                options.record = absolute(optarg);
                break;
            case kTaps:
                options.taps = true;
                break;
            case kData:
                // An empty name (an unset variable, say) is no folder, not the current one.
                options.data = optarg[0] != '\0' ? absolute(optarg) : std::string();
                options.data_given = true;
                break;
            case kDesktop:
                options.desktop = true;
                break;
            case 'h':
            case kHelp:
                std::fputs(kUsage, stdout);
                std::printf("%s\n", player_help_text());
                return 0;
            case kVersion:
                std::printf("three %s\n", THREE_VERSION);
                return 0;
            case ':':
                return usage_error(std::string("option '") + argv[previous] + "' needs a value");
            default:
                return usage_error(std::string("unknown option '") + argv[previous] +
                                   "' (see --help)");
        }
    }
    if (optind < argc)
        return usage_error(std::string("unexpected argument '") + argv[optind] + "' (see --help)");

    std::vector<KeyEvent> script;
    if (options.keys != nullptr) {
        std::string error;
        if (!read_key_script_file(options.keys, &script, &error)) return usage_error(error);
    }
    char why[8960];
    if (options.data_given && !data_folder_usable(options.data.c_str(), why, sizeof why))
        return usage_error(why);

    // Without --data: ./DATA, else the DATA beside the program (a build) or installed with it;
    // the folder the program started in, also when --desktop moves elsewhere.
    char data_dir[4096];
    std::string data_used = options.data;
    if (!options.data.empty()) {
        files_set_data_dir(options.data.c_str());
    } else if (files_find_data_dir(nullptr, data_dir, sizeof data_dir)) {
        data_used = data_dir;
        if (data_used == ".") data_used = options.desktop ? absolute(".") : "";
        files_set_data_dir(data_used.c_str());
    }

    if (options.desktop) {
        char error[512];
        if (!use_state_folder(error, sizeof error)) {
            std::fprintf(stderr, "three: %s\n", error);
            return 1;
        }
    }

    // The record may not be the key script, nor one of the show's own files (its DATA, its log
    // where it runs now), and must be a file, a new name, a device or a pipe; the log may not be
    // one of the others either.
    std::vector<NamedFile> names = {
        {"--keys", options.keys != nullptr ? absolute(options.keys) : ""},
        {"--record", options.record},
    };
    add_show_files(data_used.c_str(), &names);
    if (!names_are_distinct(names, why, sizeof why)) return usage_error(why);
    if (!options.record.empty() &&
        output_kind(options.record.c_str(), why, sizeof why) == OutputKind::refused)
        return usage_error(why);

    PlayerSettings settings{};
    settings.fps = options.fps;
    settings.replay = options.keys != nullptr;
    settings.script = script.data();
    settings.script_count = static_cast<uint32_t>(script.size());
    settings.taps = options.taps;
    if (!player_start(settings)) return usage_error("the key script does not fit in memory");
    script.clear();
    script.shrink_to_fit();

    if (!options.record.empty()) {
        char error[512];
        static const std::string header =
            std::string("three ") + THREE_VERSION +
            ": the keys the show received; three-capture --keys replays them";
        if (!sdl_record_begin(options.record.c_str(), header.c_str(), error, sizeof error)) {
            std::fprintf(stderr, "three: %s\n", error);
            return 1;
        }
    }

    if (!sdl_host_open())
        std::fprintf(stderr, "three: no display found (%s)\n", sdl_host_open_error());
    const int status = player_run_show(nullptr);
    const bool recorded = sdl_record_finish();
    return status != 0 ? status : recorded ? 0 : 1;
}
