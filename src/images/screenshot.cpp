// The screenshot writer: back_buffer as an uncompressed 24-bit BMP, bottom row first.
#include <cstddef>
#include <cstdio>

#include "graphics/video.h"
#include "images/image.h"
#include "images/little_endian.h"
#include "platform/files.h"

namespace {

constexpr uint32_t kHeaderBytes = 54;

// One file row: 3 bytes a pixel, at most 32767 pixels. Scratch, not state.
uint8_t row_bytes[32767 * 3];

void write_file(std::FILE* file) {
    const int16_t width = video_mode.width;
    const int16_t height = video_mode.height;
    const uint32_t data_bytes = static_cast<uint32_t>(width > 0 ? width : 0) *
                                static_cast<uint32_t>(height > 0 ? height : 0) * 3;

    uint8_t header[kHeaderBytes] = {};
    header[0] = 'B';
    header[1] = 'M';
    put_le32(header + 2, data_bytes + kHeaderBytes);  // file size
    put_le32(header + 10, kHeaderBytes);              // offset of the pixel data
    put_le32(header + 14, 40);                        // size of the information header
    put_le32(header + 18, static_cast<uint32_t>(static_cast<int32_t>(width)));
    put_le32(header + 22, static_cast<uint32_t>(static_cast<int32_t>(height)));
    put_le16(header + 26, 1);   // planes
    put_le16(header + 28, 24);  // bits per pixel
    put_le32(header + 34, data_bytes);
    std::fwrite(header, 1, sizeof header, file);

    std::fseek(file, kHeaderBytes, SEEK_SET);
    if (back_buffer == nullptr) return;
    for (int16_t row = static_cast<int16_t>(height - 1); row >= 0; --row) {
        const uint8_t* in = back_buffer + static_cast<std::ptrdiff_t>(row) * width * 4;
        uint8_t* out = row_bytes;
        for (int16_t column = 0; column < width; ++column, in += 4, out += 3) {
            out[0] = in[0];
            out[1] = in[1];
            out[2] = in[2];
        }
        std::fwrite(row_bytes, 1, static_cast<std::size_t>(width) * 3, file);
    }
}

}  // namespace

void save_screenshot() {
    char name[32];
    std::snprintf(name, sizeof name, "DATA\\SCREEN\\shot%i.bmp",
                  static_cast<int>(screenshot_number));
    // A file that cannot be created is skipped silently; the number moves on all the same.
    std::FILE* file = files_open(name, "wb+");
    if (file != nullptr) {
        write_file(file);
        std::fclose(file);
    }
    screenshot_number = static_cast<uint16_t>(screenshot_number + 1);
}
