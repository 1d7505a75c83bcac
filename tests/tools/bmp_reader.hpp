// Reads a BMP file the way the show's loader does: sizes and depth from the fixed header offsets,
// the palette from byte 54, 8-bit pixel data from byte 1078 and 24-bit data from byte 54, rows back
// to back with no padding skipped, the first file row being the bottom of the picture.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "image.hpp"

namespace datagen_test {

inline uint32_t le16(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8;
}
inline uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
    return le16(b, at) | le16(b, at + 2) << 16;
}

struct LoadedPicture {
    int width = 0;
    int height = 0;
    int bits = 0;
    std::vector<datagen::Rgb> pixels;  // top row first
};

// Nullopt when the file is too short for what its header promises or has another depth.
inline std::optional<LoadedPicture> load_like_the_show(const std::vector<uint8_t>& file) {
    if (file.size() < 54) return std::nullopt;
    LoadedPicture p;
    p.width = int32_t(le32(file, 18));
    p.height = int32_t(le32(file, 22));
    p.bits = int(le16(file, 28));
    if (p.width <= 0 || p.height <= 0) return std::nullopt;
    const size_t count = size_t(p.width) * size_t(p.height);
    p.pixels.resize(count);
    if (p.bits == 8) {
        if (file.size() < 1078 + count) return std::nullopt;
        for (size_t i = 0; i < count; ++i) {
            const size_t entry = 54 + size_t(file[1078 + i]) * 4;
            const size_t row = size_t(p.height) - 1 - i / size_t(p.width);
            p.pixels[row * size_t(p.width) + i % size_t(p.width)] = {file[entry + 2],
                                                                     file[entry + 1], file[entry]};
        }
    } else if (p.bits == 24) {
        if (file.size() < 54 + count * 3) return std::nullopt;
        for (size_t i = 0; i < count; ++i) {
            const size_t at = 54 + i * 3;
            const size_t row = size_t(p.height) - 1 - i / size_t(p.width);
            p.pixels[row * size_t(p.width) + i % size_t(p.width)] = {file[at + 2], file[at + 1],
                                                                     file[at]};
        }
    } else {
        return std::nullopt;
    }
    return p;
}

}  // namespace datagen_test
