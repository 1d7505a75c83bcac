// Windows BMP encoding: uncompressed, bottom-up rows, 40-byte info header.
#pragma once

#include <cstdint>
#include <vector>

#include "image.hpp"

namespace datagen {

std::vector<uint8_t> encode_bmp24(const Canvas& picture);
std::vector<uint8_t> encode_bmp8(const IndexedImage& picture);

}  // namespace datagen
