// three-capture's outputs: the frames converted once for each kind of output, held for the show's
// waits, and every output finished and named at the end.
#include "hosts/capture/capture_outputs.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "hosts/capture/capture_signals.h"
#include "hosts/capture/music_capture.h"
#include "hosts/capture/png_frames.h"
#include "hosts/capture/video_encoder.h"
#include "kit/names/output_names.h"
#include "kit/openmpt/music_core.h"
#include "os/atomic_write.h"
#include "os/write_all.h"

namespace {

constexpr int32_t kWidth = 320;  // of the show's frames, and so of the video
constexpr int32_t kHeight = 240;

// --raw: to a temporary beside a file; straight into standard output, a pipe or a device.
struct RawOutput {
    const char* name;  // null: none
    bool streamed;
    int fd;  // when streamed
    AtomicWrite file;
    int failure;  // errno of the first failed write, or 0
};

RawOutput raw = {nullptr, false, -1, kNoAtomicWrite, 0};
const char* png_dir = nullptr;
const char* video_name = nullptr;
bool video_lost = false;  // a frame could not be sent to ffmpeg
bool track_open = false;
uint32_t fps = 60;
uint32_t scale = 1;
uint32_t frames_taken = 0;
uint64_t waited_ms = 0;

// The current frame in each form the outputs take; sized when the outputs open.
std::vector<uint8_t> rgb, rgb_scaled, bgrx;
bool video_has_frame = false;

// Sample frames the music covers after the frames taken and the waits: each frame lasts 1/fps s.
uint64_t music_frames() {
    const uint64_t rate = static_cast<uint64_t>(kMusicSampleRate);
    return (uint64_t{frames_taken} * rate * 2 + fps) / (2 * uint64_t{fps}) +
           waited_ms * rate / 1000;
}

// An RGB24 frame enlarged `scale` times, nearest neighbour.
void enlarge(const uint8_t* in, int32_t width, int32_t height, uint8_t* out) {
    const std::size_t s = scale;
    const std::size_t in_row = static_cast<std::size_t>(width) * 3;
    const std::size_t out_row = in_row * s;
    for (int32_t y = 0; y < height; ++y, in += in_row) {
        uint8_t* row = out;
        for (const uint8_t* pixel = in; pixel < in + in_row; pixel += 3)
            for (std::size_t k = 0; k < s; ++k, row += 3) std::memcpy(row, pixel, 3);
        for (std::size_t k = 1; k < s; ++k) std::memcpy(out + out_row * k, out, out_row);
        out += out_row * s;
    }
}

void write_raw(const uint8_t* frame, std::size_t bytes) {
    if (raw.name == nullptr || raw.failure != 0) return;
    errno = 0;
    if (raw.streamed) {
        if (write_all(raw.fd, frame, bytes)) return;
        // The reader has gone: nothing more can reach it.
        if (errno == EPIPE) capture_stop_now(SIGPIPE, true);
    } else if (std::fwrite(frame, 1, bytes, raw.file.file) == bytes) {
        return;
    }
    raw.failure = errno != 0 ? errno : EIO;
}

void send_video(uint32_t copies) {
    if (video_name != nullptr && !video_lost) video_lost = !video_frame(bgrx.data(), copies);
}

// The shared rule for an output's name (output_names.h): a folder or a socket is refused, with
// "cannot write 'PATH': reason"; so is a device or pipe where a file is wanted (the rename would
// replace it). With `special`, a device or pipe is taken and *special set.
bool check_target(const char* path, bool* special, char* error, std::size_t error_size) {
    if (special != nullptr) *special = false;
    switch (output_kind(path, error, error_size)) {
        case OutputKind::file:
            return true;
        case OutputKind::stream:
            if (special != nullptr) {
                *special = true;
                return true;
            }
            std::snprintf(error, error_size, "cannot write '%s': not a regular file", path);
            return false;
        case OutputKind::refused:
            break;
    }
    return false;
}

bool open_raw(const char* name, char* error, std::size_t error_size) {
    raw = RawOutput{name, false, -1, kNoAtomicWrite, 0};
    if (std::strcmp(name, "-") == 0) {
        // A copy of standard output for the frames; the descriptor itself is handed over to
        // standard error once every output is open.
        raw.streamed = true;
        raw.fd = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
        if (raw.fd >= 0) return true;
    } else {
        if (!check_target(name, &raw.streamed, error, error_size)) {
            raw.name = nullptr;
            return false;
        }
        if (raw.streamed) {
            // A named pipe opens once its reader is there: a signal may end the wait (nothing
            // else is made yet).
            capture_signals_release();
            raw.fd = open(name, O_WRONLY | O_CLOEXEC);
            capture_signals_hold();
            if (raw.fd >= 0) return true;
        } else if (atomic_write_begin(&raw.file, name, "")) {
            return true;
        }
    }
    std::snprintf(error, error_size, "cannot write '%s': %s", name, std::strerror(errno));
    raw.name = nullptr;
    return false;
}

void close_raw_stream() {
    if (raw.streamed && raw.fd >= 0) close(raw.fd);
    raw.fd = -1;
}

void abandon_all() {
    if (raw.name != nullptr) {
        close_raw_stream();
        atomic_write_abandon(&raw.file);
        raw.name = nullptr;
    }
    if (png_dir != nullptr) png_frames_abandon();
    png_dir = nullptr;
    if (track_open) capture_audio_abandon();
    track_open = false;
    if (video_name != nullptr) video_abandon();
    video_name = nullptr;
}

// One line for a failed output, the first of them on a new line: the console's last line is the
// show's, which ends without a line break.
bool line_started = false;
void report(const char* message) {
    std::fprintf(stderr, "%sthree-capture: %s\n", line_started ? "" : "\n", message);
    line_started = true;
}

}  // namespace

