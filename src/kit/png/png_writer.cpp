// PNG files of frames (captures and screenshots): 8-bit RGB, deflated by zlib, written through
// the atomic writer.
#include "kit/png/png_writer.h"

#include <zlib.h>

#include <cstdio>
#include <vector>

#include "os/atomic_write.h"

namespace {

void put_be32(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v >> 24));
    out.push_back(static_cast<uint8_t>(v >> 16));
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}

void put_chunk(std::vector<uint8_t>& out, const char type[4], const uint8_t* data, size_t size) {
    put_be32(out, static_cast<uint32_t>(size));
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data, data + size);
    const uLong crc = crc32(0L, out.data() + start, static_cast<uInt>(size + 4));
    put_be32(out, static_cast<uint32_t>(crc));
}

}  // namespace

bool encode_png_rgb(const uint8_t* rgb, int32_t width, int32_t height, std::vector<uint8_t>* file) {
    if (width <= 0 || height <= 0) return false;
    // Filter type 0 (none) before every row.
    const size_t row = static_cast<size_t>(width) * 3;
    std::vector<uint8_t> raw;
    raw.reserve((row + 1) * static_cast<size_t>(height));
    for (size_t y = 0; y < static_cast<size_t>(height); ++y) {
        raw.push_back(0);
        raw.insert(raw.end(), rgb + row * y, rgb + row * (y + 1));
    }
    uLongf packed_size = compressBound(static_cast<uLong>(raw.size()));
    std::vector<uint8_t> packed(packed_size);
    if (compress2(packed.data(), &packed_size, raw.data(), static_cast<uLong>(raw.size()), 6) !=
        Z_OK)
        return false;

    *file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    put_be32(header, static_cast<uint32_t>(width));
    put_be32(header, static_cast<uint32_t>(height));
    header.insert(header.end(), {8, 2, 0, 0, 0});  // 8-bit RGB, deflate, no interlace
    put_chunk(*file, "IHDR", header.data(), header.size());
    put_chunk(*file, "IDAT", packed.data(), packed_size);
    put_chunk(*file, "IEND", nullptr, 0);
    return true;
}

bool write_png_rgb(const char* path, const uint8_t* rgb, int32_t width, int32_t height, bool sync) {
    std::vector<uint8_t> file;
    if (!encode_png_rgb(rgb, width, height, &file)) return false;
    AtomicWrite out;
    if (!atomic_write_begin(&out, path, "")) return false;
    if (std::fwrite(file.data(), 1, file.size(), out.file) != file.size()) {
        atomic_write_abandon(&out);
        return false;
    }
    return sync ? atomic_write_commit(&out) : atomic_write_commit_unsynced(&out);
}
