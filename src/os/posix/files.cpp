// The files service's calls on POSIX: stat for what a path is, a folder's entries for a name in
// another case (the file systems tell case apart), /proc/self/exe for the program's folder, and
// DATA of an installed copy under share/three.
#include "os/shared/files_system.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "platform/files.h"

namespace {

// Finds the single entry of `dir` equal to `component` ignoring case. Returns false when there is
// none or more than one (an ambiguous name is not guessed).
bool find_case_insensitive(const char* dir, const char* component, char* found, std::size_t size) {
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

}  // namespace

FileType files_path_type(const char* path) {
    struct stat st;
    if (stat(path, &st) != 0) return FileType::missing;
    if (S_ISREG(st.st_mode)) return FileType::regular;
    if (S_ISDIR(st.st_mode)) return FileType::folder;
    return FileType::other;
}

std::FILE* files_path_open(const char* path, const char* mode) {
    return std::fopen(path, mode);
}

bool files_path_other_case(char* path, std::size_t folder_end, const char* component, char* found,
                           std::size_t size) {
    if (files_path_type(path) != FileType::missing) return false;
    const char kept = path[folder_end];
    path[folder_end] = '\0';
    const bool other = find_case_insensitive(path, component, found, size);
    path[folder_end] = kept;
    return other;
}

bool files_program_folder(const char* exe, char* out, std::size_t size) {
    char exe_path[4096];
    if (exe == nullptr) {
        const ssize_t length = readlink("/proc/self/exe", exe_path, sizeof exe_path - 1);
        if (length <= 0) return false;
        exe_path[length] = '\0';
    } else if (std::snprintf(exe_path, sizeof exe_path, "%s", exe) >=
               static_cast<int>(sizeof exe_path)) {
        return false;
    }
    char* slash = std::strrchr(exe_path, '/');
    if (slash == nullptr) return false;
    *slash = '\0';
    const char* folder = slash == exe_path ? "/" : exe_path;
    return std::snprintf(out, size, "%s", folder) < static_cast<int>(size);
}

const char* files_installed_data() {
    return "/../share/three";
}

bool files_truncate(std::FILE* file, int64_t length) {
    return length >= 0 && ftruncate(fileno(file), static_cast<off_t>(length)) == 0;
}