bool outputs_open(const CaptureOptions& options, char* error, std::size_t error_size) {
    fps = options.fps;
    scale = options.scale;
    frames_taken = 0;
    waited_ms = 0;
    video_lost = false;
    video_has_frame = false;
    bool ok = options.raw == nullptr || open_raw(options.raw, error, error_size);
    if (ok && options.png_dir != nullptr) {
        ok = png_frames_open(options.png_dir, error, error_size);
        if (ok) png_dir = options.png_dir;
    }
    int sound_fd = -1;
    if (ok && options.video != nullptr) {
        ok = check_target(options.video, nullptr, error, error_size) &&
             video_begin(options.video, options.container, kWidth, kHeight, scale, fps, &sound_fd,
                         error, error_size);
        if (ok) video_name = options.video;
    }
    if (ok && (options.audio != nullptr || options.video != nullptr)) {
        ok =
            (options.audio == nullptr || check_target(options.audio, nullptr, error, error_size)) &&
            capture_audio_open(options.audio, sound_fd, error, error_size);
        track_open = ok;
        sound_fd = -1;  // the track's now, or closed by it
    }
    if (!ok) {
        if (sound_fd >= 0) close(sound_fd);
        abandon_all();
        return false;
    }
    const std::size_t pixels = std::size_t{kWidth} * kHeight;
    if (raw.name != nullptr || png_dir != nullptr) rgb.resize(pixels * 3);
    if (png_dir != nullptr && scale > 1) rgb_scaled.resize(pixels * 3 * scale * scale);
    if (video_name != nullptr) bgrx.resize(pixels * 4);
    // From here on the show's standard output text goes to standard error.
    if (raw.streamed && std::strcmp(raw.name, "-") == 0) dup2(STDERR_FILENO, STDOUT_FILENO);
    return true;
}

bool outputs_want_frames() {
    return raw.name != nullptr || png_dir != nullptr || video_name != nullptr || track_open;
}

bool outputs_want_music() {
    return track_open;
}

