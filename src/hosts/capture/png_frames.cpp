// The PNG frames of a capture, written into a temporary folder and moved into place at the end.
#include "hosts/capture/png_frames.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kit/png/png_writer.h"
#include "os/atomic_write.h"
#include "os/file_system.h"

namespace {

constexpr std::size_t kPathBytes = 4096;

char target[kPathBytes];     // DIR
char temporary[kPathBytes];  // DIR/.three-capture-XXXXXX, "" while none is open
bool made_target = false;    // DIR was made by png_frames_open
int failure = 0;             // errno of the first frame that could not be written
// Frames whose file may exist in the temporary folder (the one being written included); read by
// the signal handler.
volatile std::sig_atomic_t frames_begun = 0;

// "<folder>/frame_<index, at least 5 digits>.png" into out, with no library call a signal handler
// may not make. False when it does not fit.
bool frame_path(char* out, std::size_t size, const char* folder, uint32_t index) {
    char digits[16];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + index % 10);
        index /= 10;
    } while (index > 0 || count < 5);
    std::size_t at = 0;
    auto put = [&](char c) {
        if (at + 1 < size) out[at] = c;
        ++at;
    };
    for (const char* p = folder; *p != '\0'; ++p) put(*p);
    for (const char* p = "/frame_"; *p != '\0'; ++p) put(*p);
    while (count > 0) put(digits[--count]);
    for (const char* p = ".png"; *p != '\0'; ++p) put(*p);
    if (at >= size) return false;
    out[at] = '\0';
    return true;
}

// Removes frames first .. last - 1 from `folder`.
void unlink_frames(const char* folder, uint32_t first, uint32_t last) {
    char path[kPathBytes];
    for (uint32_t i = first; i < last; ++i)
        if (frame_path(path, sizeof path, folder, i)) fs_remove_file(path);
}

void close_folder(uint32_t moved) {
    unlink_frames(target, 0, moved);
    unlink_frames(temporary, moved, static_cast<uint32_t>(frames_begun));
    fs_remove_folder(temporary);
    if (made_target) fs_remove_folder(target);
    temporary[0] = '\0';
    frames_begun = 0;
    made_target = false;
}

void set_error(char* error, std::size_t size, const char* dir, int code) {
    std::snprintf(error, size, "cannot write PNG files into '%s': %s", dir, std::strerror(code));
}

}  // namespace

bool png_frames_open(const char* dir, char* error, std::size_t error_size) {
    png_frames_abandon();
    failure = 0;
    const int written = std::snprintf(target, sizeof target, "%s", dir);
    const int temp_written =
        std::snprintf(temporary, sizeof temporary, "%s/.three-capture-XXXXXX", dir);
    if (written < 0 || temp_written < 0 || static_cast<std::size_t>(temp_written) >= kPathBytes) {
        set_error(error, error_size, dir, ENAMETOOLONG);
        temporary[0] = '\0';
        return false;
    }
    if (fs_exists(dir)) {
        if (!fs_is_folder(dir)) {
            set_error(error, error_size, dir, ENOTDIR);
            temporary[0] = '\0';
            return false;
        }
    } else if (const int code = fs_make_folder(dir); code != 0) {
        set_error(error, error_size, dir, code);
        temporary[0] = '\0';
        return false;
    } else {
        made_target = true;
    }
    if (const int code = fs_make_temporary_folder(temporary); code != 0) {
        set_error(error, error_size, dir, code);
        if (made_target) fs_remove_folder(target);
        made_target = false;
        temporary[0] = '\0';
        return false;
    }
    return true;
}

bool png_frames_write(const uint8_t* rgb, int32_t width, int32_t height) {
    if (temporary[0] == '\0' || failure != 0) return false;
    const uint32_t index = static_cast<uint32_t>(frames_begun);
    char path[kPathBytes];
    frames_begun = static_cast<std::sig_atomic_t>(index + 1);
    errno = 0;
    if (!frame_path(path, sizeof path, temporary, index)) {
        failure = ENAMETOOLONG;
    } else if (!write_png_rgb(path, rgb, width, height, false)) {
        failure = errno != 0 ? errno : EIO;
    }
    return failure == 0;
}

bool png_frames_commit(char* error, std::size_t error_size) {
    if (temporary[0] == '\0') {
        set_error(error, error_size, target, EBADF);
        return false;
    }
    const uint32_t count = static_cast<uint32_t>(frames_begun);
    int code = failure;
    // The frames reach the disk all at once before any takes its name (one sync instead of one a
    // frame), so that after a power loss each is whole or absent.
    if (code == 0 && !sync_files_under(temporary)) code = errno;
    uint32_t moved = 0;
    char from[kPathBytes], to[kPathBytes];
    for (; code == 0 && moved < count; ++moved) {
        if (!frame_path(from, sizeof from, temporary, moved) ||
            !frame_path(to, sizeof to, target, moved)) {
            code = ENAMETOOLONG;
        } else {
            code = fs_rename_replacing(from, to);
        }
        if (code != 0) break;
    }
    if (code != 0) {
        std::snprintf(error, error_size, "writing PNG files into '%s' failed: %s", target,
                      std::strerror(code));
        close_folder(moved);
        return false;
    }
    fs_remove_folder(temporary);
    sync_files_under(target);  // the names; the frames are in place whether or not it succeeds
    temporary[0] = '\0';
    frames_begun = 0;
    made_target = false;
    return true;
}

void png_frames_abandon() {
    if (temporary[0] != '\0') close_folder(0);
}

void png_frames_discard_now() {
    if (temporary[0] == '\0') return;
    unlink_frames(temporary, 0, static_cast<uint32_t>(frames_begun));
    fs_remove_folder(temporary);
    if (made_target) fs_remove_folder(target);
}
