// Files service for Windows hosts: DOS-style relative names mapped onto the current folder (or,
// for the DATA the show reads, onto the folder files_set_data_dir named), UTF-8 names opened
// through the wide-character calls, and every file opened in binary mode so that what is written
// is the bytes Linux writes.
#include <io.h>

#include <cstdio>
#include <cstring>

#include "os/data_folder.h"
#include "os/win32/wide.h"
#include "platform/files.h"

namespace {

DWORD attributes_of(const char* path) {
    return GetFileAttributesW(wide(path[0] != '\0' ? path : ".").c_str());
}

bool exists(const char* path) {
    return attributes_of(path) != INVALID_FILE_ATTRIBUTES;
}

bool is_folder(const char* path) {
    const DWORD a = attributes_of(path);
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Appends "/name" (or "name" at the start) to the path of `used` bytes in out.
bool append_component(char* out, std::size_t size, std::size_t* used, const char* name) {
    const std::size_t length = std::strlen(name);
    const std::size_t separator = *used > 0 ? 1 : 0;
    if (*used + separator + length >= size) return false;
    if (separator != 0) out[(*used)++] = '/';
    std::memcpy(out + *used, name, length + 1);
    *used += length;
    return true;
}

// Maps a DOS-style name below `base` ("" for the current folder). The file system ignores case
// itself, so each component is taken as given.
bool map_name(const char* base, const char* dos_name, char* out, std::size_t size) {
    if (dos_name == nullptr || size == 0) return false;
    // Absolute paths and drive letters would leave the folder tree.
    if (dos_name[0] == '\\' || dos_name[0] == '/' || std::strchr(dos_name, ':') != nullptr)
        return false;
    std::size_t used = 0;
    out[0] = '\0';
    if (base[0] != '\0' && !append_component(out, size, &used, base)) return false;
    const std::size_t base_used = used;
    for (const char* p = dos_name; *p != '\0';) {
        const char* end = p;
        while (*end != '\0' && *end != '\\' && *end != '/') ++end;
        const std::size_t length = static_cast<std::size_t>(end - p);
        char component[256];
        if (length == 0 || length >= sizeof component) return false;
        std::memcpy(component, p, length);
        component[length] = '\0';
        p = *end != '\0' ? end + 1 : end;
        if (std::strcmp(component, "..") == 0) return false;
        if (std::strcmp(component, ".") == 0) continue;
        if (!append_component(out, size, &used, component)) return false;
    }
    return used > base_used;
}

// The show's files are regular files: a folder of the same name is not one of them, and a
// device (NUL, CON) could stall the show.
bool regular_or_absent(const char* path) {
    const DWORD a = attributes_of(path);
    if (a == INVALID_FILE_ATTRIBUTES) return true;
    if ((a & FILE_ATTRIBUTE_DIRECTORY) != 0) return false;
    const HANDLE h =
        CreateFileW(wide(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return true;
    const bool disk = GetFileType(h) == FILE_TYPE_DISK;
    CloseHandle(h);
    return disk;
}

// Where DATA is read from; "" for the current folder.
char data_dir[4096] = "";

// Whether `dos_name` names something under DATA (its first component, in any case).
bool under_data(const char* dos_name) {
    return _strnicmp(dos_name, "DATA", 4) == 0 && (dos_name[4] == '\\' || dos_name[4] == '/');
}

bool has_data(const char* dir) {
    char path[4096];
    return files_data_folder(dir, path, sizeof path);
}

// Writes `dir` + `rest` into out; false when it does not fit.
bool join(char* out, std::size_t size, const char* dir, const char* rest) {
    return std::snprintf(out, size, "%s%s", dir, rest) < static_cast<int>(size);
}

}  // namespace

bool files_truncate(std::FILE* file, int64_t length) {
    return length >= 0 && std::fflush(file) == 0 && _chsize_s(_fileno(file), length) == 0;
}

bool files_map_name(const char* dos_name, char* out, std::size_t size) {
    return map_name("", dos_name, out, size);
}

void files_set_data_dir(const char* dir) {
    data_dir[0] = '\0';
    if (dir != nullptr && std::strlen(dir) < sizeof data_dir) std::strcpy(data_dir, dir);
}

std::FILE* files_open(const char* dos_name, const char* mode) {
    char path[4096];
    const bool reading = mode[0] == 'r' && std::strchr(mode, '+') == nullptr;
    const char* base = reading && under_data(dos_name) ? data_dir : "";
    if (!map_name(base, dos_name, path, sizeof path)) return nullptr;
    if (!regular_or_absent(path)) return nullptr;
    // Binary always: a text mode would turn each line end into two bytes.
    std::wstring wmode = wide(mode);
    if (wmode.find(L'b') == std::wstring::npos) wmode += L'b';
    return _wfopen(wide(path).c_str(), wmode.c_str());
}

bool files_data_folder(const char* dir, char* out, std::size_t size) {
    return map_name(dir, "DATA", out, size) && is_folder(out);
}

bool data_folder_usable(const char* dir, char* error, std::size_t error_size) {
    const char* why = nullptr;
    if (!exists(dir))
        why = "no such folder";
    else if (!is_folder(dir))
        why = "not a folder";
    else if (!has_data(dir))
        why = "holds no DATA folder";
    if (why != nullptr) std::snprintf(error, error_size, "--data '%s': %s", dir, why);
    return why == nullptr;
}

bool files_find_data_dir(const char* exe, char* out, std::size_t size) {
    if (size == 0) return false;
    if (has_data("")) return join(out, size, ".", "");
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
    const std::string exe_dir = exe_path.substr(0, slash == 0 ? 1 : slash);
    if (has_data(exe_dir.c_str())) return join(out, size, exe_dir.c_str(), "");
    return false;
}
