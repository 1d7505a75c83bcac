// The atomic writer on Windows: the temporary is made with CreateFileW (shared for deletion, so
// that a stop event can remove it while it is open), flushed to the disk with FlushFileBuffers
// and moved onto the target with MoveFileExW: replacing it for an output, never for a numbered
// file. Windows cannot sync a folder; a move with MOVEFILE_WRITE_THROUGH returns once the new
// name is on the disk.
#include "os/atomic_write.h"

#include <fcntl.h>
#include <io.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>

#include "os/file_identity.h"
#include "os/win32/stopping.h"
#include "os/win32/wide.h"

namespace {

struct Entry {
    char temp[kAtomicWritePathBytes];
    char target[kAtomicWritePathBytes];
    wchar_t temp_wide[kAtomicWritePathBytes];  // for the stop handler, which must not allocate
    // Set once `temp` holds the name of a file that exists; cleared before the name changes.
    std::atomic<bool> open;
    bool taken;  // by an AtomicWrite (main flow only)
};

Entry entries[kAtomicWriteSlots];
// Temporaries being made now, on any thread: each is registered a moment after it exists.
std::atomic<int32_t> being_made{0};

void release(AtomicWrite* write, bool remove) {
    Entry& entry = entries[write->slot];
    if (remove) DeleteFileW(entry.temp_wide);
    entry.open.store(false, std::memory_order_release);
    entry.taken = false;
    *write = kNoAtomicWrite;
}

// Flushes the file behind `fd` to the disk: 0, or the error.
int flush_to_disk(int fd) {
    const HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    if (h == INVALID_HANDLE_VALUE) return EBADF;
    return FlushFileBuffers(h) != 0 ? 0 : errno_of(GetLastError());
}

// Closes the temporary, on the disk when `sync`: 0, or the error of writing, closing or
// flushing it.
int close_temp(AtomicWrite* write, bool sync) {
    const Entry& entry = entries[write->slot];
    int code = 0;
    if (write->file != nullptr) {
        errno = 0;
        if (std::ferror(write->file) != 0 || std::fflush(write->file) != 0)
            code = errno != 0 ? errno : EIO;
        else if (sync)
            code = flush_to_disk(_fileno(write->file));
        errno = 0;
        if (std::fclose(write->file) != 0 && code == 0) code = errno != 0 ? errno : EIO;
        write->file = nullptr;
    } else if (sync) {
        // Written by another program, by name.
        const HANDLE h = CreateFileW(entry.temp_wide, GENERIC_WRITE,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, 0, nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            code = errno_of(GetLastError());
        } else {
            if (FlushFileBuffers(h) == 0) code = errno_of(GetLastError());
            CloseHandle(h);
        }
    }
    return code;
}

// Counted as a file being made, so that a stop handler waits for it; after a stop has begun the
// thread parks instead, and the file stays the temporary the handler removes.
int move(const Entry& entry, const char* name, bool replace) {
    const std::wstring to = wide(name);
    const DWORD flags = MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0);
    being_made.fetch_add(1, std::memory_order_acq_rel);
    if (stop_begun()) {
        being_made.fetch_sub(1, std::memory_order_acq_rel);
        stop_park();
    }
    const int code =
        MoveFileExW(entry.temp_wide, to.c_str(), flags) != 0 ? 0 : errno_of(GetLastError());
    being_made.fetch_sub(1, std::memory_order_acq_rel);
    return code;
}

bool commit(AtomicWrite* write, bool sync) {
    if (write->slot < 0) {
        errno = EBADF;
        return false;
    }
    const Entry& entry = entries[write->slot];
    int code = close_temp(write, sync);
    if (code == 0) code = move(entry, entry.target, true);
    release(write, code != 0);
    errno = code;
    return code == 0;
}

// Six characters for the temporary's name, from a counter and the clock.
void fill_unique(char* at, uint64_t seed) {
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    for (int i = 0; i < 6; ++i) {
        at[i] = kLetters[seed % 36];
        seed /= 36;
    }
}

}  // namespace

