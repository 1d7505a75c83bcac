// three-capture's sound track. The render thread runs the module player's offline render and
// hands its chunks to take_chunk, which waits until the capture has come that far: so the track
// is rendered while the show runs, and its samples are those of one render of the whole length.
#include "hosts/capture/music_capture.h"

#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "images/little_endian.h"
#include "kit/music/wav_header.h"
#include "kit/openmpt/music_core.h"
#include "os/atomic_write.h"
#include "os/std_streams.h"
#include "os/thread.h"
#include "os/write_all.h"

namespace {

constexpr uint16_t kChannels = 2;
constexpr uint32_t kBytesPerFrame = kChannels * 2;
constexpr uint32_t kMostFramesAtOnce = 4096;  // the module player's render chunk

struct Track {
    bool open;
    bool has_wav;
    char wav_name[kAtomicWritePathBytes];  // for the messages
    AtomicWrite wav;
    int pipe_fd;
    OsThread render;
    bool rendering;  // the render thread was started and not yet joined
    // Shared with the render thread, under `lock`:
    uint64_t due;     // the render may write this far
    uint64_t length;  // the track's length, once `ended`
    bool ended;
    bool stopped;  // abandoned: the render writes nothing more
    // The render thread's own until it is joined:
    uint64_t written;
    int wav_failure;  // errno of the first failed write to each target, or 0
    int pipe_failure;
};

Track track = {};
std::mutex lock;
std::condition_variable changed;
uint8_t chunk_bytes[kMostFramesAtOnce * kBytesPerFrame];  // the render thread's

// Writes `count` frames to every target still taking the track. False when none is.
bool write_frames(const int16_t* samples, uint32_t count) {
    // Little-endian samples whatever the host's byte order.
    for (uint32_t i = 0; i < count * kChannels; ++i)
        put_le16(chunk_bytes + i * 2, static_cast<uint16_t>(samples[i]));
    // A target that fails is dropped; the render goes on while the other one takes it.
    const std::size_t bytes = std::size_t{count} * kBytesPerFrame;
    errno = 0;
    if (track.has_wav && track.wav_failure == 0 &&
        std::fwrite(chunk_bytes, 1, bytes, track.wav.file) != bytes)
        track.wav_failure = errno != 0 ? errno : EIO;
    errno = 0;
    if (track.pipe_fd >= 0 && track.pipe_failure == 0 &&
        !write_all(track.pipe_fd, chunk_bytes, bytes))
        track.pipe_failure = errno != 0 ? errno : EIO;
    return (track.has_wav && track.wav_failure == 0) ||
           (track.pipe_fd >= 0 && track.pipe_failure == 0);
}

// Takes one chunk of the render, a part at a time: each as soon as the capture lets the track
// go that far (the pipe's reader may need it before it takes the next frame), and never past the
// track's end. False ends the render.
bool take_chunk(const int16_t* samples, uint32_t frames, void*) {
    const uint64_t chunk_end = track.written + frames;
    while (track.written < chunk_end) {
        uint64_t until = 0;
        bool ended = false;
        {
            std::unique_lock<std::mutex> guard(lock);
            changed.wait(guard,
                         [&] { return track.stopped || track.ended || track.due > track.written; });
            if (track.stopped) return false;
            ended = track.ended;
            until = ended ? track.length : track.due;
        }
        if (until > chunk_end) until = chunk_end;
        if (until <= track.written) return false;  // the track ended before this chunk
        const uint32_t count = static_cast<uint32_t>(until - track.written);
        const uint64_t offset = frames - (chunk_end - track.written);
        if (!write_frames(samples + offset * kChannels, count)) return false;
        track.written = until;
        if (ended && track.written == track.length) return false;
    }
    return true;
}

void render_track(void*) {
    music_core_render(UINT64_MAX, take_chunk, nullptr);
}

void join_render() {
    if (track.rendering) os_thread_join(&track.render);
    track.rendering = false;
}

void close_pipe() {
    if (track.pipe_fd >= 0) descriptor_close(track.pipe_fd);
    track.pipe_fd = -1;
}

}  // namespace

