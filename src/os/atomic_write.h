// Writing a file so that it appears whole or not at all: everything goes to a temporary beside
// the target (in the target's own directory, so that the rename stays on one file system), which
// is renamed onto the target once complete (and synced to the disk, so that this holds against a
// power loss) and removed otherwise. The temporaries open now are kept in a fixed process-wide
// table, so that a signal handler can remove them. A symbolic link is followed: the file it
// points to is replaced, and the link stays a link.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

// Temporaries open at one time, and the longest name one can have (with its NUL).
inline constexpr int32_t kAtomicWriteSlots = 8;
inline constexpr std::size_t kAtomicWritePathBytes = 4096;

struct AtomicWrite {
    std::FILE* file;  // the temporary, open for writing; null once closed
    int32_t slot;     // its entry in the table; -1 while none is open
};

inline constexpr AtomicWrite kNoAtomicWrite = {nullptr, -1};

// Creates the temporary for `path`, named `path` + ".XXXXXX" + `suffix` (a suffix such as ".mkv"
// for programs that go by the name). It takes the mode, owner and group of the file it replaces
// (as atomic_write_take_permissions gives them), or, for a new name, the permissions a new file
// gets under the umask the process started with (read once, never set). False, with errno set, when
// it cannot be created, the name is too long or the table is full.
bool atomic_write_begin(AtomicWrite* write, const char* path, const char* suffix);

// The temporary's name, for a program that writes it by name; "" when none is open.
const char* atomic_write_temp_path(const AtomicWrite& write);
// The name the temporary will take (where a symbolic link points); "" when none is open.
const char* atomic_write_target(const AtomicWrite& write);

// Closes the temporary, syncs it to the disk and renames it onto the target, then syncs the
// target's folder: after a power loss the target is the old one or the whole new one. False, with
// errno set, when writing, closing, syncing or renaming failed: the temporary is removed then and
// the target left as it was.
bool atomic_write_commit(AtomicWrite* write);

// The same without either sync, for many files that their writer syncs together afterwards
// (sync_files_under); until then a power loss may leave the target empty or cut short.
bool atomic_write_commit_unsynced(AtomicWrite* write);

// Puts everything written on the file system that holds `path` on the disk, at once: the data of
// the files committed unsynced there, and their names. False, with errno set, when it failed.
bool sync_files_under(const char* path);

// Closes and syncs the temporary (once) and gives it `name` only if nothing has that name yet (a
// hard link, then the temporary removed): for numbered files that never replace one. False with
// errno set: EEXIST keeps the temporary, for another name; any other failure removes it. Where the
// file system has no hard links, the name is taken by a new empty file and the temporary renamed
// onto it.
bool atomic_write_commit_new(AtomicWrite* write, const char* name);

// Gives the file `made`, about to replace `earlier`, the mode, owner and group of `earlier`: the
// owner and group where this process may give them; where it may not give the group, without the
// group's permissions, so that no one may read it who could not before. Nothing when `earlier` is
// not a regular file.
void atomic_write_take_permissions(const char* made, const char* earlier);

// Closes and removes the temporary; the target is left as it was. Nothing when none is open.
void atomic_write_abandon(AtomicWrite* write);

// Removes every temporary open now, from any thread or a signal handler: it only calls unlink on
// names stored beforehand. A stop signal (stop_signals.h) never finds a temporary made but not
// yet registered: one being made is waited for.
void atomic_write_unlink_all();
