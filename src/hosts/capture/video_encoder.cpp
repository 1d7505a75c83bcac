// Videos of the capture through one ffmpeg process: frames on its standard input, written by the
// frame thread from the queue, the sound track on its other input (descriptor 3 on POSIX, a named
// pipe on Windows: os/child_process.h), the finished file written to a temporary of the atomic
// writer.
#include "hosts/capture/video_encoder.h"

#include <cctype>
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
#include "os/child_process.h"
#include "os/std_streams.h"
#include "os/thread.h"
#include "os/write_all.h"

namespace {

// Encoder threads and FFV1 slices: fixed, so that the file is the same on every machine (the
// encoders' output depends on them), and enough to keep several cores busy.
constexpr const char* kEncoderThreads = "16";
constexpr const char* kLosslessSlices = "42";
constexpr const char* kFilterThreads = "8";
// FLAC's block, as long as AAC's (its default, 4608 at 48 kHz, would make ffmpeg wait for more
// sound ahead of the frames).
constexpr const char* kSoundBlock = "1024";

// The encoder, looked for on PATH.
#ifdef _WIN32
constexpr const char* kEncoderProgram = "ffmpeg.exe";
constexpr const char* kEncoderMissing =
    "ffmpeg.exe not found on PATH (install an ffmpeg build for Windows and add its bin folder "
    "to PATH)";
#else
constexpr const char* kEncoderProgram = "ffmpeg";
constexpr const char* kEncoderMissing = "ffmpeg not found on PATH (install Debian's ffmpeg)";
#endif

AtomicWrite stream = kNoAtomicWrite;  // the file ffmpeg writes
// The encoder, while it runs; read by video_kill_now from a signal handler.
ChildProcess encoder = kNoChild;
char final_path[kAtomicWritePathBytes];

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
OsThread frame_thread = {0};
bool frame_thread_running = false;

// Sends the queued frames to ffmpeg until the queue has ended and is empty, or ffmpeg has gone;
// then closes the pipe, so that ffmpeg sees the frames end.
void send_frames(void*) {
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
    descriptor_close(frame_pipe);
    frame_pipe = -1;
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
    if (frame_thread_running) os_thread_join(&frame_thread);
    frame_thread_running = false;
}

// Waits for the encoder; true when it ended well.
bool wait_encoder() {
    return child_wait(&encoder);
}

// Whether ffmpeg's standard error tells of a full disk.
bool encoder_said_disk_full() {
    return child_errors().find(std::strerror(ENOSPC)) != std::string::npos;
}

bool ends_with_ignoring_case(const char* s, const char* suffix) {
    const std::size_t n = std::strlen(s), k = std::strlen(suffix);
    if (n < k) return false;
    for (std::size_t i = 0; i < k; ++i)
        if (std::tolower(static_cast<unsigned char>(s[n - k + i])) !=
            std::tolower(static_cast<unsigned char>(suffix[i])))
            return false;
    return true;
}

std::vector<std::string> encoder_args(VideoContainer container, const std::string& size,
                                      uint32_t scale, const std::string& rate,
                                      const std::string& sound, const char* output) {
    std::vector<std::string> args = {
        kEncoderProgram, "-nostdin", "-hide_banner", "-loglevel", "error", "-y",
        // The frames, then the sound. ffmpeg looks at no more of an input than one packet to learn
        // about it, as everything is said here: so it starts up with the first frame and 1024
        // samples.
        "-probesize", "32", "-analyzeduration", "0", "-f", "rawvideo", "-pix_fmt", "bgr0",
        "-video_size", size, "-framerate", rate, "-i", "pipe:0", "-probesize", "32",
        "-analyzeduration", "0", "-f", "s16le", "-ar", std::to_string(kSoundSampleRate), "-ac", "2",
        "-i", sound, "-map", "0:v:0", "-map", "1:a:0",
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
    return child_program_on_path(kEncoderProgram);
}

bool video_begin(const char* path, VideoContainer container, int32_t width, int32_t height,
                 uint32_t scale, uint32_t fps, int* sound_fd, char* error, std::size_t error_size) {
    *sound_fd = -1;
    if (!video_encoder_available()) {
        std::snprintf(error, error_size, "%s", kEncoderMissing);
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

    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    const std::string sound = child_extra_input_name();
    if (!child_start(encoder_args(container, size, scale, std::to_string(fps), sound,
                                  atomic_write_temp_path(stream)),
                     sound, &encoder)) {
        atomic_write_abandon(&stream);
        std::snprintf(error, error_size, "cannot start ffmpeg");
        return false;
    }
    frame_pipe = encoder.input;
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
    frame_thread_running = os_thread_start(&frame_thread, send_frames, nullptr);
    if (!frame_thread_running) {
        descriptor_close(encoder.extra);
        encoder.extra = -1;
        video_abandon();
        std::snprintf(error, error_size, "cannot start ffmpeg: no thread for its frames");
        return false;
    }
    *sound_fd = encoder.extra;
    encoder.extra = -1;  // the caller's now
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
    child_errors_clear();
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
    child_kill_now(&encoder);
    join_frame_thread();
    if (frame_pipe >= 0) descriptor_close(frame_pipe);
    frame_pipe = -1;
    wait_encoder();
    atomic_write_abandon(&stream);
}

void video_kill_now() {
    child_kill_now(&encoder);
}
