#include "icon.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace {

uint32_t read_le(const std::vector<uint8_t>& bytes, std::size_t at, int width) {
    uint32_t value = 0;
    for (int i = width - 1; i >= 0; --i) value = value << 8 | bytes[at + i];
    return value;
}

bool refuse(std::string* error, const char* reason) {
    *error = reason;
    return false;
}

void put_be32(std::vector<uint8_t>* out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out->push_back(static_cast<uint8_t>(value >> shift));
}

// One PNG chunk: length, type, data, and the CRC of type and data.
void put_chunk(std::vector<uint8_t>* out, const char* type, const std::vector<uint8_t>& data) {
    put_be32(out, static_cast<uint32_t>(data.size()));
    const std::size_t type_at = out->size();
    out->insert(out->end(), type, type + 4);
    out->insert(out->end(), data.begin(), data.end());
    const uLong crc = crc32(0L, out->data() + type_at, static_cast<uInt>(data.size() + 4));
    put_be32(out, static_cast<uint32_t>(crc));
}

}  // namespace

bool decode_bmp(const std::vector<uint8_t>& file, Picture* out, std::string* error) {
    constexpr std::size_t file_header = 14;
    if (file.size() < file_header + 40 || file[0] != 'B' || file[1] != 'M')
        return refuse(error, "not a BMP file");
    const uint32_t pixels_at = read_le(file, 10, 4);
    const uint32_t header_size = read_le(file, 14, 4);
    const int32_t width = static_cast<int32_t>(read_le(file, 18, 4));
    const int32_t stored_height = static_cast<int32_t>(read_le(file, 22, 4));
    const uint32_t depth = read_le(file, 28, 2);
    const uint32_t compression = read_le(file, 30, 4);
    uint32_t colours = read_le(file, 46, 4);
    if (header_size < 40 || file_header + header_size > file.size())
        return refuse(error, "BMP header damaged");
    if (compression != 0) return refuse(error, "compressed BMP files are not read");
    if (depth != 8 && depth != 24) return refuse(error, "only 8-bit and 24-bit BMP files are read");
    // Bottom-up unless the height is negative; INT32_MIN has no positive counterpart.
    if (width <= 0 || width > 16384 || stored_height == 0 || stored_height < -16384 ||
        stored_height > 16384)
        return refuse(error, "BMP size out of range");
    const int32_t height = stored_height < 0 ? -stored_height : stored_height;

    std::vector<uint8_t> palette;
    if (depth == 8) {
        if (colours == 0) colours = 256;
        if (colours > 256) return refuse(error, "BMP palette too long");
        const std::size_t palette_at = file_header + header_size;
        if (palette_at + colours * 4 > file.size()) return refuse(error, "BMP palette cut short");
        palette.assign(file.begin() + palette_at, file.begin() + palette_at + colours * 4);
    }
    const std::size_t stride = (static_cast<std::size_t>(width) * depth + 31) / 32 * 4;
    if (pixels_at > file.size() || file.size() - pixels_at < stride * height)
        return refuse(error, "BMP pixels cut short");

    out->width = width;
    out->height = height;
    out->rgba.assign(static_cast<std::size_t>(width) * height * 4, 255);
    for (int32_t y = 0; y < height; ++y) {
        const int32_t stored_row = stored_height < 0 ? y : height - 1 - y;
        const uint8_t* row = file.data() + pixels_at + stride * stored_row;
        uint8_t* dest = out->rgba.data() + static_cast<std::size_t>(y) * width * 4;
        for (int32_t x = 0; x < width; ++x, dest += 4) {
            const uint8_t* bgr = row + x * 3;
            if (depth == 8) {
                if (row[x] >= colours) return refuse(error, "BMP pixel outside the palette");
                bgr = palette.data() + row[x] * 4;
            }
            dest[0] = bgr[2];
            dest[1] = bgr[1];
            dest[2] = bgr[0];
        }
    }
    return true;
}

Picture fit_square(const Picture& in, Box box, int32_t size) {
    const int32_t longer = std::max(box.width, box.height);
    // The box's sides in output pixels, rounded to the nearest; at least one.
    const int32_t out_width = std::max(1, (box.width * size * 2 + longer) / (longer * 2));
    const int32_t out_height = std::max(1, (box.height * size * 2 + longer) / (longer * 2));
    const int32_t left = (size - out_width) / 2;
    const int32_t top = (size - out_height) / 2;

    Picture out;
    out.width = size;
    out.height = size;
    out.rgba.assign(static_cast<std::size_t>(size) * size * 4, 0);
    // Output pixel (i, j) covers source columns [i * bw, (i + 1) * bw) and rows
    // [j * bh, (j + 1) * bh) in units of 1/out_width and 1/out_height of a source pixel.
    const int64_t area = static_cast<int64_t>(box.width) * box.height;
    for (int32_t j = 0; j < out_height; ++j) {
        const int64_t row_start = static_cast<int64_t>(j) * box.height;
        const int64_t row_end = row_start + box.height;
        for (int32_t i = 0; i < out_width; ++i) {
            const int64_t col_start = static_cast<int64_t>(i) * box.width;
            const int64_t col_end = col_start + box.width;
            int64_t sum[4] = {0, 0, 0, 0};
            for (int64_t sy = row_start / out_height; sy * out_height < row_end; ++sy) {
                const int64_t cover_y =
                    std::min(row_end, (sy + 1) * out_height) - std::max(row_start, sy * out_height);
                for (int64_t sx = col_start / out_width; sx * out_width < col_end; ++sx) {
                    const int64_t cover_x = std::min(col_end, (sx + 1) * out_width) -
                                            std::max(col_start, sx * out_width);
                    const uint8_t* p =
                        in.rgba.data() +
                        ((static_cast<std::size_t>(box.y + sy) * in.width) + box.x + sx) * 4;
                    for (int c = 0; c < 4; ++c) sum[c] += cover_x * cover_y * p[c];
                }
            }
            uint8_t* dest =
                out.rgba.data() + (static_cast<std::size_t>(top + j) * size + left + i) * 4;
            for (int c = 0; c < 4; ++c) dest[c] = static_cast<uint8_t>((sum[c] + area / 2) / area);
        }
    }
    return out;
}

std::vector<uint8_t> encode_png(const Picture& picture) {
    static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::vector<uint8_t> out(signature, signature + 8);

    std::vector<uint8_t> header;
    put_be32(&header, static_cast<uint32_t>(picture.width));
    put_be32(&header, static_cast<uint32_t>(picture.height));
    header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, no filter, no interlace
    put_chunk(&out, "IHDR", header);

    // Each row behind filter type 0 (none).
    const std::size_t row_bytes = static_cast<std::size_t>(picture.width) * 4;
    std::vector<uint8_t> raw;
    raw.reserve((row_bytes + 1) * picture.height);
    for (int32_t y = 0; y < picture.height; ++y) {
        raw.push_back(0);
        const uint8_t* row = picture.rgba.data() + row_bytes * y;
        raw.insert(raw.end(), row, row + row_bytes);
    }
    uLongf packed_size = compressBound(static_cast<uLong>(raw.size()));
    std::vector<uint8_t> packed(packed_size);
    if (compress2(packed.data(), &packed_size, raw.data(), static_cast<uLong>(raw.size()), 9) !=
        Z_OK)
        return {};
    packed.resize(packed_size);
    put_chunk(&out, "IDAT", packed);
    put_chunk(&out, "IEND", {});
    return out;
}
