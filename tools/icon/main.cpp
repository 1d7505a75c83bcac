// three-icon: writes one square PNG icon from a BMP picture.
//   three-icon [--crop X,Y,W,H] PICTURE.BMP SIZE OUT.PNG
// Exit status 0 when written, 1 when the picture cannot be read or the icon written, 2 for a bad
// command line.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "icon.h"

namespace {

int usage() {
    std::fprintf(stderr, "usage: three-icon [--crop X,Y,W,H] PICTURE.BMP SIZE OUT.PNG\n");
    return 2;
}

bool read_file(const char* path, std::vector<uint8_t>* out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// Writes the bytes under a temporary name beside path and renames it into place, so a failed
// build never leaves a partial icon that looks up to date. Returns 0 or the failure's errno.
int write_file(const char* path, const std::vector<uint8_t>& bytes) {
    const std::string part = std::string(path) + ".part";
    std::FILE* f = std::fopen(part.c_str(), "wb");
    if (f == nullptr) return errno;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    int code = written ? 0 : (errno != 0 ? errno : EIO);
    if (std::fclose(f) != 0 && code == 0) code = errno;
    if (code == 0 && std::rename(part.c_str(), path) != 0) code = errno;
    if (code != 0) std::remove(part.c_str());
    return code;
}

}  // namespace

int main(int argc, char** argv) {
    int at = 1;
    Box box{};
    bool cropped = false;
    if (argc > at && std::strcmp(argv[at], "--crop") == 0) {
        if (argc <= at + 1) return usage();
        char tail = 0;
        if (std::sscanf(argv[at + 1], "%d,%d,%d,%d%c", &box.x, &box.y, &box.width, &box.height,
                        &tail) != 4)
            return usage();
        cropped = true;
        at += 2;
    }
    if (argc - at != 3) return usage();
    const char* source = argv[at];
    char* end = nullptr;
    const long size = std::strtol(argv[at + 1], &end, 10);
    if (*end != '\0' || size < 1 || size > 1024) return usage();
    const char* target = argv[at + 2];

    std::vector<uint8_t> file;
    if (!read_file(source, &file)) {
        std::fprintf(stderr, "three-icon: cannot read %s: %s\n", source, std::strerror(errno));
        return 1;
    }
    Picture picture;
    std::string error;
    if (!decode_bmp(file, &picture, &error)) {
        std::fprintf(stderr, "three-icon: %s: %s\n", source, error.c_str());
        return 1;
    }
    if (!cropped) box = {0, 0, picture.width, picture.height};
    if (box.x < 0 || box.y < 0 || box.width < 1 || box.height < 1 ||
        box.width > picture.width - box.x || box.height > picture.height - box.y) {
        std::fprintf(stderr, "three-icon: the crop box lies outside the %dx%d picture\n",
                     picture.width, picture.height);
        return 2;
    }
    const std::vector<uint8_t> png =
        encode_png(fit_square(picture, box, static_cast<int32_t>(size)));
    const int code = png.empty() ? ENOMEM : write_file(target, png);
    if (code != 0) {
        std::fprintf(stderr, "three-icon: cannot write %s: %s\n", target, std::strerror(code));
        return 1;
    }
    return 0;
}
