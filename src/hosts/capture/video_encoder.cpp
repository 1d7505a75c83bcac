// Videos of the capture through one ffmpeg process: frames on its standard input, written by the
// frame thread from the queue, the sound track on its descriptor 3, the finished file written to
// a temporary of the atomic writer.
#include "hosts/capture/video_encoder.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <strings.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "kit/video/video_timing.h"
#include "os/atomic_write.h"
#include "os/write_all.h"

extern char** environ;

namespace {

// Encoder threads and FFV1 slices: fixed, so that the file is the same on every machine (the
// encoders' output depends on them), and enough to keep several cores busy.
constexpr const char* kEncoderThreads = "16";
constexpr const char* kLosslessSlices = "42";
constexpr const char* kFilterThreads = "8";
// FLAC's block, as long as AAC's (its default, 4608 at 48 kHz, would make ffmpeg wait for more
// sound ahead of the frames).
constexpr const char* kSoundBlock = "1024";

AtomicWrite stream = kNoAtomicWrite;  // the file ffmpeg writes
// The encoder, while it runs; read by video_kill_now from a signal handler.
volatile pid_t encoder_pid = -1;
char final_path[kAtomicWritePathBytes];
// What ffmpeg says on its standard error, kept in memory (nothing on disk) to tell why it failed.
int encoder_errors = -1;

// The frame queue, between the show's thread and the frame thread.
struct FrameQueue {
    std::size_t frame_bytes;       // of a frame as queued
    uint32_t capacity;             // frames it holds
    std::vector<uint8_t> frames;   // `capacity` of them
    std::vector<uint32_t> copies;  // how often each queued frame is sent
    uint32_t first;                // the oldest queued frame's slot
    uint32_t queued;
    bool ended;  // no frame comes any more
    bool lost;   // a frame could not be sent: ffmpeg has gone
};
FrameQueue queue;
std::mutex queue_lock;
std::condition_variable queue_changed;

// The frame thread's own.
int frame_pipe = -1;
pthread_t frame_thread;
bool frame_thread_running = false;

// Sends the queued frames to ffmpeg until the queue has ended and is empty, or ffmpeg has gone;
// then closes the pipe, so that ffmpeg sees the frames end.
void* send_frames(void*) {
    for (;;) {
        uint32_t slot = 0, copies = 0;
        {
            std::unique_lock<std::mutex> guard(queue_lock);
            queue_changed.wait(guard, [] { return queue.queued > 0 || queue.ended; });
            if (queue.queued == 0) break;
            slot = queue.first;
            copies = queue.copies[slot];
        }
        const uint8_t* frame = queue.frames.data() + slot * queue.frame_bytes;
        bool sent = true;
        for (uint32_t i = 0; i < copies && sent; ++i)
            sent = write_all(frame_pipe, frame, queue.frame_bytes);
        {
            const std::lock_guard<std::mutex> guard(queue_lock);
            queue.first = (queue.first + 1) % queue.capacity;
            --queue.queued;
            if (!sent) queue.lost = true;
        }
        queue_changed.notify_all();
        if (!sent) break;
    }
    close(frame_pipe);
    frame_pipe = -1;
    return nullptr;
}

// Ends the queue and waits for the frame thread to be done with it.
void end_queue() {
    {
        const std::lock_guard<std::mutex> guard(queue_lock);
        queue.ended = true;
    }
    queue_changed.notify_all();
}

void join_frame_thread() {
    end_queue();
    if (frame_thread_running) pthread_join(frame_thread, nullptr);
    frame_thread_running = false;
}

// Runs a program with an argument list, with `stdin_fd` as its standard input and `sound_fd` as
// its descriptor 3, in a process group of its own; returns its pid, or -1.
pid_t spawn(const std::vector<std::string>& args, int stdin_fd, int sound_fd, int errors_fd) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, stdin_fd, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, sound_fd, 3);
    // The show's own console output must stay exactly as it is: failures are reported in one
    // line of ours instead, with the reason ffmpeg gave where it is one we can tell.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    if (errors_fd >= 0)
        posix_spawn_file_actions_adddup2(&actions, errors_fd, STDERR_FILENO);
    else
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(
        &attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    posix_spawnattr_setpgroup(&attributes, 0);
    // ffmpeg starts with the signals' usual dispositions and none blocked, whatever ours are.
    sigset_t signals;
    sigemptyset(&signals);
    posix_spawnattr_setsigmask(&attributes, &signals);
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) sigaddset(&signals, s);
    posix_spawnattr_setsigdefault(&attributes, &signals);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

