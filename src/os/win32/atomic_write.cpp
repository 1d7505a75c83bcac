// The atomic writer's file calls on Windows: the temporary is made with CreateFileW (shared for
// deletion, so that a stop event can remove it while it is open), flushed to the disk with
// FlushFileBuffers and moved onto the target with MoveFileExW: replacing it for an output, never
// for a numbered file. Windows cannot sync a folder; a move with MOVEFILE_WRITE_THROUGH returns
// once the new name is on the disk.
#include "os/shared/atomic_write_system.h"

#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "os/atomic_write.h"
#include "os/win32/stopping.h"
#include "os/win32/unique_name.h"
#include "os/win32/wide.h"

namespace {

// The temporaries' names for the calls, beside the registry's: the stop handler must not allocate.
wchar_t temp_wide[kAtomicWriteSlots][kAtomicWritePathBytes];

// Flushes the file behind `h` to the disk: 0, or the error.
int flush_handle(HANDLE h) {
    return FlushFileBuffers(h) != 0 ? 0 : errno_of(GetLastError());
}

// Counted as a file being made, so that a stop handler waits for it; after a stop has begun the
// thread parks instead, and the file stays the temporary the handler removes.
void making_unless_stopping() {
    atomic_write_making();
    if (stop_begun()) {
        atomic_write_made();
        stop_park();
    }
}

int move(int32_t slot, const char* name, bool replace) {
    const std::wstring to = wide(name);
    const DWORD flags = MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0);
    making_unless_stopping();
    const int code =
        MoveFileExW(temp_wide[slot], to.c_str(), flags) != 0 ? 0 : errno_of(GetLastError());
    atomic_write_made();
    return code;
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

}  // namespace

std::FILE* atomic_write_make(int32_t slot, char* temp, std::size_t suffix_length, const char*,
                             bool* made) {
    char* unique = temp + std::strlen(temp) - suffix_length - 6;
    HANDLE h = INVALID_HANDLE_VALUE;
    DWORD error = 0;
    // The file exists before it can be registered: a stop handler waits for it meanwhile.
    making_unless_stopping();
    for (int attempt = 0; attempt < 100 && h == INVALID_HANDLE_VALUE; ++attempt) {
        fill_unique_name(unique);
        const std::wstring name = wide(temp);
        if (name.size() >= kAtomicWritePathBytes) {
            error = ERROR_FILENAME_EXCED_RANGE;
            break;
        }
        std::memcpy(temp_wide[slot], name.c_str(), (name.size() + 1) * sizeof(wchar_t));
        h = CreateFileW(temp_wide[slot], GENERIC_WRITE,
                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                        FILE_ATTRIBUTE_NORMAL, nullptr);
        error = h == INVALID_HANDLE_VALUE ? GetLastError() : 0;
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) break;
    }
    if (h != INVALID_HANDLE_VALUE) atomic_write_register(slot);
    atomic_write_made();
    *made = h != INVALID_HANDLE_VALUE;
    if (h == INVALID_HANDLE_VALUE) {
        errno = errno_of(error);
        return nullptr;
    }
    // It has its folder's permissions, as the file it replaces had.
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_WRONLY | _O_BINARY);
    if (fd < 0) CloseHandle(h);
    std::FILE* file = fd >= 0 ? _fdopen(fd, "wb") : nullptr;
    if (file == nullptr) {
        const int code = errno != 0 ? errno : EIO;
        if (fd >= 0) _close(fd);
        errno = code;
    }
    return file;
}

int atomic_write_sync_stream(std::FILE* file) {
    const HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
    if (h == INVALID_HANDLE_VALUE) return EBADF;
    return flush_handle(h);
}

int atomic_write_sync_named(int32_t slot, const char*) {
    // Written by another program, by name.
    const HANDLE h = CreateFileW(temp_wide[slot], GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return errno_of(GetLastError());
    const int code = flush_handle(h);
    CloseHandle(h);
    return code;
}

int atomic_write_rename(int32_t slot, const char*, const char* target, bool) {
    // Write-through whether synced or not: Windows has no later sync of a folder.
    return move(slot, target, true);
}

int atomic_write_take_new_name(int32_t slot, const char*, const char* name) {
    // Without MOVEFILE_REPLACE_EXISTING the move fails on a name that is there.
    return move(slot, name, false);
}

void atomic_write_remove(int32_t slot, const char*) {
    DeleteFileW(temp_wide[slot]);
}

void atomic_write_remove_at_stop(int32_t slot, const char*) {
    remove_now(temp_wide[slot]);
}

void atomic_write_wait_a_moment() {
    Sleep(0);
}

void atomic_write_take_permissions(const char*, const char*) {
    // A Windows file takes its folder's permissions when it is made, as the one it replaces did.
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
