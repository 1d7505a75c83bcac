#include "os/file_identity.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "os/shared/file_identity_system.h"

namespace {

// The links a name may go through before it is taken to go round, as the kernel counts them.
constexpr int kMostLinks = 40;

std::string folder_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

FileIdentity identity_of(const struct stat& st) {
    return FileIdentity{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

}  // namespace

bool file_name_separator(char c) {
    return c == '/';
}

bool file_follow_links(const char* path, char* out, std::size_t size) {
    std::string name = path;
    for (int links = 0; links <= kMostLinks; ++links) {
        struct stat st;
        if (lstat(name.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            if (name.size() >= size) return false;
            std::memcpy(out, name.c_str(), name.size() + 1);
            return true;
        }
        char target[4096];
        const ssize_t length = readlink(name.c_str(), target, sizeof target - 1);
        if (length <= 0) return false;
        target[length] = '\0';
        name = target[0] == '/' ? std::string(target) : folder_of(name) + target;
    }
    errno = ELOOP;
    return false;
}

FileType file_look(const char* path, FileIdentity* identity) {
    struct stat st;
    if (stat(path, &st) != 0) return FileType::missing;
    *identity = identity_of(st);
    if (S_ISREG(st.st_mode)) return FileType::regular;
    if (S_ISDIR(st.st_mode)) return FileType::folder;
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) || S_ISFIFO(st.st_mode)) return FileType::stream;
    return FileType::other;
}

bool file_writable(const char* path) {
    // By the effective user, as the open that writes it will be judged.
    return faccessat(AT_FDCWD, path, W_OK, AT_EACCESS) == 0;
}

bool folder_real_path(const char* path, char* out, std::size_t size) {
    char real[PATH_MAX];
    if (realpath(path, real) == nullptr || std::strlen(real) >= size) return false;
    std::strcpy(out, real);
    return true;
}

bool file_name_taken(const char* path) {
    struct stat st;
    return lstat(path, &st) == 0;
}

bool file_make_probe(const char* path) {
    const int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    close(fd);
    return true;
}

uint64_t file_process_number() {
    return static_cast<uint64_t>(getpid());
}

bool folder_each_entry(const char* path, void (*each)(const char* name, void* context),
                       void* context) {
    DIR* d = opendir(path);
    if (d == nullptr) return false;
    while (const dirent* entry = readdir(d)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
        each(entry->d_name, context);
    }
    closedir(d);
    return true;
}

bool standard_output_file(FileIdentity* identity) {
    struct stat st;
    if (fstat(STDOUT_FILENO, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    *identity = identity_of(st);
    return true;
}