// Waits for the encoder; true when it ended well.
bool wait_encoder() {
    const pid_t pid = encoder_pid;
    if (pid <= 0) return false;
    int status = 0;
    pid_t got;
    while ((got = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
    }
    encoder_pid = -1;
    return got == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Whether ffmpeg's standard error tells of a full disk.
bool encoder_said_disk_full() {
    if (encoder_errors < 0) return false;
    std::string said;
    char buffer[4096];
    ssize_t n = 0;
    off_t at = 0;
    while (said.size() < (std::size_t{1} << 20) &&
           (n = pread(encoder_errors, buffer, sizeof buffer, at)) > 0) {
        said.append(buffer, static_cast<std::size_t>(n));
        at += n;
    }
    return said.find(std::strerror(ENOSPC)) != std::string::npos;
}

void close_encoder_errors() {
    if (encoder_errors >= 0) close(encoder_errors);
    encoder_errors = -1;
}

bool ends_with_ignoring_case(const char* s, const char* suffix) {
    const std::size_t n = std::strlen(s), k = std::strlen(suffix);
    return n >= k && strcasecmp(s + n - k, suffix) == 0;
}

std::vector<std::string> encoder_args(VideoContainer container, const std::string& size,
                                      uint32_t scale, const std::string& rate, const char* output) {
    std::vector<std::string> args = {
        "ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y",
        // The frames, then the sound. ffmpeg looks at no more of an input than one packet to learn
        // about it, as everything is said here: so it starts up with the first frame and 1024
        // samples.
        "-probesize", "32", "-analyzeduration", "0", "-f", "rawvideo", "-pix_fmt", "bgr0",
        "-video_size", size, "-framerate", rate, "-i", "pipe:0", "-probesize", "32",
        "-analyzeduration", "0", "-f", "s16le", "-ar", std::to_string(kSoundSampleRate), "-ac", "2",
        "-i", "pipe:3", "-map", "0:v:0", "-map", "1:a:0",
        // Nothing in the file that differs between runs or machines: no version strings, dates,
        // random identifiers or metadata, and packets interleaved by their times alone.
        "-fflags", "+bitexact", "-flags:v", "+bitexact", "-flags:a", "+bitexact", "-map_metadata",
        "-1", "-map_chapters", "-1", "-max_interleave_delta", "0", "-threads", kEncoderThreads,
        "-filter_threads", kFilterThreads};
    // Enlarged by ffmpeg, nearest neighbour, still in RGB: its scaler repeats each pixel exactly
    // at a whole factor (it only fills the unused byte in its own way).
    if (scale > 1) {
        const std::string factor = std::to_string(scale);
        args.insert(args.end(), {"-vf", "scale=iw*" + factor + ":ih*" + factor +
                                            ":flags=neighbor,format=bgr0"});
    }
    if (container == VideoContainer::matroska) {
        args.insert(args.end(), {"-c:v", "ffv1", "-level", "3", "-coder", "0", "-context", "0",
                                 "-slices", kLosslessSlices, "-slicecrc", "1", "-c:a", "flac",
                                 "-frame_size", kSoundBlock, "-f", "matroska"});
    } else {
        args.insert(args.end(), {"-c:v", "libx264", "-preset", "fast", "-crf", "16", "-pix_fmt",
                                 "yuv420p", "-c:a", "aac", "-aac_coder", "fast", "-b:a", "192k",
                                 "-movflags", "+faststart", "-f", "mp4"});
    }
    args.push_back(output);
    return args;
}

}  // namespace

VideoContainer video_container_for(const char* path) {
    if (ends_with_ignoring_case(path, ".mkv")) return VideoContainer::matroska;
    if (ends_with_ignoring_case(path, ".mp4")) return VideoContainer::mp4;
    return VideoContainer::unknown;
}

bool video_encoder_available() {
    const char* path = std::getenv("PATH");
    if (path == nullptr) return false;
    const std::string dirs = path;
    std::size_t start = 0;
    while (start <= dirs.size()) {
        std::size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        const std::string candidate =
            (end > start ? dirs.substr(start, end - start) : std::string(".")) + "/ffmpeg";
        if (access(candidate.c_str(), X_OK) == 0) return true;
        start = end + 1;
    }
    return false;
}

bool video_begin(const char* path, VideoContainer container, int32_t width, int32_t height,
                 uint32_t scale, uint32_t fps, int* sound_fd, char* error, std::size_t error_size) {
    *sound_fd = -1;
    if (!video_encoder_available()) {
        std::snprintf(error, error_size, "ffmpeg not found on PATH (install Debian's ffmpeg)");
        return false;
    }
    std::snprintf(final_path, sizeof final_path, "%s", path);
    // Made now, so that a directory that cannot be written is found before the show runs.
    if (!atomic_write_begin(&stream, path,
                            container == VideoContainer::matroska ? ".mkv" : ".mp4")) {
        std::snprintf(error, error_size, "cannot write '%s': %s", path, std::strerror(errno));
        return false;
    }
    // ffmpeg writes the file by its name; this process holds no descriptor of it.
    std::fclose(stream.file);
    stream.file = nullptr;

    // Close-on-exec, so that ffmpeg holds no copy of a writing end and sees each stream end.
    int frames[2] = {-1, -1}, sound[2] = {-1, -1};
    if (pipe2(frames, O_CLOEXEC) != 0 || pipe2(sound, O_CLOEXEC) != 0) {
        std::snprintf(error, error_size, "cannot start ffmpeg: %s", std::strerror(errno));
        for (int fd : {frames[0], frames[1], sound[0], sound[1]})
            if (fd >= 0) close(fd);
        atomic_write_abandon(&stream);
        return false;
    }
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    close_encoder_errors();
    encoder_errors = memfd_create("ffmpeg-errors", MFD_CLOEXEC);
    encoder_pid = spawn(
        encoder_args(container, size, scale, std::to_string(fps), atomic_write_temp_path(stream)),
        frames[0], sound[0], encoder_errors);
    close(frames[0]);
    close(sound[0]);
    if (encoder_pid < 0) {
        close(frames[1]);
        close(sound[1]);
        atomic_write_abandon(&stream);
        std::snprintf(error, error_size, "cannot start ffmpeg");
        return false;
    }
    frame_pipe = frames[1];
    const std::size_t frame_bytes =
        static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
    queue.frame_bytes = frame_bytes;
    // The frames that span the sound ffmpeg may want ahead of them, and more to spare.
    queue.capacity =
        static_cast<uint32_t>(uint64_t{kVideoLeadSamples} * fps / kSoundSampleRate) + 16;
    queue.frames.resize(frame_bytes * queue.capacity);
    queue.copies.resize(queue.capacity);
    queue.first = queue.queued = 0;
    queue.ended = queue.lost = false;
    // The frame thread takes no signal: they are the show's thread's to handle.
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &before);
    frame_thread_running = pthread_create(&frame_thread, nullptr, send_frames, nullptr) == 0;
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    if (!frame_thread_running) {
        close(sound[1]);
        video_abandon();
        std::snprintf(error, error_size, "cannot start ffmpeg: no thread for its frames");
        return false;
    }
    *sound_fd = sound[1];
    return true;
}

