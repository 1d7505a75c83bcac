#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "diagnostics/error_log.h"
#include "images/image.h"
#include "images/picture_folder.h"

namespace {

struct Rgb {
    uint8_t blue, green, red;
};

void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// A 54-byte header with the fields the loader reads, plus the usual others.
std::vector<uint8_t> bmp_header(int32_t width, int32_t height, uint16_t bits) {
    std::vector<uint8_t> b(54, 0);
    b[0] = 'B';
    b[1] = 'M';
    put32(b, 10, bits == 8 ? 1078 : 54);
    put32(b, 14, 40);
    put32(b, 18, static_cast<uint32_t>(width));
    put32(b, 22, static_cast<uint32_t>(height));
    b[26] = 1;
    b[28] = static_cast<uint8_t>(bits);
    b[29] = static_cast<uint8_t>(bits >> 8);
    put32(b, 38, 2835);
    put32(b, 42, 1417);
    return b;
}

// A 24-bit file; rows are given in file order (bottom row of the picture first).
std::vector<uint8_t> bmp24(int32_t width, const std::vector<std::vector<Rgb>>& file_rows) {
    std::vector<uint8_t> b = bmp_header(width, static_cast<int32_t>(file_rows.size()), 24);
    for (const auto& row : file_rows)
        for (const Rgb& p : row) b.insert(b.end(), {p.blue, p.green, p.red});
    return b;
}

std::vector<uint8_t> bmp8(int32_t width, int32_t height, const std::vector<Rgb>& palette,
                          const std::vector<uint8_t>& indices) {
    std::vector<uint8_t> b = bmp_header(width, height, 8);
    b.resize(1078, 0);
    for (size_t i = 0; i < palette.size(); ++i) {
        b[54 + i * 4 + 0] = palette[i].blue;
        b[54 + i * 4 + 1] = palette[i].green;
        b[54 + i * 4 + 2] = palette[i].red;
        b[54 + i * 4 + 3] = 0xEE;  // the unused byte must not leak into the picture
    }
    b.insert(b.end(), indices.begin(), indices.end());
    return b;
}

// The four bytes of a loaded picture's pixel (column, row).
std::vector<uint8_t> pixel(const Image& image, int32_t column, int32_t row) {
    const uint8_t* p = image.pixels + (row * image.width + column) * 4;
    return {p[0], p[1], p[2], p[3]};
}

std::vector<uint8_t> bgra(Rgb c) {
    return {c.blue, c.green, c.red, 0};
}

const Rgb kRed = {0, 0, 255};
const Rgb kBlue = {255, 0, 0};
const Rgb kBlack = {0, 0, 0};

// Loads with the error messages on standard error and captures them.
Image load_capturing(const char* name, std::string* messages) {
    const int32_t saved_mode = error_output_mode;
    error_output_mode = 1;
    testing::internal::CaptureStderr();
    Image image = load_bmp(name);
    *messages = testing::internal::GetCapturedStderr();
    error_output_mode = saved_mode;
    return image;
}

void expect_loader_record(const Image& image, const char* name) {
    EXPECT_STREQ(image.name, name);
    EXPECT_EQ(image.color_key[0], 255);
    EXPECT_EQ(image.color_key[1], 255);
    EXPECT_EQ(image.color_key[2], 255);
}

TEST(LoadBmp, TwentyFourBitRowsComeOutTopRowFirst) {
    PictureFolder dir;
    write_bytes("DATA/PIC/rows.bmp",
                bmp24(4, {{kRed, kRed, kRed, kRed}, {kBlue, kBlue, kBlue, {1, 2, 3}}}));
    const int32_t errors = error_count;
    const Image image = load_bmp("DATA\\PIC\\rows.bmp");
    EXPECT_EQ(error_count, errors);
    ASSERT_NE(image.pixels, nullptr);
    EXPECT_EQ(image.width, 4);
    EXPECT_EQ(image.height, 2);
    EXPECT_EQ(image.half_width, 2);
    EXPECT_EQ(image.half_height, 1);
    EXPECT_EQ(image.bits_per_pixel, 24);
    EXPECT_EQ(image.x_pixels_per_metre, 2835);
    EXPECT_EQ(image.y_pixels_per_metre, 1417);
    expect_loader_record(image, "DATA\\PIC\\rows.bmp");
    for (int32_t column = 0; column < 3; ++column) {
        EXPECT_EQ(pixel(image, column, 0), bgra(kBlue));
        EXPECT_EQ(pixel(image, column, 1), bgra(kRed));
    }
    EXPECT_EQ(pixel(image, 3, 0), (std::vector<uint8_t>{1, 2, 3, 0}));
    EXPECT_EQ(pixel(image, 3, 1), bgra(kRed));
    free_image(image);
}

TEST(LoadBmp, EightBitIndicesTakeTheirPaletteEntries) {
    PictureFolder dir;
    std::vector<Rgb> palette(256, Rgb{99, 98, 97});
    palette[7] = {10, 20, 30};
    palette[3] = {1, 2, 3};
    // File row 0 (the picture's bottom row) all 7, file row 1 all 3.
    write_bytes("DATA/PIC/pal.bmp", bmp8(4, 2, palette, {7, 7, 7, 7, 3, 3, 3, 3}));
    const Image image = load_bmp("DATA\\PIC\\pal.bmp");
    ASSERT_NE(image.pixels, nullptr);
    EXPECT_EQ(image.bits_per_pixel, 8);
    for (int32_t column = 0; column < 4; ++column) {
        EXPECT_EQ(pixel(image, column, 1), (std::vector<uint8_t>{10, 20, 30, 0}));
        EXPECT_EQ(pixel(image, column, 0), (std::vector<uint8_t>{1, 2, 3, 0}));
    }
    free_image(image);
}

TEST(LoadBmp, OtherDepthsGiveABlackPictureOfTheStatedSize) {
    PictureFolder dir;
    for (uint16_t bits : {16, 32, 1, 4}) {
        SCOPED_TRACE(bits);
        std::vector<uint8_t> file = bmp_header(4, 2, bits);
        file.resize(file.size() + 4 * 2 * 4, 0xAB);
        write_bytes("DATA/PIC/deep.bmp", file);
        const int32_t errors = error_count;
        const Image image = load_bmp("DATA\\PIC\\deep.bmp");
        EXPECT_EQ(error_count, errors);
        ASSERT_NE(image.pixels, nullptr);
        EXPECT_EQ(image.width, 4);
        EXPECT_EQ(image.height, 2);
        EXPECT_EQ(image.bits_per_pixel, bits);
        for (int32_t i = 0; i < 4 * 2 * 4; ++i) EXPECT_EQ(image.pixels[i], 0) << "byte " << i;
        free_image(image);
    }
}

TEST(LoadBmp, HalvesTruncate) {
    PictureFolder dir;
    // Only the header: the picture loads black, its halves come from the stated size.
    write_bytes("DATA/PIC/odd.bmp", bmp_header(320, 241, 24));
    const Image image = load_bmp("DATA\\PIC\\odd.bmp");
    EXPECT_EQ(image.half_width, 160);
    EXPECT_EQ(image.half_height, 120);
    free_image(image);
}

TEST(LoadBmp, PixelsTheFileDoesNotHoldStayBlack) {
    PictureFolder dir;
    const Rgb g = {7, 8, 9};
    std::vector<uint8_t> rgb = bmp24(4, {{kRed, kRed, kRed, kRed}, {g, g, g, g}});
    rgb.resize(54 + 5 * 3 + 2);  // five whole pixels and two bytes of the sixth
    write_bytes("DATA/PIC/short24.bmp", rgb);

    std::vector<Rgb> palette(256, Rgb{50, 60, 70});  // entry 0 is not black
    palette[5] = {5, 5, 5};
    std::vector<uint8_t> indexed = bmp8(4, 2, palette, {5, 5, 5});
    write_bytes("DATA/PIC/short8.bmp", indexed);

    const int32_t errors = error_count;
    const Image a = load_bmp("DATA\\PIC\\short24.bmp");
    const Image b = load_bmp("DATA\\PIC\\short8.bmp");
    EXPECT_EQ(error_count, errors);
    ASSERT_NE(a.pixels, nullptr);
    ASSERT_NE(b.pixels, nullptr);
    for (int32_t column = 0; column < 4; ++column) EXPECT_EQ(pixel(a, column, 1), bgra(kRed));
    EXPECT_EQ(pixel(a, 0, 0), bgra(g));
    for (int32_t column = 1; column < 4; ++column) EXPECT_EQ(pixel(a, column, 0), bgra(kBlack));

    for (int32_t column = 0; column < 3; ++column)
        EXPECT_EQ(pixel(b, column, 1), (std::vector<uint8_t>{5, 5, 5, 0}));
    EXPECT_EQ(pixel(b, 3, 1), bgra(kBlack));
    for (int32_t column = 0; column < 4; ++column) EXPECT_EQ(pixel(b, column, 0), bgra(kBlack));
    free_image(a);
    free_image(b);
}

TEST(LoadBmp, UnsupportedSizesAreReportedAndLoadEmpty) {
    PictureFolder dir;
    struct Case {
        int32_t width, height;
        uint16_t bits;
    };
    const Case cases[] = {
        {0x7FFFFFFF, 1, 24},
        {1, 0x7FFFFFFF, 8},
        {16385, 1, 24},
        {1, 16385, 24},
        {0, 4, 24},
        {4, 0, 24},
        {4, -2, 24},
        {-4, 2, 24},
        {8192, 8193, 24},
        {16384, 16384, 16},
        {-0x7FFFFFFF - 1, -1, 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        std::vector<uint8_t> file = bmp_header(c.width, c.height, c.bits);
        file.resize(file.size() + 64, 0x40);
        write_bytes("DATA/PIC/bad.bmp", file);
        const int32_t errors = error_count;
        std::string messages;
        const Image image = load_capturing("DATA\\PIC\\bad.bmp", &messages);
        EXPECT_EQ(error_count, errors + 1);
        EXPECT_EQ(messages, "\nError " + std::to_string(errors + 1) +
                                " --> FILE ERROR :  DATA\\PIC\\bad.bmp  unsupported size ");
        EXPECT_EQ(image.width, 0);
        EXPECT_EQ(image.height, 0);
        EXPECT_EQ(image.half_width, 0);
        EXPECT_EQ(image.half_height, 0);
        EXPECT_EQ(image.pixels, nullptr);
        expect_loader_record(image, "DATA\\PIC\\bad.bmp");
    }
}

TEST(LoadBmp, LargestAcceptedSideLoads) {
    PictureFolder dir;
    write_bytes("DATA/PIC/wide.bmp", bmp24(16384, {std::vector<Rgb>(16384, kBlue)}));
    const Image image = load_bmp("DATA\\PIC\\wide.bmp");
    ASSERT_NE(image.pixels, nullptr);
    EXPECT_EQ(image.width, 16384);
    EXPECT_EQ(pixel(image, 16383, 0), bgra(kBlue));
    free_image(image);
}

TEST(LoadBmp, FilesTooShortForAHeaderLoadEmpty) {
    PictureFolder dir;
    for (size_t length : {size_t{0}, size_t{20}}) {
        SCOPED_TRACE(length);
        std::vector<uint8_t> file = bmp_header(4, 2, 24);
        file.resize(length);
        write_bytes("DATA/PIC/stub.bmp", file);
        std::string messages;
        const Image image = load_capturing("DATA\\PIC\\stub.bmp", &messages);
        EXPECT_NE(messages.find("FILE ERROR :  DATA\\PIC\\stub.bmp  unsupported size "),
                  std::string::npos);
        EXPECT_EQ(image.pixels, nullptr);
    }
}

TEST(LoadBmp, MissingFileIsReportedByName) {
    PictureFolder dir;
    const int32_t errors = error_count;
    std::string messages;
    const Image image = load_capturing("DATA\\PIC\\LOGO.BMP", &messages);
    EXPECT_EQ(error_count, errors + 1);
    EXPECT_EQ(messages, "\nError " + std::to_string(errors + 1) +
                            " --> FILE ERROR :  DATA\\PIC\\LOGO.BMP  not found ");
    EXPECT_EQ(image.width, 0);
    EXPECT_EQ(image.height, 0);
    EXPECT_EQ(image.pixels, nullptr);
    expect_loader_record(image, "DATA\\PIC\\LOGO.BMP");
}

TEST(LoadBmp, ReadOnlyFileLoads) {
    PictureFolder dir;
    write_bytes("DATA/PIC/locked.bmp", bmp24(4, {{kRed, kRed, kRed, kRed}}));
    ASSERT_EQ(chmod("DATA/PIC/locked.bmp", 0444), 0);
    const int32_t errors = error_count;
    const Image image = load_bmp("DATA\\PIC\\locked.bmp");
    EXPECT_EQ(error_count, errors);
    ASSERT_NE(image.pixels, nullptr);
    EXPECT_EQ(pixel(image, 0, 0), bgra(kRed));
    free_image(image);
}

TEST(LoadBmp, LongNamesAreCutToTheRecord) {
    PictureFolder dir;
    const std::string name(300, 'x');
    std::string messages;
    const Image image = load_capturing(name.c_str(), &messages);
    EXPECT_EQ(std::strlen(image.name), 254u);
    EXPECT_EQ(std::string(image.name), name.substr(0, 254));
    EXPECT_NE(messages.find("FILE ERROR :  " + name + "  not found "), std::string::npos);
}

}  // namespace
