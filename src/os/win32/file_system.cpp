#include "os/file_system.h"

#include <cerrno>
#include <cstring>

#include "os/win32/unique_name.h"
#include "os/win32/wide.h"

namespace {

int result(BOOL ok) {
    return ok != 0 ? 0 : errno_of(GetLastError());
}

DWORD attributes(const char* path) {
    return GetFileAttributesW(wide(path).c_str());
}

}  // namespace

int fs_make_folder(const char* path) {
    return result(CreateDirectoryW(wide(path).c_str(), nullptr));
}

int fs_make_temporary_folder(char* pattern) {
    const std::size_t length = std::strlen(pattern);
    if (length < 6) return EINVAL;
    for (int attempt = 0; attempt < 100; ++attempt) {
        fill_unique_name(pattern + length - 6);
        const int code = fs_make_folder(pattern);
        if (code != EEXIST) return code;
    }
    return EEXIST;
}

int fs_remove_file(const char* path) {
    return result(DeleteFileW(wide(path).c_str()));
}

int fs_remove_folder(const char* path) {
    return result(RemoveDirectoryW(wide(path).c_str()));
}

int fs_rename_replacing(const char* from, const char* to) {
    return result(MoveFileExW(wide(from).c_str(), wide(to).c_str(), MOVEFILE_REPLACE_EXISTING));
}

int fs_link(const char* existing, const char* name) {
    return result(CreateHardLinkW(wide(name).c_str(), wide(existing).c_str(), nullptr));
}

int fs_copy_to_new(const char* from, char* pattern) {
    const std::size_t length = std::strlen(pattern);
    if (length < 6) return EINVAL;
    int code = EEXIST;
    for (int attempt = 0; attempt < 100 && code == EEXIST; ++attempt) {
        fill_unique_name(pattern + length - 6);
        // Fails on a name that is there, so that nothing is replaced.
        code = result(CopyFileW(wide(from).c_str(), wide(pattern).c_str(), TRUE));
    }
    if (code != 0) {
        pattern[0] = '\0';
        return code;
    }
    const HANDLE h = CreateFileW(wide(pattern).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                 OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return errno_of(GetLastError());
    code = result(FlushFileBuffers(h));
    CloseHandle(h);
    return code;
}

bool fs_exists(const char* path) {
    return attributes(path) != INVALID_FILE_ATTRIBUTES;
}

bool fs_is_folder(const char* path) {
    const DWORD a = attributes(path);
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool fs_same_file(const char* a, const char* b) {
    BY_HANDLE_FILE_INFORMATION info[2];
    const char* names[2] = {a, b};
    for (int i = 0; i < 2; ++i) {
        const HANDLE h = CreateFileW(wide(names[i]).c_str(), 0,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (h == INVALID_HANDLE_VALUE) return false;
        const BOOL known = GetFileInformationByHandle(h, &info[i]);
        CloseHandle(h);
        if (known == 0) return false;
    }
    return info[0].dwVolumeSerialNumber == info[1].dwVolumeSerialNumber &&
           info[0].nFileIndexHigh == info[1].nFileIndexHigh &&
           info[0].nFileIndexLow == info[1].nFileIndexLow;
}

std::string fs_absolute(const char* path) {
    const std::wstring name = wide(path);
    wchar_t full[32768];
    const DWORD length = GetFullPathNameW(name.c_str(), 32768, full, nullptr);
    return length > 0 && length < 32768 ? utf8(full) : std::string(path);
}

std::vector<std::string> fs_folder_names(const char* path) {
    std::vector<std::string> names;
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW((wide(path) + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        const std::string name = utf8(found.cFileName);
        if (name != "." && name != "..") names.push_back(name);
    } while (FindNextFileW(search, &found) != 0);
    FindClose(search);
    return names;
}
