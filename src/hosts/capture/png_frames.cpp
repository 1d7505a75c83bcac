// The PNG frames of a capture, written into a temporary folder and moved into place at the end.
#include "hosts/capture/png_frames.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "kit/png/png_writer.h"
#include "os/atomic_write.h"
#include "os/file_identity.h"
#include "os/file_system.h"

namespace {

constexpr std::size_t kPathBytes = 4096;

// The file operations below by name, as C's and POSIX's report them: nonzero, errno set.
int rename_failed(const char* from, const char* to) {
    errno = fs_rename_replacing(from, to);
    return errno;
}

int link_failed(const char* existing, const char* name) {
    errno = fs_link(existing, name);
    return errno;
}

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

void close_folder() {
    unlink_frames(temporary, 0, static_cast<uint32_t>(frames_begun));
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

namespace {

// One frame on its way in: the name it takes (where the frame's name leads, links followed), the
// file that takes it, and the earlier file kept aside until every frame is in.
struct MoveIn {
    char destination[kPathBytes];
    char staged[kPathBytes];
    char earlier[kPathBytes];  // "" when there was none
    bool copied;               // staged is a copy beside the destination, on another disk
    bool done;
};

const char* folder_part(const char* path, char* out, std::size_t size) {
    std::snprintf(out, size, "%s", path);
    char* slash = std::strrchr(out, '/');
    if (slash == nullptr)
        std::snprintf(out, size, ".");
    else if (slash == out)
        out[1] = '\0';
    else
        *slash = '\0';
    return out;
}

// Copies `from` into a new file beside `destination`, synced; its name into `out`. 0 or errno.
int copy_beside(const char* from, const char* destination, char* out, std::size_t size) {
    if (std::snprintf(out, size, "%s.XXXXXX", destination) >= static_cast<int>(size))
        return ENAMETOOLONG;
    return fs_copy_to_new(from, out);
}

// Where frame `index` goes and what takes its place there; 0, or errno with the name at fault in
// `at`. Nothing is changed yet but a copy made beside a destination on another disk.
int stage(uint32_t index, MoveIn* move, char* at, std::size_t at_size) {
    char name[kPathBytes];
    move->staged[0] = move->earlier[0] = '\0';
    move->copied = move->done = false;
    if (!frame_path(name, sizeof name, target, index) ||
        !frame_path(move->staged, sizeof move->staged, temporary, index))
        return ENAMETOOLONG;
    std::snprintf(at, at_size, "%s", name);
    // A frame's name that is a link stays one: the file it leads to takes the frame.
    if (!file_follow_links(name, move->destination, sizeof move->destination))
        return errno == ELOOP ? ELOOP : ENAMETOOLONG;
    FileIdentity found{};
    const FileType type = file_look(move->destination, &found);
    if (type != FileType::missing) {
        if (type == FileType::folder) return EISDIR;
        if (type != FileType::regular) return EINVAL;
        errno = 0;
        if (!file_writable(move->destination)) return errno != 0 ? errno : EACCES;
        atomic_write_take_permissions(move->staged, move->destination);
        // Beside it, under a name of its own (in the temporary folder where it is on its disk).
        if (!frame_path(move->earlier, sizeof move->earlier, temporary, index) ||
            std::strlen(move->earlier) + 8 >= sizeof move->earlier)
            return ENAMETOOLONG;
        std::strcat(move->earlier, ".earlier");
    }
    char folder[kPathBytes];
    FileIdentity there{}, here{};
    if (file_look(folder_part(move->destination, folder, sizeof folder), &there) ==
            FileType::missing ||
        file_look(temporary, &here) == FileType::missing)
        return ENOENT;
    if (there.volume == here.volume) return 0;
    // On another disk a rename cannot carry it: a synced copy beside it does, and the earlier
    // file is kept beside it too.
    char copy[kPathBytes];
    const int code = copy_beside(move->staged, move->destination, copy, sizeof copy);
    if (copy[0] != '\0') {
        std::snprintf(move->staged, sizeof move->staged, "%s", copy);
        move->copied = true;
    }
    if (code != 0) return code;
    if (move->earlier[0] != '\0') {
        atomic_write_take_permissions(move->staged, move->destination);
        if (std::snprintf(move->earlier, sizeof move->earlier, "%s.earlier", move->staged) >=
            static_cast<int>(sizeof move->earlier))
            return ENAMETOOLONG;
    }
    return 0;
}

// Puts frame `move` in: the earlier file, if any, kept aside first (a second name where the disk
// has them, else moved). 0 or errno.
int switch_in(MoveIn* move) {
    if (move->earlier[0] != '\0' && link_failed(move->destination, move->earlier) != 0 &&
        rename_failed(move->destination, move->earlier) != 0)
        return errno;
    if (rename_failed(move->staged, move->destination) != 0) {
        const int code = errno;
        if (move->earlier[0] != '\0' && !fs_exists(move->destination))
            rename_failed(move->earlier, move->destination);
        else if (move->earlier[0] != '\0')
            fs_remove_file(move->earlier);
        return code;
    }
    move->done = true;
    return 0;
}

// Takes every frame put in back out and gives each name its earlier file again.
void switch_back(MoveIn* moves, uint32_t count) {
    for (uint32_t i = count; i-- > 0;) {
        MoveIn& move = moves[i];
        if (move.done && move.earlier[0] != '\0')
            rename_failed(move.earlier, move.destination);
        else if (move.done)
            fs_remove_file(move.destination);
        if (move.copied && !move.done) fs_remove_file(move.staged);
    }
}

}  // namespace

bool png_frames_commit(char* error, std::size_t error_size) {
    if (temporary[0] == '\0') {
        set_error(error, error_size, target, EBADF);
        return false;
    }
    const uint32_t count = static_cast<uint32_t>(frames_begun);
    int code = failure;
    char at[kPathBytes] = "";
    // The frames reach the disk all at once before any takes its name (one sync instead of one a
    // frame), so that after a power loss each is whole or absent.
    if (code == 0 && !sync_files_under(temporary)) code = errno;
    // Every frame is checked and made ready before any takes its name; if one still fails on the
    // way in, those put in before it are taken out again and the earlier files given back: the
    // folder holds all the new frames or is as it was.
    std::vector<MoveIn> moves(count);
    uint32_t staged = 0;
    for (; code == 0 && staged < count; ++staged) {
        code = stage(staged, &moves[staged], at, sizeof at);
        if (code != 0) {
            ++staged;
            break;
        }
    }
    uint32_t switched = 0;
    for (; code == 0 && switched < count; ++switched) {
        code = switch_in(&moves[switched]);
        if (code != 0) std::snprintf(at, sizeof at, "%s", moves[switched].destination);
    }
    if (code != 0) {
        switch_back(moves.data(), staged);
        if (at[0] != '\0')
            std::snprintf(error, error_size, "writing PNG files into '%s' failed: '%s': %s", target,
                          at, std::strerror(code));
        else
            std::snprintf(error, error_size, "writing PNG files into '%s' failed: %s", target,
                          std::strerror(code));
        close_folder();
        return false;
    }
    for (const MoveIn& move : moves)
        if (move.earlier[0] != '\0') fs_remove_file(move.earlier);
    unlink_frames(temporary, 0, count);  // those copied to another disk
    fs_remove_folder(temporary);
    sync_files_under(target);  // the names; the frames are in place whether or not it succeeds
    temporary[0] = '\0';
    frames_begun = 0;
    made_target = false;
    return true;
}

void png_frames_abandon() {
    if (temporary[0] != '\0') close_folder();
}

void png_frames_discard_now() {
    if (temporary[0] == '\0') return;
    unlink_frames(temporary, 0, static_cast<uint32_t>(frames_begun));
    fs_remove_folder(temporary);
    if (made_target) fs_remove_folder(target);
}
