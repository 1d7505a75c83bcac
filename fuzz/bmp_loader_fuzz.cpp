// Arbitrary bytes as a picture file: load_bmp must give either a 0 x 0 picture without pixels or a
// picture of exactly the header's size whose every byte is readable, holding what an independent
// reading of the same bytes gives, and never read or write outside its memory.
#include <sanitizer/asan_interface.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "diagnostics/error_log.h"
#include "images/image.h"
#include "scratch_dir.h"

namespace {

// Written in lower case and loaded by its DOS name, so the case-insensitive lookup runs too.
constexpr const char* kHostPath = "DATA/PIC/fuzz.bmp";
constexpr const char* kDosName = "DATA\\PIC\\FUZZ.BMP";

// Above this many pixels only a sample of the pixels the file holds no data for is checked.
constexpr int64_t kFullCheckPixels = int64_t{1} << 22;

int32_t le32(const uint8_t* p) {
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                                (static_cast<uint32_t>(p[2]) << 16) |
                                (static_cast<uint32_t>(p[3]) << 24));
}

void check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "bmp_loader_fuzz: %s\n", what);
        std::abort();
    }
}

// The colour the file gives pixel p in file order (bottom row first), or black when the file ends
// before its bytes.
void expected_pixel(const uint8_t* data, size_t size, uint16_t bits, int64_t p, uint8_t out[4]) {
    out[0] = out[1] = out[2] = out[3] = 0;
    if (bits == 24) {
        const uint64_t at = 54 + static_cast<uint64_t>(p) * 3;
        if (at + 3 <= size) std::memcpy(out, data + at, 3);
    } else if (bits == 8) {
        const uint64_t at = 1078 + static_cast<uint64_t>(p);
        if (at < size) {
            const uint64_t entry = 54 + uint64_t{data[at]} * 4;
            for (uint64_t k = 0; k < 3; ++k) out[k] = entry + k < size ? data[entry + k] : 0;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    enter_scratch_directory("bmp-fuzz");
    if (std::system("mkdir -p DATA/PIC") != 0) std::abort();
    error_output_mode = -1;  // counted, written nowhere
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::FILE* f = std::fopen(kHostPath, "wb");
    if (f == nullptr || std::fwrite(data, 1, size, f) != size || std::fclose(f) != 0) std::abort();

    uint8_t header[54] = {};
    std::memcpy(header, data, size < sizeof header ? size : sizeof header);
    const int32_t width = le32(header + 18);
    const int32_t height = le32(header + 22);
    const uint16_t bits = static_cast<uint16_t>(header[28] | (header[29] << 8));
    const bool accepted = width > 0 && height > 0 && width <= 16384 && height <= 16384 &&
                          int64_t{width} * height * 4 <= int64_t{256} << 20;

    const int32_t errors_before = error_count;
    const Image image = load_bmp(kDosName);
    check(std::strcmp(image.name, kDosName) == 0, "name");
    check(image.color_key[0] == 255 && image.color_key[1] == 255 && image.color_key[2] == 255,
          "colour key");
    check(image.half_width == image.width / 2 && image.half_height == image.height / 2, "halves");
    if (!accepted) {
        check(image.width == 0 && image.height == 0 && image.pixels == nullptr, "empty picture");
        check(error_count == errors_before + 1, "one report");
        return 0;
    }
    check(error_count == errors_before, "no report");
    check(image.width == width && image.height == height, "size");
    check(image.bits_per_pixel == bits, "depth");
    check(image.x_pixels_per_metre == le32(header + 38) &&
              image.y_pixels_per_metre == le32(header + 42),
          "resolutions");
    check(image.pixels != nullptr, "pixels");
    const int64_t count = int64_t{width} * height;
    check(__asan_region_is_poisoned(image.pixels, static_cast<size_t>(count) * 4) == nullptr,
          "pixel memory smaller than the picture");

    // Pixels that took bytes from the file are checked one by one, then the rest (or a sample of
    // them) must be black.
    const int64_t held = bits == 24  ? (size > 54 ? static_cast<int64_t>(size - 54) / 3 : 0)
                         : bits == 8 ? (size > 1078 ? static_cast<int64_t>(size - 1078) : 0)
                                     : 0;
    const int64_t stride = count > kFullCheckPixels ? 4093 : 1;
    for (int64_t p = 0; p < count; p += p < held ? 1 : stride) {
        uint8_t want[4];
        expected_pixel(data, size, bits, p, want);
        const int64_t row = height - 1 - p / width;
        const uint8_t* got = image.pixels + (row * width + p % width) * 4;
        check(std::memcmp(got, want, 4) == 0, "pixel");
    }
    free_image(image);
    return 0;
}
