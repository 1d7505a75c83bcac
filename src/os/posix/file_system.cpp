#include "os/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace {

int result(bool ok) {
    return ok ? 0 : errno;
}

}  // namespace

int fs_make_folder(const char* path) {
    return result(mkdir(path, 0777) == 0);
}

int fs_make_temporary_folder(char* pattern) {
    return result(mkdtemp(pattern) != nullptr);
}

int fs_remove_file(const char* path) {
    return result(unlink(path) == 0);
}

int fs_remove_folder(const char* path) {
    return result(rmdir(path) == 0);
}

int fs_rename_replacing(const char* from, const char* to) {
    return result(std::rename(from, to) == 0);
}

int fs_link(const char* existing, const char* name) {
    return result(link(existing, name) == 0);
}

int fs_copy_to_new(const char* from, char* pattern) {
    const int to = mkstemp(pattern);
    if (to < 0) {
        pattern[0] = '\0';
        return errno;
    }
    const int in = open(from, O_RDONLY | O_CLOEXEC);
    int code = in < 0 ? errno : 0;
    char buffer[65536];
    while (code == 0) {
        const ssize_t got = read(in, buffer, sizeof buffer);
        if (got == 0) break;
        if (got < 0 || write(to, buffer, static_cast<std::size_t>(got)) != got)
            code = errno != 0 ? errno : EIO;
    }
    if (code == 0 && fsync(to) != 0 && errno != EINVAL) code = errno;
    if (in >= 0) close(in);
    if (close(to) != 0 && code == 0) code = errno;
    return code;
}

bool fs_exists(const char* path) {
    struct stat st;
    return stat(path, &st) == 0;
}

bool fs_is_folder(const char* path) {
    struct stat st;
    return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

bool fs_same_file(const char* a, const char* b) {
    struct stat sa, sb;
    return stat(a, &sa) == 0 && stat(b, &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

std::string fs_absolute(const char* path) {
    if (path[0] == '/') return path;
    char here[4096];
    if (getcwd(here, sizeof here) == nullptr) return path;
    return std::string(here) + "/" + path;
}

std::vector<std::string> fs_folder_names(const char* path) {
    std::vector<std::string> names;
    DIR* dir = opendir(path);
    if (dir == nullptr) return names;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
    return names;
}
