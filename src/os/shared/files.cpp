// The files service's rules, the same on every system: a DOS name mapped below the current folder
// or, for the DATA the show reads, below the folder files_set_data_dir named, with nothing outside
// either; the DATA folder a user names and the one found by default. The calls on host paths are
// each system's (os/shared/files_system.h).
#include <cstdio>
#include <cstring>

#include "os/data_folder.h"
#include "os/shared/files_system.h"
#include "platform/files.h"

namespace {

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

// Maps a DOS-style name below `base` ("" for the current folder).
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

        // The exact name if it exists; otherwise the one entry that matches it ignoring case;
        // otherwise the name as given (a file about to be created).
        const std::size_t start = used;
        if (!append_component(out, size, &used, component)) return false;
        char found[256];
        if (!files_path_other_case(out, start, component, found, sizeof found)) continue;
        out[start] = '\0';
        used = start;
        if (!append_component(out, size, &used, found)) return false;
    }
    return used > base_used;
}

// Where DATA is read from; "" for the current folder.
char data_dir[4096] = "";

// Whether `dos_name` names something under DATA (its first component, in any case).
bool under_data(const char* dos_name) {
    static const char kData[] = "DATA";
    for (int i = 0; i < 4; ++i) {
        const char c = dos_name[i];
        if ((c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c) != kData[i]) return false;
    }
    return dos_name[4] == '\\' || dos_name[4] == '/';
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
    // The show's files are regular files: a folder of the same name is not one of them (and would
    // read as an empty file), and opening a pipe or a device could stall the show for good.
    const FileType type = files_path_type(path);
    if (type != FileType::missing && type != FileType::regular) return nullptr;
    return files_path_open(path, mode);
}

bool files_data_folder(const char* dir, char* out, std::size_t size) {
    return map_name(dir, "DATA", out, size) && files_path_type(out) == FileType::folder;
}

bool data_folder_usable(const char* dir, char* error, std::size_t error_size) {
    const char* why = nullptr;
    // An empty name is no folder on any system (Windows would take it for the current one).
    const FileType type = dir[0] != '\0' ? files_path_type(dir) : FileType::missing;
    if (type == FileType::missing)
        why = "no such folder";
    else if (type != FileType::folder)
        why = "not a folder";
    else if (!has_data(dir))
        why = "holds no DATA folder";
    if (why != nullptr) std::snprintf(error, error_size, "--data '%s': %s", dir, why);
    return why == nullptr;
}

bool files_find_data_dir(const char* exe, char* out, std::size_t size) {
    if (size == 0) return false;
    if (has_data("")) return join(out, size, ".", "");
    char exe_dir[4096];
    if (!files_program_folder(exe, exe_dir, sizeof exe_dir)) return false;
    if (has_data(exe_dir)) return join(out, size, exe_dir, "");
    const char* installed_below = files_installed_data();
    char installed[4096];
    if (installed_below != nullptr && join(installed, sizeof installed, exe_dir, installed_below) &&
        has_data(installed))
        return join(out, size, installed, "");
    return false;
}
