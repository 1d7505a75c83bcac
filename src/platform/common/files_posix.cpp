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

bool files_map_name(const char* dos_name, char* out, std::size_t size) {
    if (dos_name == nullptr || size == 0) return false;
    // Absolute paths and drive letters would leave the current directory tree.
    if (dos_name[0] == '\\' || dos_name[0] == '/' || std::strchr(dos_name, ':') != nullptr)
        return false;
    std::size_t used = 0;
    out[0] = '\0';
    const char* p = dos_name;
    while (*p != '\0') {
        const char* end = p;
        while (*end != '\0' && *end != '\\' && *end != '/') ++end;
        const std::size_t length = static_cast<std::size_t>(end - p);
        char component[256];
        if (length == 0 || length >= sizeof component) return false;
        std::memcpy(component, p, length);
        component[length] = '\0';
        if (std::strcmp(component, "..") == 0) return false;
        if (std::strcmp(component, ".") != 0) {
            // Try the exact name first; otherwise the one entry that matches ignoring case.
            const std::size_t base = used;
            const std::size_t need = base + (base > 0 ? 1 : 0) + length;
            if (need >= size) return false;
            if (base > 0) out[used++] = '/';
            std::memcpy(out + used, component, length + 1);
            if (!exists(out)) {
                char found[256];
                out[base] = '\0';
                if (find_case_insensitive(out, component, found, sizeof found)) {
                    const std::size_t found_length = std::strlen(found);
                    if (base + (base > 0 ? 1 : 0) + found_length >= size) return false;
                    used = base;
                    if (base > 0) out[used++] = '/';
                    std::memcpy(out + used, found, found_length + 1);
                    used += found_length;
                    p = end;
                    if (*p != '\0') ++p;
                    continue;
                }
                // Not there under any case: keep the name as given (a file about to be created).
                used = base;
                if (base > 0) out[used++] = '/';
                std::memcpy(out + used, component, length + 1);
            }
            used += length;
        }
        p = end;
        if (*p != '\0') ++p;
    }
    if (used == 0) return false;
    return true;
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
