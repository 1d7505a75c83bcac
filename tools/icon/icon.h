// Icons from the show's logo: reads a BMP picture, fits a part of it into a square and writes
// the square as a PNG with transparent margins.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// A picture as 8-bit red, green, blue and alpha per pixel, rows top to bottom.
struct Picture {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> rgba;
};

// A rectangle of a picture, in pixels.
struct Box {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
};

// Decodes an uncompressed 8-bit palette or 24-bit BMP file (rows stored either way up) into an
// opaque picture. False with a one-line reason for any other or a damaged file.
bool decode_bmp(const std::vector<uint8_t>& file, Picture* out, std::string* error);

// The box of the picture scaled to fill a size x size square along its longer side, centred,
// with fully transparent margins. Every output pixel is the exact area average of the source
// pixels under it, in integers. The box must lie inside the picture; size is at least 1.
Picture fit_square(const Picture& in, Box box, int32_t size);

// Encodes a picture as an 8-bit RGBA PNG file; empty when zlib fails.
std::vector<uint8_t> encode_png(const Picture& picture);