bool capture_audio_open(const char* wav_path, int pipe_fd, char* error, std::size_t error_size) {
    capture_audio_abandon();
    track = Track{};
    track.open = true;
    track.wav = kNoAtomicWrite;
    track.pipe_fd = pipe_fd;
    if (wav_path == nullptr) return true;
    track.has_wav = true;
    std::snprintf(track.wav_name, sizeof track.wav_name, "%s", wav_path);
    // The header is written again with the data's size once the track has ended.
    const uint8_t placeholder[kWavHeaderBytes] = {};
    if (!atomic_write_begin(&track.wav, wav_path, "") ||
        std::fwrite(placeholder, 1, sizeof placeholder, track.wav.file) != sizeof placeholder) {
        std::snprintf(error, error_size, "cannot write '%s': %s", wav_path, std::strerror(errno));
        atomic_write_abandon(&track.wav);
        close_pipe();
        track.open = false;
        return false;
    }
    return true;
}

void capture_audio_start() {
    if (!track.open || track.rendering) return;
    // The render thread takes no signal: they are the show's thread's to handle.
    track.rendering = os_thread_start(&track.render, render_track, nullptr);
}

void capture_audio_due(uint64_t frames) {
    if (!track.open) return;
    {
        const std::lock_guard<std::mutex> guard(lock);
        if (frames <= track.due) return;
        track.due = frames;
    }
    changed.notify_all();
}

bool capture_audio_finish(uint64_t frames, bool* sound_sent, char* error, std::size_t error_size) {
    const char* name = track.wav_name;
    *sound_sent = false;
    if (!track.open) {
        std::snprintf(error, error_size, "no sound track was started");
        return false;
    }
    if (track.has_wav && frames > kCaptureAudioMaxFrames) {
        std::snprintf(error, error_size,
                      "cannot write '%s': %llu sample frames do not fit a WAV file", name,
                      static_cast<unsigned long long>(frames));
        capture_audio_abandon();
        return false;
    }
    {
        const std::lock_guard<std::mutex> guard(lock);
        track.ended = true;
        track.length = frames;
    }
    changed.notify_all();
    capture_audio_start();
    // Without a thread of its own, the render runs here.
    if (!track.rendering) render_track(nullptr);
    join_render();
    const bool had_pipe = track.pipe_fd >= 0;
    close_pipe();
    const bool whole = track.written == frames;
    *sound_sent = had_pipe && track.pipe_failure == 0 && whole;
    int failure = track.wav_failure;
    if (failure == 0 && !whole) failure = EIO;
    if (!track.has_wav) return true;
    if (failure == 0) {
        uint8_t header[kWavHeaderBytes];
        wav_header(header, kSoundSampleRate, kChannels, 16,
                   static_cast<uint32_t>(frames * kBytesPerFrame));
        errno = 0;
        if (std::fseek(track.wav.file, 0, SEEK_SET) != 0 ||
            std::fwrite(header, 1, sizeof header, track.wav.file) != sizeof header ||
            std::fflush(track.wav.file) != 0)
            failure = errno != 0 ? errno : EIO;
    }
    if (failure != 0) {
        std::snprintf(error, error_size, "writing '%s' failed: %s", name, std::strerror(failure));
        capture_audio_abandon();
        return false;
    }
    return true;
}

bool capture_audio_commit(char* error, std::size_t error_size) {
    if (!track.open) return true;
    track.open = false;
    if (!track.has_wav || atomic_write_commit(&track.wav)) return true;
    std::snprintf(error, error_size, "writing '%s' failed: %s", track.wav_name,
                  std::strerror(errno));
    return false;
}

void capture_audio_abandon() {
    if (!track.open) return;
    {
        const std::lock_guard<std::mutex> guard(lock);
        track.stopped = true;
    }
    changed.notify_all();
    join_render();
    close_pipe();
    atomic_write_abandon(&track.wav);
    track.open = false;
}
