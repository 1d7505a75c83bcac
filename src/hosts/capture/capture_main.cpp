// three-capture: the show on the headless frame sink, as fast as it draws, driven by a key script,
// with its frames written out as raw RGB24, PNG files or a video, and its music as a WAV file.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "driver/demo.h"
#include "hosts/capture/capture.h"
#include "hosts/capture/capture_options.h"
#include "hosts/capture/capture_outputs.h"
#include "hosts/capture/capture_signals.h"
#include "hosts/capture/progress.h"
#include "kit/keys/key_script_file.h"
#include "kit/names/output_names.h"
#include "kit/openmpt/music_core.h"
#include "os/process_start.h"
#include "platform/files.h"

namespace {

// The frames a whole show presents, for the progress bar.
constexpr uint32_t kExpectedFrames = 1201;

uint32_t frames_seen = 0;

// A bad command line or key script: exit status 2.
int refuse(const std::string& message) {
    std::fprintf(stderr, "three-capture: %s\n", message.c_str());
    return 2;
}

void on_present(const MemoryFramebuffer& framebuffer) {
    outputs_frame(framebuffer);
    progress_frame(++frames_seen);
}

// The stop signals' handlers, installed before anything else runs (the executable's
// pre-initialisers come before the libraries' start-up code), so that a stop at any moment after
// the program is loaded exits with 128 + its number; with nothing made yet, nothing is removed.
void install_stop_signals(int, char**, char**) {
    capture_signals_install();
}
__attribute__((section(".preinit_array"),
               used)) void (*const early_stop_signals)(int, char**, char**) = install_stop_signals;

}  // namespace

int main(int argc, char** argv) {
    // Where the executable format has no pre-initialisers (Windows' PE), this is the first.
    install_stop_signals(argc, argv, nullptr);
    process_start(&argc, &argv);
    CaptureOptions options;
    switch (read_capture_options(argc, argv, &options)) {
        case CommandLine::done:
            return 0;
        case CommandLine::refused:
            return 2;
        case CommandLine::run:
            break;
    }
    static std::vector<KeyEvent> events;
    if (options.keys != nullptr) {
        std::string why;
        if (!read_key_script_file(options.keys, &events, &why)) return refuse(why);
    }
    // The show's DATA: the folder asked for, else ./DATA, else the one built or installed with
    // the program; with none of them the show reports its files missing, as on a bare disk.
    char data_dir[4096] = "";
    if (options.data != nullptr) {
        files_set_data_dir(options.data);
    } else if (files_find_data_dir(nullptr, data_dir, sizeof data_dir)) {
        files_set_data_dir(data_dir);
    }

    // No output may be an input, the show's own file or another output: one would overwrite the
    // other.
    std::vector<NamedFile> names = {
        {"--keys", options.keys != nullptr ? options.keys : ""},
        {"--raw", options.raw != nullptr && std::string(options.raw) != "-" ? options.raw : ""},
        {"--png", options.png_dir != nullptr ? options.png_dir : "", NameRole::frame_folder},
        {"--video", options.video != nullptr ? options.video : ""},
        {"--audio", options.audio != nullptr ? options.audio : ""},
    };
    if (options.raw != nullptr && std::string(options.raw) == "-")
        add_standard_output("standard output (--raw -)", &names);
    add_show_files(options.data != nullptr ? options.data : data_dir, &names);
    char clash[8960];
    if (!names_are_distinct(names, clash, sizeof clash)) return refuse(clash);

    // Every output is made before the show starts, so that a bad one costs nothing; from here on
    // a signal removes whatever the capture made.
    capture_signals_hold();
    char error[4352];
    const bool opened = outputs_open(options, error, sizeof error);
    capture_signals_release();
    if (!opened) {
        std::fprintf(stderr, "three-capture: %s\n", error);
        return 1;
    }

    capture_settings.events = events.data();
    capture_settings.event_count = static_cast<uint32_t>(events.size());
    capture_settings.fps = options.fps;
    capture_settings.wait_sink = outputs_wait;
    capture_settings.shutdown_sink = progress_end;
    // Without outputs the frames need not be looked at: the run measures the show alone, and the
    // module is checked at load but not decoded, as no one hears it.
    const bool progress = progress_begin(kExpectedFrames);
    if (outputs_want_frames() || progress) capture_settings.framebuffer_sink = on_present;
    music_core_set_decoding(outputs_want_music());
    capture_signals_show_started();
    const int status = demo_main();
    progress_end();
    const int written = outputs_finish();
    return written != 0 ? written : status;
}
