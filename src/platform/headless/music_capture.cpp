// three-capture's audio track: a canonical 44-byte-header PCM WAV file, written under a temporary
// name beside the requested one and renamed into place once complete.
#include "platform/headless/music_capture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/common/music_core.h"

namespace {

constexpr uint32_t kChannels = 2;
constexpr uint32_t kBytesPerFrame = kChannels * 2;
constexpr uint32_t kHeaderBytes = 44;

std::FILE* temp_file = nullptr;
std::string temp_path;    // where the track is being written
std::string target_path;  // what it is renamed to

// "cannot write 'PATH': reason" before anything is written, "writing 'PATH' failed: reason" after.
void set_error(char* error, std::size_t size, bool started, const char* path, int code) {
    if (error == nullptr || size == 0) return;
    std::snprintf(error, size, started ? "writing '%s' failed: %s" : "cannot write '%s': %s", path,
                  std::strerror(code));
}

void discard_temp() {
    if (temp_file != nullptr) std::fclose(temp_file);
    if (!temp_path.empty()) std::remove(temp_path.c_str());
    temp_file = nullptr;
    temp_path.clear();
    target_path.clear();
}

void put_u16(uint8_t* at, uint32_t v) {
    at[0] = static_cast<uint8_t>(v);
    at[1] = static_cast<uint8_t>(v >> 8);
}
void put_u32(uint8_t* at, uint32_t v) {
    put_u16(at, v & 0xFFFF);
    put_u16(at + 2, v >> 16);
}

bool write_header(std::FILE* f, uint32_t data_bytes) {
    uint8_t h[kHeaderBytes];
    std::memcpy(h, "RIFF", 4);
    put_u32(h + 4, 36 + data_bytes);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    put_u32(h + 16, 16);  // PCM format chunk
    put_u16(h + 20, 1);   // integer PCM
    put_u16(h + 22, kChannels);
    put_u32(h + 24, kMusicSampleRate);
    put_u32(h + 28, kMusicSampleRate * kBytesPerFrame);
    put_u16(h + 32, kBytesPerFrame);
    put_u16(h + 34, 16);
    std::memcpy(h + 36, "data", 4);
    put_u32(h + 40, data_bytes);
    return std::fwrite(h, 1, sizeof h, f) == sizeof h;
}

// Little-endian samples whatever the host's byte order.
bool write_samples(const int16_t* samples, uint32_t frames, void* user) {
    static uint8_t bytes[4096 * kBytesPerFrame];
    std::FILE* f = static_cast<std::FILE*>(user);
    while (frames > 0) {
        const uint32_t count = frames < 4096 ? frames : 4096;
        for (uint32_t i = 0; i < count * kChannels; ++i)
            put_u16(bytes + i * 2, static_cast<uint16_t>(samples[i]));
        if (std::fwrite(bytes, kBytesPerFrame, count, f) != count) return false;
        samples += count * kChannels;
        frames -= count;
    }
    return true;
}

}  // namespace

bool capture_audio_open(const char* path, char* error, std::size_t error_size) {
    // A run that ends before the track is written leaves no temporary file behind.
    static const bool cleanup_installed = std::atexit(discard_temp) == 0;
    (void)cleanup_installed;
    discard_temp();
    std::string name = std::string(path) + ".XXXXXX";
    const int fd = mkstemp(name.data());
    if (fd < 0) {
        set_error(error, error_size, false, path, errno);
        return false;
    }
    // mkstemp makes the file private; the finished track gets the usual permissions.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    temp_file = fdopen(fd, "wb");
    if (temp_file == nullptr) {
        const int code = errno;
        close(fd);
        std::remove(name.c_str());
        set_error(error, error_size, false, path, code);
        return false;
    }
    temp_path = name;
    target_path = path;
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
        discard_temp();
        return false;
    }
    if ((temp_file == nullptr || target_path != path) &&
        !capture_audio_open(path, error, error_size))
        return false;
    const uint64_t frames = static_cast<uint64_t>(std::round(exact));
    errno = 0;
    bool ok = write_header(temp_file, static_cast<uint32_t>(frames * kBytesPerFrame)) &&
              music_core_render(frames, write_samples, temp_file);
    int code = errno != 0 ? errno : EIO;
    if (std::fclose(temp_file) != 0 && ok) {
        ok = false;
        code = errno != 0 ? errno : EIO;
    }
    temp_file = nullptr;
    if (ok && std::rename(temp_path.c_str(), path) != 0) {
        ok = false;
        code = errno;
    }
    if (!ok) {
        set_error(error, error_size, true, path, code);
        discard_temp();
        return false;
    }
    temp_path.clear();
    target_path.clear();
    return true;
}
