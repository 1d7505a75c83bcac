// three-capture's command line.
#pragma once
#include <cstdint>

#include "hosts/capture/video_encoder.h"

struct CaptureOptions {
    const char* keys = nullptr;  // the key script
    const char* raw = nullptr;   // "-" for standard output
    const char* png_dir = nullptr;
    const char* video = nullptr;
    VideoContainer container = VideoContainer::unknown;  // of `video`
    const char* audio = nullptr;
    const char* data = nullptr;  // the folder whose DATA the show reads; null: the default one
    uint32_t fps = 60;
    uint32_t scale = 1;
};

// What the command line asks for.
enum class CommandLine : uint8_t {
    run,      // run the capture with the options read
    done,     // --help or --version was answered: exit 0
    refused,  // a one-line reason was printed: exit 2
};

// Reads the options (getopt_long: "--fps 30", "--fps=30", unique abbreviations, "-h"). Prints the
// usage, the version or a one-line reason for a refused command line itself.
CommandLine read_capture_options(int argc, char** argv, CaptureOptions* options);