bool video_frame(const uint8_t* bgrx, uint32_t count) {
    if (count == 0) return true;
    std::unique_lock<std::mutex> guard(queue_lock);
    queue_changed.wait(guard, [] { return queue.queued < queue.capacity || queue.lost; });
    if (queue.lost || queue.ended) return false;
    const uint32_t slot = (queue.first + queue.queued) % queue.capacity;
    std::memcpy(queue.frames.data() + slot * queue.frame_bytes, bgrx, queue.frame_bytes);
    queue.copies[slot] = count;
    ++queue.queued;
    guard.unlock();
    queue_changed.notify_all();
    return true;
}

void video_end_frames() {
    end_queue();
}

bool video_finish(char* error, std::size_t error_size) {
    join_frame_thread();
    const bool encoded = wait_encoder();
    if (queue.lost || !encoded) {
        video_failure(error, error_size);
        atomic_write_abandon(&stream);
        return false;
    }
    close_encoder_errors();
    return true;
}

void video_failure(char* error, std::size_t error_size) {
    std::snprintf(error, error_size, "ffmpeg failed to encode '%s'%s%s", final_path,
                  encoder_said_disk_full() ? ": " : "",
                  encoder_said_disk_full() ? std::strerror(ENOSPC) : "");
}

bool video_commit(char* error, std::size_t error_size) {
    if (!atomic_write_commit(&stream)) {
        std::snprintf(error, error_size, "cannot write '%s': %s", final_path, std::strerror(errno));
        return false;
    }
    return true;
}

void video_abandon() {
    // ffmpeg goes first: a frame being written then fails, and the frame thread ends.
    if (encoder_pid > 0) kill(encoder_pid, SIGKILL);
    join_frame_thread();
    if (frame_pipe >= 0) close(frame_pipe);
    frame_pipe = -1;
    wait_encoder();
    atomic_write_abandon(&stream);
}

void video_kill_now() {
    const pid_t pid = encoder_pid;
    if (pid <= 0) return;
    kill(pid, SIGKILL);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}
