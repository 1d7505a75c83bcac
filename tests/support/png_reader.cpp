#include "support/png_reader.h"

#include <zlib.h>

#include <cstdlib>
#include <cstring>

namespace {

uint32_t big32(const uint8_t* p) {
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

bool refuse(std::string* why, const std::string& reason) {
    *why = reason;
    return false;
}

// The Paeth predictor of the PNG format: whichever of left, up and up-left is nearest to
// left + up - up-left, preferring them in that order.
uint8_t paeth(int32_t a, int32_t b, int32_t c) {
    const int32_t p = a + b - c;
    const int32_t pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) return static_cast<uint8_t>(a);
    if (pb <= pc) return static_cast<uint8_t>(b);
    return static_cast<uint8_t>(c);
}

// Undoes the row filters of `filtered` (a filter byte, then the row) into image->rgb.
bool unfilter(const std::vector<uint8_t>& filtered, PngImage* image, std::string* why) {
    constexpr std::size_t kBytesPerPixel = 3;
    const std::size_t row_bytes = static_cast<std::size_t>(image->width) * kBytesPerPixel;
    image->rgb.assign(row_bytes * static_cast<std::size_t>(image->height), 0);
    for (int32_t y = 0; y < image->height; ++y) {
        const uint8_t filter = filtered[y * (row_bytes + 1)];
        const uint8_t* in = &filtered[y * (row_bytes + 1) + 1];
        uint8_t* out = &image->rgb[y * row_bytes];
        const uint8_t* up = y > 0 ? out - row_bytes : nullptr;
        for (std::size_t i = 0; i < row_bytes; ++i) {
            const int32_t a = i >= kBytesPerPixel ? out[i - kBytesPerPixel] : 0;
            const int32_t b = up != nullptr ? up[i] : 0;
            const int32_t c = up != nullptr && i >= kBytesPerPixel ? up[i - kBytesPerPixel] : 0;
            int32_t predicted = 0;
            switch (filter) {
                case 0:
                    predicted = 0;
                    break;
                case 1:
                    predicted = a;
                    break;
                case 2:
                    predicted = b;
                    break;
                case 3:
                    predicted = (a + b) / 2;
                    break;
                case 4:
                    predicted = paeth(a, b, c);
                    break;
                default:
                    return refuse(why, "row " + std::to_string(y) + " has filter type " +
                                           std::to_string(filter));
            }
            out[i] = static_cast<uint8_t>(in[i] + predicted);
        }
    }
    return true;
}

}  // namespace

bool read_png_rgb(const std::vector<uint8_t>& file, PngImage* image, std::string* why) {
    static const uint8_t kSignature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
    if (file.size() < 8 || std::memcmp(file.data(), kSignature, 8) != 0)
        return refuse(why, "no PNG signature");
    std::size_t at = 8;
    bool have_header = false, idat_done = false, ended = false;
    std::vector<uint8_t> packed;
    *image = PngImage{0, 0, {}};
    while (!ended) {
        if (file.size() - at < 12) return refuse(why, "the file ends inside a chunk");
        const uint32_t length = big32(&file[at]);
        const std::string type(reinterpret_cast<const char*>(&file[at + 4]), 4);
        if (length > 0x7FFFFFFFu || file.size() - at - 12 < length)
            return refuse(why, "chunk " + type + " runs past the end of the file");
        const uint8_t* data = &file[at + 8];
        const uLong crc = crc32(crc32(0, nullptr, 0), &file[at + 4], length + 4);
        if (crc != big32(data + length)) return refuse(why, "chunk " + type + " has a bad CRC");
        at += 12 + length;

        if (!have_header && type != "IHDR") return refuse(why, "the first chunk is not IHDR");
        if (type == "IHDR") {
            if (have_header) return refuse(why, "a second IHDR");
            if (length != 13) return refuse(why, "IHDR is not 13 bytes long");
            image->width = static_cast<int32_t>(big32(data));
            image->height = static_cast<int32_t>(big32(data + 4));
            if (image->width <= 0 || image->height <= 0 || image->width > 1 << 16 ||
                image->height > 1 << 16)
                return refuse(why, "a picture size out of range");
            if (data[8] != 8 || data[9] != 2)
                return refuse(why, "not 8-bit RGB (depth " + std::to_string(data[8]) +
                                       ", colour type " + std::to_string(data[9]) + ")");
            if (data[10] != 0 || data[11] != 0 || data[12] != 0)
                return refuse(why, "an unknown compression, filter method or interlace");
            have_header = true;
        } else if (type == "IDAT") {
            if (idat_done) return refuse(why, "IDAT chunks are not in one run");
            packed.insert(packed.end(), data, data + length);
        } else if (type == "IEND") {
            if (length != 0) return refuse(why, "IEND has data");
            ended = true;
        } else if (type[0] >= 'A' && type[0] <= 'Z') {
            return refuse(why, "an unknown critical chunk " + type);
        }
        if (!packed.empty() && type != "IDAT") idat_done = true;
    }
    if (at != file.size()) return refuse(why, "bytes after IEND");
    if (packed.empty()) return refuse(why, "no IDAT chunk");

    const std::size_t row_bytes = static_cast<std::size_t>(image->width) * 3 + 1;
    std::vector<uint8_t> filtered(row_bytes * static_cast<std::size_t>(image->height));
    uLongf size = static_cast<uLongf>(filtered.size());
    const int status =
        uncompress(filtered.data(), &size, packed.data(), static_cast<uLong>(packed.size()));
    if (status != Z_OK || size != filtered.size())
        return refuse(why, "the image data does not inflate to the picture's size (zlib status " +
                               std::to_string(status) + ")");
    return unfilter(filtered, image, why);
}