void outputs_frame(const MemoryFramebuffer& framebuffer) {
    const int32_t width = framebuffer.mode.x_resolution;
    const int32_t height = framebuffer.mode.y_resolution;
    const bool show_sized = width == kWidth && height == kHeight;
    if (raw.name != nullptr || png_dir != nullptr) {
        if (show_sized) {
            memory_framebuffer_rgb(framebuffer, rgb.data());
        } else {
            std::memset(rgb.data(), 0, rgb.size());
        }
        write_raw(rgb.data(), rgb.size());
        if (png_dir != nullptr && scale == 1) png_frames_write(rgb.data(), kWidth, kHeight);
        if (png_dir != nullptr && scale > 1) {
            enlarge(rgb.data(), kWidth, kHeight, rgb_scaled.data());
            png_frames_write(rgb_scaled.data(), kWidth * static_cast<int32_t>(scale),
                             kHeight * static_cast<int32_t>(scale));
        }
    }
    ++frames_taken;
    // The sound first: ffmpeg may want it before it takes the frame.
    if (track_open) {
        // The show has started its music by its first frame.
        if (frames_taken == 1) capture_audio_start();
        capture_audio_due(music_frames());
    }
    if (video_name != nullptr) {
        if (show_sized) {
            memory_framebuffer_bgrx(framebuffer, bgrx.data());
        } else {
            std::memset(bgrx.data(), 0, bgrx.size());
        }
        send_video(1);
        video_has_frame = true;
    }
}

void outputs_wait(uint32_t milliseconds) {
    waited_ms += milliseconds;
    if (video_name != nullptr && video_has_frame)
        send_video(static_cast<uint32_t>((uint64_t{milliseconds} * fps * 2 + 1000) / 2000));
    if (track_open) capture_audio_due(music_frames());
}

int outputs_finish() {
    char error[4352];
    int status = 0;
    line_started = false;
    auto fail = [&](const char* message) {
        report(message);
        status = 1;
    };
    // First every output is completed, while a signal may still stop the capture: the raw file
    // flushed, the sound track rendered to its end, ffmpeg done.
    if (raw.name != nullptr) {
        if (raw.streamed) {
            close_raw_stream();
        } else if (raw.failure == 0 && std::fflush(raw.file.file) != 0) {
            raw.failure = errno != 0 ? errno : EIO;
        }
        if (raw.failure != 0) {
            atomic_write_abandon(&raw.file);
            std::snprintf(error, sizeof error, "writing '%s' failed: %s", raw.name,
                          std::strerror(raw.failure));
            fail(error);
            raw.name = nullptr;
        }
    }
    bool sound_sent = false;
    bool wav_whole = false;
    if (track_open) {
        // The video's frames end first, so that ffmpeg finishes as soon as the sound does.
        if (video_name != nullptr) video_end_frames();
        wav_whole = capture_audio_finish(music_frames(), &sound_sent, error, sizeof error);
        if (!wav_whole) fail(error);
    }
    if (video_name != nullptr) {
        if (video_lost || !sound_sent) {
            video_abandon();
            video_failure(error, sizeof error);
            fail(error);
            video_name = nullptr;
        } else if (!video_finish(error, sizeof error)) {
            fail(error);
            video_name = nullptr;
        }
    }
    // Then each whole output takes its name. Signals are held from here to the end: a signal now
    // would come after the capture has ended, and is not handled.
    capture_signals_hold();
    if (raw.name != nullptr && !raw.streamed && !atomic_write_commit(&raw.file)) {
        std::snprintf(error, sizeof error, "writing '%s' failed: %s", raw.name,
                      std::strerror(errno));
        fail(error);
    }
    raw.name = nullptr;
    if (png_dir != nullptr && !png_frames_commit(error, sizeof error)) fail(error);
    png_dir = nullptr;
    if (track_open && wav_whole && !capture_audio_commit(error, sizeof error)) fail(error);
    track_open = false;
    if (video_name != nullptr && !video_commit(error, sizeof error)) fail(error);
    video_name = nullptr;
    return status;
}
