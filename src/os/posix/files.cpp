// Files service for POSIX hosts: DOS-style relative names mapped onto the current directory (or,
// for the DATA the show reads, onto the folder files_set_data_dir named).
#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "os/data_folder.h"
#include "platform/files.h"

// Finds the single entry of `dir` equal to `component` ignoring case. Returns false when there is
// none or more than one (an ambiguous name is not guessed).
static bool find_case_insensitive(const char* dir, const char* component, char* found,
                                  std::size_t size) {
    DIR* d = opendir(dir[0] != '\0' ? dir : ".");
    if (d == nullptr) return false;
    int matches = 0;
    while (const dirent* entry = readdir(d)) {
        if (strcasecmp(entry->d_name, component) == 0) {
            if (++matches == 1) {
                if (std::strlen(entry->d_name) >= size) {
                    matches = 2;  // cannot hold it: treat as not found
                    break;
                }
                std::strcpy(found, entry->d_name);
            }
        }
    }
    closedir(d);
    return matches == 1;
}

static bool exists(const char* path) {
    struct stat st;
    return stat(path, &st) == 0;
}

// Appends "/name" (or "name" at the start) to the path of `used` bytes in out.
static bool append_component(char* out, std::size_t size, std::size_t* used, const char* name) {
    const std::size_t length = std::strlen(name);
    const std::size_t separator = *used > 0 ? 1 : 0;
    if (*used + separator + length >= size) return false;
    if (separator != 0) out[(*used)++] = '/';
    std::memcpy(out + *used, name, length + 1);
    *used += length;
    return true;
}

// Maps a DOS-style name below `base` ("" for the current directory).
static bool map_name(const char* base, const char* dos_name, char* out, std::size_t size) {
    if (dos_name == nullptr || size == 0) return false;
    // Absolute paths and drive letters would leave the directory tree.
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
        if (exists(out)) continue;
        out[start] = '\0';
        char found[256];
        const char* name =
            find_case_insensitive(out, component, found, sizeof found) ? found : component;
        used = start;
        if (!append_component(out, size, &used, name)) return false;
    }
    return used > base_used;
}

bool files_truncate(std::FILE* file, int64_t length) {
    return length >= 0 && ftruncate(fileno(file), static_cast<off_t>(length)) == 0;
}

bool files_map_name(const char* dos_name, char* out, std::size_t size) {
    return map_name("", dos_name, out, size);
}

// The show's files are regular files: a directory of the same name is not one of them (and
// would read as an empty file), and opening a pipe or a device could stall the show for good.
static bool regular_or_absent(const char* path) {
    struct stat st;
    return stat(path, &st) != 0 || S_ISREG(st.st_mode);
}

// Where DATA is read from; "" for the current directory.
static char data_dir[4096] = "";

void files_set_data_dir(const char* dir) {
    data_dir[0] = '\0';
    if (dir != nullptr && std::strlen(dir) < sizeof data_dir) std::strcpy(data_dir, dir);
}

// Whether `dos_name` names something under DATA (its first component, in any case).
static bool under_data(const char* dos_name) {
    return strncasecmp(dos_name, "DATA", 4) == 0 && (dos_name[4] == '\\' || dos_name[4] == '/');
}

std::FILE* files_open(const char* dos_name, const char* mode) {
    char path[4096];
    const bool reading = mode[0] == 'r' && std::strchr(mode, '+') == nullptr;
    const char* base = reading && under_data(dos_name) ? data_dir : "";
    if (!map_name(base, dos_name, path, sizeof path)) return nullptr;
    if (!regular_or_absent(path)) return nullptr;
    return std::fopen(path, mode);
}

bool files_data_folder(const char* dir, char* out, std::size_t size) {
    struct stat st;
    return map_name(dir, "DATA", out, size) && stat(out, &st) == 0 && S_ISDIR(st.st_mode);
}

static bool has_data(const char* dir) {
    char path[4096];
    return files_data_folder(dir, path, sizeof path);
}

bool data_folder_usable(const char* dir, char* error, std::size_t error_size) {
    struct stat st;
    const char* why = nullptr;
    if (stat(dir, &st) != 0)
        why = "no such folder";
    else if (!S_ISDIR(st.st_mode))
        why = "not a folder";
    else if (!has_data(dir))
        why = "holds no DATA folder";
    if (why != nullptr) std::snprintf(error, error_size, "--data '%s': %s", dir, why);
    return why == nullptr;
}

// Writes `dir` + `rest` into out; false when it does not fit.
static bool join(char* out, std::size_t size, const char* dir, const char* rest) {
    return std::snprintf(out, size, "%s%s", dir, rest) < static_cast<int>(size);
}

bool files_find_data_dir(const char* exe, char* out, std::size_t size) {
    if (size == 0) return false;
    if (has_data("")) return join(out, size, ".", "");
    char exe_path[4096];
    if (exe == nullptr) {
        const ssize_t length = readlink("/proc/self/exe", exe_path, sizeof exe_path - 1);
        if (length <= 0) return false;
        exe_path[length] = '\0';
    } else if (!join(exe_path, sizeof exe_path, exe, "")) {
        return false;
    }
    char* slash = std::strrchr(exe_path, '/');
    if (slash == nullptr) return false;
    *slash = '\0';
    const char* exe_dir = slash == exe_path ? "/" : exe_path;
    if (has_data(exe_dir)) return join(out, size, exe_dir, "");
    char installed[4096];
    if (join(installed, sizeof installed, exe_dir, "/../share/three") && has_data(installed))
        return join(out, size, installed, "");
    return false;
}
