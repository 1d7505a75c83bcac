// three-capture's audio track: a canonical 44-byte-header PCM WAV file, written through the
// atomic writer (a temporary beside the requested name, renamed into place once complete).
#include "platform/headless/music_capture.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "images/little_endian.h"
#include "platform/openmpt/music_core.h"
#include "platform/posix/atomic_write.h"
#include "platform/shared/wav_header.h"

namespace {

constexpr uint16_t kChannels = 2;
constexpr uint32_t kBytesPerFrame = kChannels * 2;

AtomicWrite track = kNoAtomicWrite;

// "cannot write 'PATH': reason" before anything is written, "writing 'PATH' failed: reason" after.
void set_error(char* error, std::size_t size, bool started, const char* path, int code) {
    if (error == nullptr || size == 0) return;
    std::snprintf(error, size, started ? "writing '%s' failed: %s" : "cannot write '%s': %s", path,
                  std::strerror(code));
}

void discard_track() {
    atomic_write_abandon(&track);
}

bool write_header(std::FILE* f, uint32_t data_bytes) {
    uint8_t h[kWavHeaderBytes];
    wav_header(h, kMusicSampleRate, kChannels, 16, data_bytes);
    return std::fwrite(h, 1, sizeof h, f) == sizeof h;
}

// Little-endian samples whatever the host's byte order.
bool write_samples(const int16_t* samples, uint32_t frames, void* user) {
    static uint8_t bytes[4096 * kBytesPerFrame];
    std::FILE* f = static_cast<std::FILE*>(user);
    while (frames > 0) {
        const uint32_t count = frames < 4096 ? frames : 4096;
        for (uint32_t i = 0; i < count * kChannels; ++i)
            put_le16(bytes + i * 2, static_cast<uint16_t>(samples[i]));
        if (std::fwrite(bytes, kBytesPerFrame, count, f) != count) return false;
        samples += count * kChannels;
        frames -= count;
    }
    return true;
}

}  // namespace

bool capture_audio_open(const char* path, char* error, std::size_t error_size) {
    // A run that ends before the track is written leaves no temporary file behind.
    static const bool cleanup_installed = std::atexit(discard_track) == 0;
    (void)cleanup_installed;
    discard_track();
    if (!atomic_write_begin(&track, path, "")) {
        set_error(error, error_size, false, path, errno);
        return false;
    }
    return true;
}

bool capture_write_audio(const char* path, double seconds, char* error, std::size_t error_size) {
    const double exact = seconds * kMusicSampleRate;
    // The data chunk's size must fit its 32-bit field.
    constexpr double kMaxFrames = (4294967295.0 - 36.0) / kBytesPerFrame;
    if (!(exact >= 0.0) || std::round(exact) > kMaxFrames) {
        if (error != nullptr && error_size > 0)
            std::snprintf(error, error_size,
                          "cannot write '%s': %.3f seconds do not fit a WAV file", path, seconds);
        discard_track();
        return false;
    }
    if ((track.slot < 0 || std::strcmp(atomic_write_target(track), path) != 0) &&
        !capture_audio_open(path, error, error_size))
        return false;
    const uint64_t frames = static_cast<uint64_t>(std::round(exact));
    errno = 0;
    bool ok = write_header(track.file, static_cast<uint32_t>(frames * kBytesPerFrame)) &&
              music_core_render(frames, write_samples, track.file);
    int code = errno != 0 ? errno : EIO;
    if (!ok) {
        discard_track();
    } else if (!atomic_write_commit(&track)) {
        ok = false;
        code = errno;
    }
    if (!ok) set_error(error, error_size, true, path, code);
    return ok;
}
