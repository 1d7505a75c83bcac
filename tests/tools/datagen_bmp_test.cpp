// The BMP encoder, the palette reduction and the five generated pictures as the show will read
// them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>
#include <string>

#include "bmp.hpp"
#include "bmp_reader.hpp"
#include "datagen.hpp"
#include "pictures.hpp"

namespace {

using datagen::Canvas;
using datagen::Rgb;
using datagen_test::le16;
using datagen_test::le32;
using datagen_test::load_like_the_show;

// ---- encoder ------------------------------------------------------------------------------------

TEST(BmpEncoder, TwentyFourBitStoresBottomRowFirstInBlueGreenRedOrder) {
    Canvas c(4, 2);
    for (int x = 0; x < 4; ++x) {
        c.at(x, 0) = {255, 0, 0};   // top row red
        c.at(x, 1) = {0, 10, 200};  // bottom row blue-ish
    }
    const auto file = datagen::encode_bmp24(c);
    ASSERT_EQ(file.size(), 54u + 24u);
    EXPECT_EQ(le32(file, 2), file.size());
    EXPECT_EQ(le32(file, 10), 54u);
    // The first stored row is the bottom one, each pixel blue, green, red.
    EXPECT_EQ(file[54], 200);
    EXPECT_EQ(file[55], 10);
    EXPECT_EQ(file[56], 0);
    EXPECT_EQ(file[54 + 12 + 2], 255);  // second stored row: red
    const auto back = load_like_the_show(file);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->pixels, c.pixels);
}

TEST(BmpEncoder, PadsRowsToWholeWordsAndCountsThePadding) {
    Canvas c(3, 2, {1, 2, 3});
    const auto file = datagen::encode_bmp24(c);
    // 3 pixels make 9 bytes, padded to 12 per row.
    ASSERT_EQ(file.size(), 54u + 2u * 12u);
    EXPECT_EQ(le32(file, 2), file.size());
    EXPECT_EQ(le32(file, 34), 24u);  // image size field
    for (size_t row = 0; row < 2; ++row)
        for (size_t i = 9; i < 12; ++i) EXPECT_EQ(file[54 + row * 12 + i], 0) << row << " " << i;

    datagen::IndexedImage ix;
    ix.width = 5;
    ix.height = 1;
    ix.indices = {1, 2, 3, 4, 5};
    const auto eight = datagen::encode_bmp8(ix);
    EXPECT_EQ(eight.size(), 1078u + 8u);
    EXPECT_EQ(le32(eight, 34), 8u);
}

TEST(BmpEncoder, EightBitWritesAFullPaletteThenIndicesBottomRowFirst) {
    datagen::IndexedImage ix;
    ix.width = 4;
    ix.height = 2;
    ix.palette[7] = {30, 20, 10};
    ix.palette[255] = {1, 2, 3};
    ix.indices = {7, 7, 7, 7, 255, 0, 255, 0};
    const auto file = datagen::encode_bmp8(ix);
    ASSERT_EQ(file.size(), 1078u + 8u);
    EXPECT_EQ(le32(file, 10), 1078u);
    EXPECT_EQ(le32(file, 46), 256u);  // colours used
    // Entry 7 as blue, green, red, unused.
    EXPECT_EQ(file[54 + 28], 10);
    EXPECT_EQ(file[54 + 29], 20);
    EXPECT_EQ(file[54 + 30], 30);
    EXPECT_EQ(file[54 + 31], 0);
    EXPECT_EQ(file[1078], 255);  // bottom row comes first
    EXPECT_EQ(file[1078 + 4], 7);
}

// ---- palette reduction --------------------------------------------------------------------------

