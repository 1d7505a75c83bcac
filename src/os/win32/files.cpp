// The files service's calls on Windows: UTF-8 names opened through the wide-character calls, every
// file in binary mode so that what is written is the bytes Linux writes, and names taken as given,
// as the file system ignores case itself; DATA is beside the program.
#include "os/shared/files_system.h"

#include <io.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "os/win32/wide.h"
#include "platform/files.h"

namespace {

DWORD attributes_of(const char* path) {
    return GetFileAttributesW(wide(path[0] != '\0' ? path : ".").c_str());
}

}  // namespace

FileType files_path_type(const char* path) {
    const DWORD a = attributes_of(path);
    if (a == INVALID_FILE_ATTRIBUTES) return FileType::missing;
    if ((a & FILE_ATTRIBUTE_DIRECTORY) != 0) return FileType::folder;
    // A device (NUL, CON) is a stream; a file that cannot be looked at closer is taken as regular.
    const HANDLE h =
        CreateFileW(wide(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return FileType::regular;
    const bool disk = GetFileType(h) == FILE_TYPE_DISK;
    CloseHandle(h);
    return disk ? FileType::regular : FileType::stream;
}

std::FILE* files_path_open(const char* path, const char* mode) {
    // Binary always: a text mode would turn each line end into two bytes.
    std::wstring wmode = wide(mode);
    if (wmode.find(L'b') == std::wstring::npos) wmode += L'b';
    return _wfopen(wide(path).c_str(), wmode.c_str());
}

bool files_path_other_case(char*, std::size_t, const char*, char*, std::size_t) {
    return false;
}

bool files_program_folder(const char* exe, char* out, std::size_t size) {
    std::string exe_path;
    if (exe == nullptr) {
        wchar_t own[32768];
        const DWORD length = GetModuleFileNameW(nullptr, own, 32768);
        if (length == 0 || length >= 32768) return false;
        exe_path = utf8(own);
    } else {
        exe_path = exe;
    }
    const std::size_t slash = exe_path.find_last_of("/\\");
    if (slash == std::string::npos) return false;
    const std::string folder = exe_path.substr(0, slash == 0 ? 1 : slash);
    if (folder.size() >= size) return false;
    std::memcpy(out, folder.c_str(), folder.size() + 1);
    return true;
}

const char* files_installed_data() {
    return nullptr;
}

bool files_truncate(std::FILE* file, int64_t length) {
    return length >= 0 && std::fflush(file) == 0 && _chsize_s(_fileno(file), length) == 0;
}
