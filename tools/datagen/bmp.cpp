#include "bmp.hpp"

#include <cmath>

namespace datagen {

namespace {

constexpr uint32_t kFileHeaderBytes = 14;
constexpr uint32_t kInfoHeaderBytes = 40;
constexpr int32_t kPixelsPerMetre = 2835;  // 72 dots per inch

void put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v & 255u));
    out.push_back(uint8_t((v >> 8) & 255u));
}

void put32(std::vector<uint8_t>& out, uint32_t v) {
    put16(out, v & 0xFFFFu);
    put16(out, v >> 16);
}

// Rows are padded to whole 4-byte words, as the format requires.
uint32_t row_bytes(int width, int bits) {
    return ((uint32_t(width) * uint32_t(bits) + 31u) / 32u) * 4u;
}

std::vector<uint8_t> headers(int width, int height, int bits, uint32_t palette_entries) {
    const uint32_t offset = kFileHeaderBytes + kInfoHeaderBytes + palette_entries * 4u;
    const uint32_t image_bytes = row_bytes(width, bits) * uint32_t(height);
    std::vector<uint8_t> out;
    out.reserve(offset + image_bytes);
    out.push_back('B');
    out.push_back('M');
    put32(out, offset + image_bytes);
    put32(out, 0);  // two reserved words
    put32(out, offset);
    put32(out, kInfoHeaderBytes);
    put32(out, uint32_t(width));
    put32(out, uint32_t(height));  // positive: bottom row first
    put16(out, 1);                 // planes
    put16(out, uint32_t(bits));
    put32(out, 0);  // no compression
    put32(out, image_bytes);
    put32(out, uint32_t(kPixelsPerMetre));
    put32(out, uint32_t(kPixelsPerMetre));
    put32(out, palette_entries);  // colours used
    put32(out, 0);                // all colours important
    return out;
}

}  // namespace

Rgb to_rgb(Col c) {
    auto channel = [](double v) {
        if (!(v > 0.0)) return uint8_t(0);
        if (v >= 255.0) return uint8_t(255);
        return uint8_t(std::floor(v + 0.5));
    };
    return {channel(c.r), channel(c.g), channel(c.b)};
}

void Canvas::blend(int x, int y, Col c, double amount) {
    if (!inside(x, y)) return;
    Rgb& p = at(x, y);
    p = to_rgb(mix(col(p), c, amount));
}

void Canvas::fill_rect(int x, int y, int w, int h, Rgb c) {
    for (int j = y; j < y + h; ++j)
        for (int i = x; i < x + w; ++i) set(i, j, c);
}

std::vector<uint8_t> encode_bmp24(const Canvas& picture) {
    std::vector<uint8_t> out = headers(picture.width, picture.height, 24, 0);
    const uint32_t pad = row_bytes(picture.width, 24) - uint32_t(picture.width) * 3u;
    for (int y = picture.height - 1; y >= 0; --y) {
        for (int x = 0; x < picture.width; ++x) {
            const Rgb& p = picture.at(x, y);
            out.push_back(p.b);
            out.push_back(p.g);
            out.push_back(p.r);
        }
        out.insert(out.end(), pad, uint8_t(0));
    }
    return out;
}

std::vector<uint8_t> encode_bmp8(const IndexedImage& picture) {
    std::vector<uint8_t> out = headers(picture.width, picture.height, 8, 256);
    for (const Rgb& c : picture.palette) {
        out.push_back(c.b);
        out.push_back(c.g);
        out.push_back(c.r);
        out.push_back(0);
    }
    const uint32_t pad = row_bytes(picture.width, 8) - uint32_t(picture.width);
    for (int y = picture.height - 1; y >= 0; --y) {
        const uint8_t* row = picture.indices.data() + size_t(y) * size_t(picture.width);
        out.insert(out.end(), row, row + picture.width);
        out.insert(out.end(), pad, uint8_t(0));
    }
    return out;
}

}  // namespace datagen