TEST(Quantize, KeepsAPictureOfFewColoursExactly) {
    Canvas c(16, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            c.at(x, y) = {uint8_t(x * 17), uint8_t(y * 17), uint8_t((x ^ y) * 3)};
    const auto ix = datagen::quantize(c);
    for (size_t i = 0; i < c.pixels.size(); ++i)
        ASSERT_EQ(ix.palette[ix.indices[i]], c.pixels[i]) << i;
}

TEST(Quantize, MapsManyColoursToNearbyEntries) {
    // 64 x 64 = 4096 distinct colours, sixteen times what a palette holds.
    Canvas c(64, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            c.at(x, y) = {uint8_t(x * 4), uint8_t(y * 4), uint8_t(128 + (x - y))};
    const auto a = datagen::quantize(c);
    const auto b = datagen::quantize(c);
    EXPECT_EQ(a.indices, b.indices);
    EXPECT_EQ(a.palette, b.palette);
    std::set<uint8_t> used(a.indices.begin(), a.indices.end());
    EXPECT_GT(used.size(), 200u);
    int worst = 0;
    for (size_t i = 0; i < c.pixels.size(); ++i) {
        const Rgb p = a.palette[a.indices[i]];
        const Rgb q = c.pixels[i];
        worst = std::max({worst, std::abs(p.r - q.r), std::abs(p.g - q.g), std::abs(p.b - q.b)});
    }
    EXPECT_LE(worst, 12);
}

// ---- the generated pictures ---------------------------------------------------------------------

struct PictureCase {
    const char* path;
    int width;
    int height;
    int bits;
    Canvas (*draw)();
};

void PrintTo(const PictureCase& c, std::ostream* os) {
    *os << c.path;
}

const PictureCase kPictures[] = {
    {"PIC/LOGO.BMP", 320, 240, 8, datagen::make_logo},
    {"PIC/disturb3.BMP", 320, 240, 24, datagen::make_disturb},
    {"PIC/drimsel.BMP", 200, 240, 24, datagen::make_drimsel},
    {"PIC/testcard.BMP", 320, 240, 8, datagen::make_testcard},
    {"PIC/vurtek.BMP", 200, 240, 24, datagen::make_vurtek},
};

const std::map<std::string, std::vector<uint8_t>>& generated() {
    static const auto files = [] {
        std::map<std::string, std::vector<uint8_t>> m;
        for (auto& f : datagen::generate_all()) m[f.path] = std::move(f.bytes);
        return m;
    }();
    return files;
}

class GeneratedPicture : public testing::TestWithParam<PictureCase> {};

TEST_P(GeneratedPicture, IsAWellFormedBmpOfItsSizeAndDepth) {
    const PictureCase& pc = GetParam();
    ASSERT_TRUE(generated().count(pc.path));
    const auto& f = generated().at(pc.path);
    const uint32_t offset = pc.bits == 8 ? 1078u : 54u;
    const uint32_t image = uint32_t(pc.width) * uint32_t(pc.height) * uint32_t(pc.bits / 8);
    ASSERT_GE(f.size(), 54u);
    EXPECT_EQ(f[0], 'B');
    EXPECT_EQ(f[1], 'M');
    EXPECT_EQ(le32(f, 2), f.size());
    EXPECT_EQ(f.size(), offset + image);
    EXPECT_EQ(le32(f, 10), offset);
    EXPECT_EQ(le32(f, 14), 40u);
    EXPECT_EQ(int32_t(le32(f, 18)), pc.width);
    EXPECT_EQ(int32_t(le32(f, 22)), pc.height);  // positive: bottom-up
    EXPECT_EQ(le16(f, 26), 1u);
    EXPECT_EQ(int(le16(f, 28)), pc.bits);
    EXPECT_EQ(le32(f, 30), 0u);  // uncompressed
    EXPECT_EQ(le32(f, 34), image);
    EXPECT_GT(int32_t(le32(f, 38)), 0);
    EXPECT_GT(int32_t(le32(f, 42)), 0);
    EXPECT_EQ(le32(f, 46), pc.bits == 8 ? 256u : 0u);
    // The show skips no row padding, so rows must need none.
    EXPECT_EQ(pc.width % 4, 0);
}

TEST_P(GeneratedPicture, ReadsBackAsDrawn) {
    const PictureCase& pc = GetParam();
    const auto loaded = load_like_the_show(generated().at(pc.path));
    ASSERT_TRUE(loaded);
    const Canvas drawn = pc.draw();
    ASSERT_EQ(loaded->pixels.size(), drawn.pixels.size());
    if (pc.bits == 24 || std::string(pc.path) == "PIC/testcard.BMP") {
        // True colour, and a test card of few colours, come back exactly.
        EXPECT_EQ(loaded->pixels, drawn.pixels);
        return;
    }
    // The logo loses colours to its palette but only a little per pixel.
    double error = 0.0;
    for (size_t i = 0; i < drawn.pixels.size(); ++i) {
        const Rgb a = loaded->pixels[i];
        const Rgb b = drawn.pixels[i];
        error += std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
    }
    EXPECT_LT(error / (3.0 * double(drawn.pixels.size())), 2.0);
}

INSTANTIATE_TEST_SUITE_P(AllFive, GeneratedPicture, testing::ValuesIn(kPictures),
                         [](const testing::TestParamInfo<PictureCase>& info) {
                             std::string name = info.param.path + 4;
                             return name.substr(0, name.find('.'));
                         });

// The overlay is keyed on pure white: most of it must be white, the rest must show, and the
// near-white pixels must stay distinct from the key.
TEST(DisturbPicture, IsMostlyKeyWhiteWithVisibleShapesAndNearWhite) {
    const auto p = load_like_the_show(generated().at("PIC/disturb3.BMP"));
    ASSERT_TRUE(p);
    size_t white = 0;
    size_t near_white = 0;
    for (const Rgb& c : p->pixels) {
        if (c == Rgb{255, 255, 255}) ++white;
        if (c == Rgb{255, 255, 254}) ++near_white;
    }
    EXPECT_GT(white, p->pixels.size() / 2);
    EXPECT_LT(white, p->pixels.size() * 19 / 20);
    EXPECT_GT(near_white, 100u);
}

// The backdrop sits under every frame: dark overall, with detail and colour for the filters.
TEST(LogoPicture, IsADarkDetailedBackdrop) {
    const auto& f = generated().at("PIC/LOGO.BMP");
    const auto p = load_like_the_show(f);
    ASSERT_TRUE(p);
    std::set<uint8_t> used(f.begin() + 1078, f.end());
    EXPECT_GT(used.size(), 128u);
    double light = 0.0;
    for (const Rgb& c : p->pixels) light += 0.299 * c.r + 0.587 * c.g + 0.114 * c.b;
    EXPECT_LT(light / double(p->pixels.size()), 110.0);
}

}  // namespace
