#include "kit/png/screenshot_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "kit/png/png_writer.h"
#include "os/atomic_write.h"
#include "os/file_system.h"

namespace {

constexpr const char* kFolder = "screenshots";

// The highest number of a "three-NNNN-..." name in the folder; 0 for none.
uint32_t highest_number() {
    uint32_t highest = 0;
    for (const std::string& name : fs_folder_names(kFolder)) {
        unsigned number = 0;
        int end = 0;
        if (std::sscanf(name.c_str(), "three-%u-%n", &number, &end) == 1 && end > 0 &&
            number > highest)
            highest = number;
    }
    return highest;
}

bool fail(char* path, std::size_t size, const char* what, int code) {
    std::snprintf(path, size, "%s: %s", what, std::strerror(code));
    return false;
}

}  // namespace

bool write_screenshot_file(const uint8_t* rgb, int32_t width, int32_t height, uint32_t frame,
                           char* path, std::size_t size) {
    const int made = fs_make_folder(kFolder);
    if (made != 0 && made != EEXIST) return fail(path, size, kFolder, made);
    if (!fs_is_folder(kFolder)) return fail(path, size, kFolder, ENOTDIR);
    // The picture is written whole to a temporary of the atomic writer (which a stop signal
    // removes), then takes the first free number: a name that is there is never replaced, and a
    // name is never there but whole.
    std::vector<uint8_t> png;
    if (!encode_png_rgb(rgb, width, height, &png))
        return fail(path, size, "cannot write the screenshot", EINVAL);
    char temporary_name[64];
    std::snprintf(temporary_name, sizeof temporary_name, "%s/.three-screenshot", kFolder);
    AtomicWrite out;
    if (!atomic_write_begin(&out, temporary_name, ""))
        return fail(path, size, "cannot write the screenshot", errno);
    if (std::fwrite(png.data(), 1, png.size(), out.file) != png.size()) {
        const int code = errno != 0 ? errno : EIO;
        atomic_write_abandon(&out);
        return fail(path, size, "cannot write the screenshot", code);
    }
    for (uint32_t number = highest_number() + 1;; ++number) {
        const int length =
            std::snprintf(path, size, "%s/three-%04u-frame-%u.png", kFolder, number, frame);
        if (length < 0 || static_cast<std::size_t>(length) >= size) {
            atomic_write_abandon(&out);
            return fail(path, size, kFolder, ENAMETOOLONG);
        }
        if (atomic_write_commit_new(&out, path)) return true;
        if (errno == EEXIST) continue;
        return fail(path, size, "cannot write the screenshot", errno);
    }
}
