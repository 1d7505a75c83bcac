// three-icon: writes one square PNG icon from a BMP picture, or packs PNG icons into one Windows
// icon file (.ico, its images kept as PNG, as Windows reads them since Vista).
//   three-icon [--crop X,Y,W,H] PICTURE.BMP SIZE OUT.PNG
//   three-icon --ico OUT.ICO ICON.PNG...
// Exit status 0 when written, 1 when the picture cannot be read or the icon written, 2 for a bad
// command line.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "icon.h"

namespace {

int usage() {
    std::fprintf(stderr,
                 "usage: three-icon [--crop X,Y,W,H] PICTURE.BMP SIZE OUT.PNG\n"
                 "       three-icon --ico OUT.ICO ICON.PNG...\n");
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
    // The library's rename replaces the old icon on every system (C's does not on Windows).
    std::error_code renamed;
    if (code == 0) std::filesystem::rename(part, path, renamed);
    if (code == 0 && renamed) code = renamed.value();
    if (code != 0) std::remove(part.c_str());
    return code;
}

void put16(std::vector<uint8_t>* out, uint32_t value) {
    out->push_back(static_cast<uint8_t>(value));
    out->push_back(static_cast<uint8_t>(value >> 8));
}

void put32(std::vector<uint8_t>* out, uint32_t value) {
    put16(out, value & 0xffff);
    put16(out, value >> 16);
}

// An icon file of the PNG files given: its directory, then each PNG whole. A PNG's size is read
// from its header (width at byte 16, big endian); 256 is written as 0, as the format says.
int pack_ico(const char* target, int count, char** pngs) {
    std::vector<std::vector<uint8_t>> images(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        std::vector<uint8_t>& png = images[static_cast<std::size_t>(i)];
        if (!read_file(pngs[i], &png) || png.size() < 24 ||
            std::memcmp(png.data(), "\x89PNG\r\n\x1a\n", 8) != 0) {
            std::fprintf(stderr, "three-icon: %s is no PNG file\n", pngs[i]);
            return 1;
        }
    }
    std::vector<uint8_t> ico;
    put16(&ico, 0);
    put16(&ico, 1);  // an icon
    put16(&ico, static_cast<uint32_t>(count));
    uint32_t offset = 6 + 16 * static_cast<uint32_t>(count);
    for (const std::vector<uint8_t>& png : images) {
        const uint32_t width =
            static_cast<uint32_t>(png[16] << 24 | png[17] << 16 | png[18] << 8 | png[19]);
        const uint32_t height =
            static_cast<uint32_t>(png[20] << 24 | png[21] << 16 | png[22] << 8 | png[23]);
        ico.push_back(static_cast<uint8_t>(width >= 256 ? 0 : width));
        ico.push_back(static_cast<uint8_t>(height >= 256 ? 0 : height));
        ico.push_back(0);  // no palette
        ico.push_back(0);
        put16(&ico, 1);   // planes
        put16(&ico, 32);  // bits a pixel
        put32(&ico, static_cast<uint32_t>(png.size()));
        put32(&ico, offset);
        offset += static_cast<uint32_t>(png.size());
    }
    for (const std::vector<uint8_t>& png : images) ico.insert(ico.end(), png.begin(), png.end());
    const int code = write_file(target, ico);
    if (code != 0) {
        std::fprintf(stderr, "three-icon: cannot write %s: %s\n", target, std::strerror(code));
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--ico") == 0)
        return argc < 4 ? usage() : pack_ico(argv[2], argc - 3, argv + 3);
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
