// Files service for POSIX hosts: DOS-style relative names mapped onto the current directory.
#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <cstring>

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

bool files_map_name(const char* dos_name, char* out, std::size_t size) {
    if (dos_name == nullptr || size == 0) return false;
    // Absolute paths and drive letters would leave the current directory tree.
    if (dos_name[0] == '\\' || dos_name[0] == '/' || std::strchr(dos_name, ':') != nullptr)
        return false;
    std::size_t used = 0;
    out[0] = '\0';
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
        const std::size_t base = used;
        if (!append_component(out, size, &used, component)) return false;
        if (exists(out)) continue;
        out[base] = '\0';
        char found[256];
        const char* name =
            find_case_insensitive(out, component, found, sizeof found) ? found : component;
        used = base;
        if (!append_component(out, size, &used, name)) return false;
    }
    return used > 0;
}

// The show's files are regular files: a directory of the same name is not one of them (and
// would read as an empty file), and opening a pipe or a device could stall the show for good.
static bool regular_or_absent(const char* path) {
    struct stat st;
    return stat(path, &st) != 0 || S_ISREG(st.st_mode);
}

std::FILE* files_open(const char* dos_name, const char* mode) {
    char path[4096];
    if (!files_map_name(dos_name, path, sizeof path)) return nullptr;
    if (!regular_or_absent(path)) return nullptr;
    return std::fopen(path, mode);
}
