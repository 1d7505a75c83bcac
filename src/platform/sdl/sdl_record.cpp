// --record: the player's record written out whole, through the atomic writer, so that the file
// always holds a complete key script: at the start, at most once a second while it changes, and
// at the end. A kill loses at most the last second.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/posix/atomic_write.h"
#include "platform/sdl/sdl_host.h"
#include "platform/shared/player/player.h"

namespace {

constexpr int64_t kIntervalUs = 1000000;

const char* record_path = nullptr;
const char* record_header = "";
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

bool changed() {
    return player_record_revision() != written_revision || player_record_count() != written_count;
}

// After the first write, a failure is told once and the file left as it last was.
void write_or_tell() {
    char error[512];
    errno = 0;
    if (write_record(error, sizeof error)) return;
    failed = true;
    std::fprintf(stderr, "three: %s\n", error);
}

}  // namespace

bool sdl_record_begin(const char* path, const char* header, char* error, std::size_t error_size) {
    record_path = path;
    record_header = header;
    errno = 0;
    return write_record(error, error_size);
}

void sdl_record_tick(int64_t now_us) {
    if (record_path == nullptr || failed || player_hidden() || !changed() ||
        now_us - written_us < kIntervalUs)
        return;
    written_us = now_us;
    write_or_tell();
}

void sdl_record_finish() {
    if (record_path != nullptr && !failed && changed()) write_or_tell();
}
