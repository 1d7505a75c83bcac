// Videos of the capture through ffmpeg; every file it writes goes through the atomic writer.
#include "platform/headless/video_encoder.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/posix/atomic_write.h"

extern char** environ;

namespace {

std::string final_path;
AtomicWrite stream = kNoAtomicWrite;  // the silent video ffmpeg encodes, beside the final file
int encoder_pipe = -1;
pid_t encoder_pid = -1;
size_t frame_bytes = 0;
bool lossless = false;

bool ends_with(const std::string& s, const char* suffix) {
    const size_t n = std::strlen(suffix);
    return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

// Runs a program with an argument list; returns its pid, or -1. stdin_fd, when not -1, becomes
// the child's standard input.
pid_t spawn(const std::vector<std::string>& args, int stdin_fd) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (stdin_fd != -1)
        posix_spawn_file_actions_adddup2(&actions, stdin_fd, STDIN_FILENO);
    else
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // The show's own console output must stay exactly as it is: failures are reported in one
    // line of ours instead.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

bool wait_ok(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The file name ending ffmpeg picks the container by.
const char* container() {
    return lossless ? ".mkv" : ".mp4";
}

std::vector<std::string> codec_args() {
    if (lossless) return {"-c:v", "ffv1", "-level", "3", "-pix_fmt", "bgr0"};
    return {"-c:v", "libx264", "-preset", "slow", "-crf", "16", "-pix_fmt", "yuv420p"};
}

}  // namespace

bool video_encoder_available() {
    const char* path = std::getenv("PATH");
    if (path == nullptr) return false;
    std::string dirs = path;
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        const std::string candidate =
            (end > start ? dirs.substr(start, end - start) : std::string(".")) + "/ffmpeg";
        if (access(candidate.c_str(), X_OK) == 0) return true;
        start = end + 1;
    }
    return false;
}

bool video_begin(const char* path, int32_t width, int32_t height, uint32_t fps, char* error,
                 size_t error_size) {
    if (!video_encoder_available()) {
        std::snprintf(error, error_size, "ffmpeg not found on PATH (install Debian's ffmpeg)");
        return false;
    }
    final_path = path;
    lossless = ends_with(final_path, ".mkv");
    // Made now, so that a directory that cannot be written is found before the show runs.
    if (!atomic_write_begin(&stream, path, container())) {
        std::snprintf(error, error_size, "cannot write '%s': %s", path, std::strerror(errno));
        return false;
    }

    int fds[2];
    // Close-on-exec, so ffmpeg holds no copy of the writing end and sees the end of the stream.
    if (pipe2(fds, O_CLOEXEC) != 0) {
        std::snprintf(error, error_size, "cannot start ffmpeg: %s", std::strerror(errno));
        atomic_write_abandon(&stream);
        return false;
    }
    char size[32], rate[16];
    std::snprintf(size, sizeof size, "%dx%d", width, height);
    std::snprintf(rate, sizeof rate, "%u", fps);
    std::vector<std::string> args = {
        "ffmpeg",   "-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-f", "rawvideo",
        "-pix_fmt", "rgb24",    "-s",           size,        "-r",    rate, "-i", "pipe:0"};
    for (const std::string& a : codec_args()) args.push_back(a);
    args.push_back(atomic_write_temp_path(stream));
    encoder_pid = spawn(args, fds[0]);
    close(fds[0]);
    if (encoder_pid < 0) {
        close(fds[1]);
        atomic_write_abandon(&stream);
        std::snprintf(error, error_size, "cannot start ffmpeg");
        return false;
    }
    encoder_pipe = fds[1];
    frame_bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 3;
    // A dead encoder must not kill the show with SIGPIPE: the write fails and is reported.
    signal(SIGPIPE, SIG_IGN);
    return true;
}

bool video_frame(const uint8_t* rgb) {
    if (encoder_pipe < 0) return false;
    size_t done = 0;
    while (done < frame_bytes) {
        const ssize_t n = write(encoder_pipe, rgb + done, frame_bytes - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            close(encoder_pipe);
            encoder_pipe = -1;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

bool video_finish(const char* wav_path, char* error, size_t error_size) {
    const bool streamed = encoder_pipe >= 0;
    if (encoder_pipe >= 0) close(encoder_pipe);
    encoder_pipe = -1;
    const bool encoded = encoder_pid > 0 && wait_ok(encoder_pid);
    encoder_pid = -1;
    if (!streamed || !encoded) {
        atomic_write_abandon(&stream);
        std::snprintf(error, error_size, "ffmpeg failed to encode '%s'", final_path.c_str());
        return false;
    }
    if (wav_path == nullptr) {
        if (atomic_write_commit(&stream)) return true;
        std::snprintf(error, error_size, "cannot write '%s'", final_path.c_str());
        return false;
    }
    // Mux the audio: the video stream is copied as it is.
    AtomicWrite muxed;
    if (!atomic_write_begin(&muxed, final_path.c_str(), container())) {
        atomic_write_abandon(&stream);
        std::snprintf(error, error_size, "cannot write '%s'", final_path.c_str());
        return false;
    }
    std::vector<std::string> args = {
        "ffmpeg", "-nostdin", "-hide_banner", "-loglevel",
        "error",  "-y",       "-i",           atomic_write_temp_path(stream),
        "-i",     wav_path,   "-map",         "0:v:0",
        "-map",   "1:a:0",    "-c:v",         "copy"};
    if (lossless) {
        args.insert(args.end(), {"-c:a", "flac"});
    } else {
        args.insert(args.end(), {"-c:a", "aac", "-b:a", "192k", "-movflags", "+faststart"});
    }
    args.push_back(atomic_write_temp_path(muxed));
    const pid_t pid = spawn(args, -1);
    const bool ok = pid > 0 && wait_ok(pid);
    atomic_write_abandon(&stream);
    if (!ok || !atomic_write_commit(&muxed)) {
        atomic_write_abandon(&muxed);
        std::snprintf(error, error_size, "ffmpeg failed to add the audio to '%s'",
                      final_path.c_str());
        return false;
    }
    return true;
}

void video_abandon() {
    if (encoder_pipe >= 0) close(encoder_pipe);
    encoder_pipe = -1;
    if (encoder_pid > 0) {
        kill(encoder_pid, SIGTERM);
        wait_ok(encoder_pid);
    }
    encoder_pid = -1;
    atomic_write_abandon(&stream);
}
