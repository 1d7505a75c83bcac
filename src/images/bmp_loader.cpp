// The BMP reader: 8-bit palette and 24-bit uncompressed files into pictures in the frame format.
//
// The reader takes its fields from fixed positions and reads pixel rows back to back, without
// skipping the row padding, so it reads files whose rows are a multiple of 4 bytes long; the
// show's own files are written that way.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "diagnostics/error_log.h"
#include "images/image.h"
#include "images/little_endian.h"
#include "platform/files.h"

namespace {

constexpr long kHeaderBytes = 54;
constexpr long kPaletteStart = 54;
constexpr long kPaletteBytes = 1024;
constexpr long kIndexStart = 1078;  // 8-bit pixel data, right after a full palette
constexpr long kRgbStart = 54;      // 24-bit pixel data

// The largest picture the reader accepts; larger sizes come from damaged or hostile headers.
constexpr int32_t kMaxSide = 16384;
constexpr int64_t kMaxPixelBytes = int64_t{256} * 1024 * 1024;

// Reads up to `bytes` bytes from `offset` on; returns how many the file held there.
std::size_t read_at(std::FILE* file, long offset, uint8_t* out, std::size_t bytes) {
    if (std::fseek(file, offset, SEEK_SET) != 0) return 0;
    return std::fread(out, 1, bytes, file);
}

void report_with_name(const char* format, const char* name) {
    char message[1024];
    std::snprintf(message, sizeof message, format, name);
    report_error(message);
}

// What the loader sets whatever happens: the name and the white colour key.
void finish_record(Image* image, const char* name) {
    std::size_t i = 0;
    for (; i + 1 < sizeof image->name && name[i] != '\0'; ++i) image->name[i] = name[i];
    image->name[i] = '\0';
    image->color_key[0] = 255;
    image->color_key[1] = 255;
    image->color_key[2] = 255;
}

// Leaves a picture that draws nothing.
void make_empty(Image* image) {
    image->width = image->height = 0;
    image->half_width = image->half_height = 0;
    image->pixels = nullptr;
}

// Where pixel p of the file (file order: bottom row first) goes in the top-down pixel memory.
inline uint8_t* pixel_slot(const Image& image, int64_t p) {
    const int64_t file_row = p / image.width;
    const int64_t column = p % image.width;
    const int64_t row = image.height - 1 - file_row;
    return image.pixels + (row * image.width + column) * 4;
}

// Only pixels whose bytes are all in the file load; the rest stay black.
void unpack_indexed(const Image& image, const uint8_t* palette, const uint8_t* indices,
                    int64_t count) {
    for (int64_t p = 0; p < count; ++p) {
        const uint8_t* entry = palette + indices[p] * 4;
        uint8_t* out = pixel_slot(image, p);
        out[0] = entry[0];
        out[1] = entry[1];
        out[2] = entry[2];
        out[3] = 0;
    }
}

void unpack_rgb(const Image& image, const uint8_t* data, int64_t count) {
    // Row by row: one division per row instead of one per pixel.
    const int64_t width = image.width;
    for (int64_t first = 0; first < count; first += width) {
        const int64_t n = count - first < width ? count - first : width;
        uint8_t* out = pixel_slot(image, first);
        const uint8_t* in = data + first * 3;
        for (int64_t i = 0; i < n; ++i, in += 3, out += 4) {
            out[0] = in[0];
            out[1] = in[1];
            out[2] = in[2];
            out[3] = 0;
        }
    }
}

}  // namespace

Image load_bmp(const char* name) {
    if (name == nullptr) name = "";
    Image image{};
    finish_record(&image, name);

    // Read only: a picture on a read-only disk loads all the same.
    std::FILE* file = files_open(name, "rb");
    if (file == nullptr) {
        report_with_name("FILE ERROR :  %s  not found ", name);
        return image;
    }

    // Header bytes the file does not hold read as 0.
    uint8_t header[kHeaderBytes] = {};
    read_at(file, 0, header, sizeof header);
    image.x_pixels_per_metre = read_le32_signed(header + 38);
    image.y_pixels_per_metre = read_le32_signed(header + 42);
    image.width = read_le32_signed(header + 18);
    image.height = read_le32_signed(header + 22);
    image.half_width = image.width / 2;
    image.half_height = image.height / 2;
    image.bits_per_pixel = read_le16(header + 28);

    if (image.width <= 0 || image.height <= 0 || image.width > kMaxSide ||
        image.height > kMaxSide || int64_t{image.width} * image.height * 4 > kMaxPixelBytes) {
        report_with_name("FILE ERROR :  %s  unsupported size ", name);
        make_empty(&image);
        std::fclose(file);
        return image;
    }
    const int64_t pixel_count = int64_t{image.width} * image.height;
    const std::size_t pixel_bytes = static_cast<std::size_t>(pixel_count) * 4;

    uint8_t* palette = static_cast<uint8_t*>(std::malloc(kPaletteBytes));
    if (palette == nullptr) report_error("MEMORY ERROR : Palette memalloc failed !");
    image.pixels = static_cast<uint8_t*>(std::calloc(pixel_bytes, 1));
    if (image.pixels == nullptr) report_error("MEMORY ERROR : BMP memalloc failed !");
    // Holds the file's pixel data as read.
    uint8_t* scratch = static_cast<uint8_t*>(std::malloc(pixel_bytes));
    if (scratch == nullptr) report_error("MEMORY ERROR : BMP Buffer memalloc failed !");

    if (palette == nullptr || image.pixels == nullptr || scratch == nullptr) {
        std::free(image.pixels);
        make_empty(&image);
    } else if (image.bits_per_pixel == 8) {
        std::memset(palette, 0, kPaletteBytes);
        read_at(file, kPaletteStart, palette, kPaletteBytes);
        const std::size_t got =
            read_at(file, kIndexStart, scratch, static_cast<std::size_t>(pixel_count));
        unpack_indexed(image, palette, scratch, static_cast<int64_t>(got));
    } else if (image.bits_per_pixel == 24) {
        const std::size_t got =
            read_at(file, kRgbStart, scratch, static_cast<std::size_t>(pixel_count) * 3);
        unpack_rgb(image, scratch, static_cast<int64_t>(got / 3));
    }
    // Any other depth: a black picture of the stated size.

    std::free(scratch);
    std::free(palette);
    std::fclose(file);
    return image;
}

void free_image(Image image) {
    std::free(image.pixels);
}
