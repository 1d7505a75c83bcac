#include "os/state_dir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr std::size_t path_capacity = 4096;

// Formats a one-line reason into error; returns false for the caller to pass on.
bool fail(char* error, std::size_t error_size, const char* what, const char* path, int code) {
    if (error_size == 0) return false;
    std::snprintf(error, error_size, "%s %s: %s", what, path, std::strerror(code));
    return false;
}

// The state home as the XDG rules give it, into out; false with a reason when there is none.
bool state_home(char* out, char* error, std::size_t error_size) {
    const char* xdg = std::getenv("XDG_STATE_HOME");
    int written = 0;
    if (xdg != nullptr && xdg[0] == '/') {
        written = std::snprintf(out, path_capacity, "%s/three", xdg);
    } else {
        const char* home = std::getenv("HOME");
        if (home == nullptr || home[0] != '/') {
            if (error_size > 0)
                std::snprintf(error, error_size,
                              "no state folder: HOME is not set to an absolute path");
            return false;
        }
        written = std::snprintf(out, path_capacity, "%s/.local/state/three", home);
    }
    if (written < 0 || static_cast<std::size_t>(written) >= path_capacity)
        return fail(error, error_size, "cannot use", "the state folder", ENAMETOOLONG);
    return true;
}

// Makes the folder at path exist, with mode 0700 when it is made here; false with a reason.
bool make_folder(const char* path, char* error, std::size_t error_size) {
    if (mkdir(path, 0700) == 0) {
        // The umask may have taken bits away; the rules ask for exactly 0700.
        if (chmod(path, 0700) != 0) return fail(error, error_size, "cannot set up", path, errno);
        return true;
    }
    const int code = errno;
    struct stat info {};
    if (code == EEXIST && stat(path, &info) == 0) {
        if (S_ISDIR(info.st_mode)) return true;
        return fail(error, error_size, "cannot create", path, ENOTDIR);
    }
    return fail(error, error_size, "cannot create", path, code);
}

}  // namespace

bool use_state_folder(char* error, std::size_t error_size) {
    if (error_size > 0) error[0] = '\0';
    char path[path_capacity];
    if (!state_home(path, error, error_size)) return false;

    // Each leading folder in turn, so that every missing one is made with mode 0700.
    for (char* cut = path + 1; *cut != '\0'; ++cut) {
        if (*cut != '/' || cut[-1] == '/') continue;
        *cut = '\0';
        const bool made = make_folder(path, error, error_size);
        *cut = '/';
        if (!made) return false;
    }
    if (!make_folder(path, error, error_size)) return false;
    if (chdir(path) != 0) return fail(error, error_size, "cannot enter", path, errno);
    return true;
}
