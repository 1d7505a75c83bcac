// A strict reader of the PNG files the tests look at: 8-bit RGB (colour type 2), not interlaced.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct PngImage {
    int32_t width;
    int32_t height;
    std::vector<uint8_t> rgb;  // RGB24, rows top to bottom
};

// Decodes a whole PNG file: the signature, every chunk's CRC, IHDR first, the IDAT chunks in one
// run, IEND last, the zlib stream inflated to exactly the picture's size and every row's filter
// (none, sub, up, average, Paeth) undone. Returns false with the reason in *why for anything
// else, including other colour types and depths.
bool read_png_rgb(const std::vector<uint8_t>& file, PngImage* image, std::string* why);