bool atomic_write_begin(AtomicWrite* write, const char* path, const char* suffix) {
    *write = kNoAtomicWrite;
    int32_t slot = 0;
    while (slot < kAtomicWriteSlots && entries[slot].taken) ++slot;
    if (slot == kAtomicWriteSlots) {
        errno = EMFILE;
        return false;
    }
    Entry& entry = entries[slot];
    char followed[kAtomicWritePathBytes];
    if (!file_follow_links(path, followed, sizeof followed)) {
        if (errno != ELOOP) errno = ENAMETOOLONG;
        return false;
    }
    const std::size_t path_length = std::strlen(followed);
    const std::size_t suffix_length = std::strlen(suffix);
    if (path_length + 7 + suffix_length >= sizeof entry.temp) {
        errno = ENAMETOOLONG;
        return false;
    }
    std::memcpy(entry.target, followed, path_length + 1);
    static std::atomic<uint64_t> counter{0};
    HANDLE h = INVALID_HANDLE_VALUE;
    DWORD error = 0;
    // The file exists before it can be registered: a stop handler waits for it meanwhile.
    being_made.fetch_add(1, std::memory_order_acq_rel);
    if (stop_begun()) {
        being_made.fetch_sub(1, std::memory_order_acq_rel);
        stop_park();
    }
    for (int attempt = 0; attempt < 100 && h == INVALID_HANDLE_VALUE; ++attempt) {
        std::memcpy(entry.temp, followed, path_length);
        entry.temp[path_length] = '.';
        const uint64_t seed = GetTickCount64() * 7919u + GetCurrentProcessId() * 104729u +
                              counter.fetch_add(1, std::memory_order_relaxed);
        fill_unique(entry.temp + path_length + 1, seed);
        std::memcpy(entry.temp + path_length + 7, suffix, suffix_length + 1);
        const std::wstring name = wide(entry.temp);
        if (name.size() >= kAtomicWritePathBytes) {
            error = ERROR_FILENAME_EXCED_RANGE;
            break;
        }
        std::memcpy(entry.temp_wide, name.c_str(), (name.size() + 1) * sizeof(wchar_t));
        h = CreateFileW(entry.temp_wide, GENERIC_WRITE,
                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                        FILE_ATTRIBUTE_NORMAL, nullptr);
        error = h == INVALID_HANDLE_VALUE ? GetLastError() : 0;
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) break;
    }
    if (h != INVALID_HANDLE_VALUE) entry.open.store(true, std::memory_order_release);
    being_made.fetch_sub(1, std::memory_order_acq_rel);
    if (h == INVALID_HANDLE_VALUE) {
        errno = errno_of(error);
        return false;
    }
    entry.taken = true;
    *write = AtomicWrite{nullptr, slot};
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_WRONLY | _O_BINARY);
    if (fd < 0) CloseHandle(h);
    write->file = fd >= 0 ? _fdopen(fd, "wb") : nullptr;
    if (write->file == nullptr) {
        const int code = errno != 0 ? errno : EIO;
        if (fd >= 0) _close(fd);
        release(write, true);
        errno = code;
        return false;
    }
    return true;
}

const char* atomic_write_temp_path(const AtomicWrite& write) {
    return write.slot >= 0 ? entries[write.slot].temp : "";
}

const char* atomic_write_target(const AtomicWrite& write) {
    return write.slot >= 0 ? entries[write.slot].target : "";
}

bool atomic_write_commit(AtomicWrite* write) {
    return commit(write, true);
}

bool atomic_write_commit_unsynced(AtomicWrite* write) {
    return commit(write, false);
}

bool atomic_write_commit_new(AtomicWrite* write, const char* name) {
    if (write->slot < 0) {
        errno = EBADF;
        return false;
    }
    int code = close_temp(write, true);
    const Entry& entry = entries[write->slot];
    // Without MOVEFILE_REPLACE_EXISTING the move fails on a name that is there.
    if (code == 0) code = move(entry, name, false);
    if (code == EEXIST) {
        errno = code;
        return false;
    }
    release(write, true);
    errno = code;
    return code == 0;
}

void atomic_write_take_permissions(const char*, const char*) {
    // A Windows file takes its folder's permissions when it is made, as the one it replaces did.
}

void atomic_write_abandon(AtomicWrite* write) {
    if (write->slot < 0) return;
    if (write->file != nullptr) std::fclose(write->file);
    write->file = nullptr;
    release(write, true);
}

// FileDispositionInfoEx (Windows 10), which the headers declare only for that target.
constexpr FILE_INFO_BY_HANDLE_CLASS kDispositionEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(21);

// Removes the name at once, also while the file is open (a file deleted the usual way keeps its
// name until its last handle closes, and so its folder could not go).
void remove_now(const wchar_t* name) {
    const HANDLE h =
        CreateFileW(name, DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
        FILE_DISPOSITION_INFO_EX gone{FILE_DISPOSITION_FLAG_DELETE |
                                      FILE_DISPOSITION_FLAG_POSIX_SEMANTICS};
        const bool removed = SetFileInformationByHandle(h, kDispositionEx, &gone, sizeof gone) != 0;
        CloseHandle(h);
        if (removed) return;
    }
    DeleteFileW(name);
}

void atomic_write_unlink_all() {
    while (being_made.load(std::memory_order_acquire) != 0) Sleep(0);
    for (Entry& entry : entries) {
        if (entry.open.load(std::memory_order_acquire)) remove_now(entry.temp_wide);
    }
}

// Flushes every file straight under `path` (a folder, or one file) to the disk: Windows has no
// call that syncs a file system, and a folder's names are on the disk once a write-through move
// returned.
bool sync_files_under(const char* path) {
    const std::wstring folder = wide(path);
    const DWORD a = GetFileAttributesW(folder.c_str());
    if (a == INVALID_FILE_ATTRIBUTES) {
        errno = errno_of(GetLastError());
        return false;
    }
    auto flush = [](const std::wstring& name) {
        const HANDLE h = CreateFileW(name.c_str(), GENERIC_WRITE,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, 0, nullptr);
        if (h == INVALID_HANDLE_VALUE) return errno_of(GetLastError());
        const int code = FlushFileBuffers(h) != 0 ? 0 : errno_of(GetLastError());
        CloseHandle(h);
        return code;
    };
    int code = 0;
    if ((a & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        code = flush(folder);
    } else {
        WIN32_FIND_DATAW found;
        const HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
        if (search != INVALID_HANDLE_VALUE) {
            do {
                if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) continue;
                const int one = flush(folder + L"\\" + found.cFileName);
                if (code == 0) code = one;
            } while (FindNextFileW(search, &found) != 0);
            FindClose(search);
        }
    }
    errno = code;
    return code == 0;
}
