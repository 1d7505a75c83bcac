#include "hosts/capture/capture_signals.h"

#include <csignal>
#include <cstdint>
#include <cstdlib>

#include "hosts/capture/png_frames.h"
#include "hosts/capture/video_encoder.h"
#include "os/atomic_write.h"
#include "os/stop_signals.h"
#include "os/write_all.h"

namespace {

volatile std::sig_atomic_t show_started = 0;

void write_text(const char* text) {
    std::size_t length = 0;
    while (text[length] != '\0') ++length;
    write_all(2, reinterpret_cast<const uint8_t*>(text), length);
}

void on_stop_signal(int signal_number) {
    capture_stop_now(signal_number, false);
}

}  // namespace

void capture_signals_install() {
    stop_signals_install(on_stop_signal);
#ifdef SIGPIPE
    // A reader that went away is an error of the write, not the end of the program.
    std::signal(SIGPIPE, SIG_IGN);
#endif
}

void capture_signals_hold() {
    stop_signals_hold();
}

void capture_signals_release() {
    stop_signals_release();
}

void capture_signals_show_started() {
    show_started = 1;
}

void capture_stop_now(int signal_number, bool quiet) {
    capture_signals_hold();
    // ffmpeg first, so that nothing writes a file once it has been removed.
    video_kill_now();
    atomic_write_unlink_all();
    png_frames_discard_now();
    if (!quiet)
        write_text(show_started != 0 ? "\nthree-capture: interrupted\n"
                                     : "three-capture: interrupted\n");
    std::_Exit(128 + signal_number);
}
