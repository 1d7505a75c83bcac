#include "platform/posix/screenshot_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/posix/png_writer.h"

namespace {

constexpr const char* kFolder = "screenshots";

// The highest number of a "three-NNNN-..." name in the folder; 0 for none.
uint32_t highest_number() {
    DIR* dir = opendir(kFolder);
    if (dir == nullptr) return 0;
    uint32_t highest = 0;
    while (const dirent* entry = readdir(dir)) {
        unsigned number = 0;
        int end = 0;
        if (std::sscanf(entry->d_name, "three-%u-%n", &number, &end) == 1 && end > 0 &&
            number > highest)
            highest = number;
    }
    closedir(dir);
    return highest;
}

bool fail(char* path, std::size_t size, const char* what, int code) {
    std::snprintf(path, size, "%s: %s", what, std::strerror(code));
    return false;
}

}  // namespace

bool write_screenshot_file(const uint8_t* rgb, int32_t width, int32_t height, uint32_t frame,
                           char* path, std::size_t size) {
    struct stat st;
    if (mkdir(kFolder, 0777) != 0 && errno != EEXIST) return fail(path, size, kFolder, errno);
    if (stat(kFolder, &st) != 0 || !S_ISDIR(st.st_mode)) return fail(path, size, kFolder, ENOTDIR);
    // The name is taken first, by a file made only if none is there; the picture then replaces
    // that empty file whole.
    for (uint32_t number = highest_number() + 1;; ++number) {
        const int length =
            std::snprintf(path, size, "%s/three-%04u-frame-%u.png", kFolder, number, frame);
        if (length < 0 || static_cast<std::size_t>(length) >= size)
            return fail(path, size, kFolder, ENAMETOOLONG);
        const int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno == EEXIST) continue;
        if (fd < 0) return fail(path, size, kFolder, errno);
        close(fd);
        if (write_png_rgb(path, rgb, width, height)) return true;
        const int code = errno != 0 ? errno : EIO;
        unlink(path);
        return fail(path, size, "cannot write the screenshot", code);
    }
}
