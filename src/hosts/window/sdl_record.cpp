// --record: the player's record written out whole, through the atomic writer, so that the file
// always holds a complete key script: at the start, at most once a second while it changes, and
// at the end. A kill loses at most the last second. A device or a named pipe (by the rule of
// kit/names/output_names.h) is opened at the start and given the whole record once, at the end.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "hosts/window/sdl_host.h"
#include "kit/names/output_names.h"
#include "kit/player/player.h"
#include "os/atomic_write.h"

namespace {

constexpr int64_t kIntervalUs = 1000000;

const char* record_path = nullptr;
const char* record_header = "";
int stream_fd = -1;  // of a device or a named pipe
bool failed = false;
uint32_t written_revision = 0;
uint32_t written_count = 0;
int64_t written_us = 0;

bool write_record(char* error, std::size_t error_size) {
    AtomicWrite out;
    bool ok = atomic_write_begin(&out, record_path, "");
    if (ok) {
        ok = player_write_record(out.file, record_header);
        if (ok)
            ok = atomic_write_commit(&out);
        else
            atomic_write_abandon(&out);
    }
    if (!ok) {
        std::snprintf(error, error_size, "cannot write the record '%s': %s", record_path,
                      std::strerror(errno != 0 ? errno : EIO));
        return false;
    }
    written_revision = player_record_revision();
    written_count = player_record_count();
    return true;
}

// The whole record, once, into the device or pipe; the descriptor is closed then.
bool write_stream(char* error, std::size_t error_size) {
    std::FILE* out = fdopen(stream_fd, "w");
    bool ok = out != nullptr;
    errno = 0;
    if (ok) {
        ok = player_write_record(out, record_header);
        const int code = errno;
        if (std::fclose(out) != 0) ok = false;
        if (!ok && errno == 0) errno = code;
    } else {
        close(stream_fd);
    }
    stream_fd = -1;
    if (!ok)
        std::snprintf(error, error_size, "cannot write the record '%s': %s", record_path,
                      std::strerror(errno != 0 ? errno : EIO));
    return ok;
}

bool changed() {
    return player_record_revision() != written_revision || player_record_count() != written_count;
}

// After the first write, a failure is told once, on standard error and in the window, and the
// file left as it last was: a whole record.
void write_or_tell() {
    char error[512];
    errno = 0;
    if (write_record(error, sizeof error)) return;
    failed = true;
    const int code = errno != 0 ? errno : EIO;
    std::fprintf(stderr, "three: %s\n", error);
    char message[160];
    std::snprintf(message, sizeof message, "The record could not be written: %s",
                  std::strerror(code));
    player_message(message);
}

}  // namespace

bool sdl_record_begin(const char* path, const char* header, char* error, std::size_t error_size) {
    record_path = path;
    record_header = header;
    failed = false;
    errno = 0;
    switch (output_kind(path, error, error_size)) {
        case OutputKind::refused:
            return false;
        case OutputKind::stream:
            // A named pipe opens once its reader is there.
            stream_fd = open(path, O_WRONLY | O_CLOEXEC);
            if (stream_fd >= 0) return true;
            std::snprintf(error, error_size, "cannot write the record '%s': %s", path,
                          std::strerror(errno));
            return false;
        case OutputKind::file:
            break;
    }
    return write_record(error, error_size);
}

void sdl_record_tick(int64_t now_us) {
    if (record_path == nullptr || stream_fd >= 0 || failed || player_hidden() || !changed() ||
        now_us - written_us < kIntervalUs)
        return;
    written_us = now_us;
    write_or_tell();
}

bool sdl_record_finish() {
    if (record_path == nullptr) return true;
    if (stream_fd >= 0) {
        char error[512];
        if (write_stream(error, sizeof error)) return true;
        std::fprintf(stderr, "three: %s\n", error);
        return false;
    }
    if (!failed && changed()) write_or_tell();
    return !failed;
}
