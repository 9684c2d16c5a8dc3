// BMP files as writers make them, read by the program's own decoder: every
// header size and bit depth, top-down rows, run-length streams that leave
// pixels unset, and files cut short. Pixels a file leaves undefined are
// palette entry 0 (black without a palette), whatever was in memory before.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "bmp_fixture.h"
#include "photo_fixture.h"
#include "pages/page_picture.h"
#include "formats/picture_loader.h"

namespace marlowen {
namespace {

using namespace bmptest;

using Dir = phototest::ScratchDir;

constexpr QRgb R = 0xFFFF0000u, G = 0xFF00FF00u, B = 0xFF0000FFu, W = 0xFFFFFFFFu, K = 0xFF000000u;

// The picture's pixels, rows from the top.
std::vector<QRgb> Pixels(const QImage& img)
{
    std::vector<QRgb> out;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            out.push_back(img.pixel(x, y));
    return out;
}

// Fills freed heap blocks of about `bytes` with a pattern, so that a decoder
// that leaves pixels unset shows it.
void DirtyHeap(std::size_t bytes)
{
    for (int pattern = 0xA5; pattern < 0xA9; ++pattern) {
        void* p = std::malloc(bytes);
        std::memset(p, pattern, bytes);
        std::free(p);
    }
}

// A 2 x 2 picture stored in every way a BMP can store it: red, green on
// top, blue, white below (1-bit files: red, blue / blue, red).
struct FormatCase {
    const char* name;
    BmpSpec spec;
    std::vector<QRgb> expected;  // rows from the top
};

std::vector<FormatCase> FormatCases()
{
    const std::vector<QRgb> rgbw{R, G, B, W};
    // Rows from the bottom, blue-green-red bytes, each padded to 4 bytes.
    const QByteArray bottomUp24 = Bytes({255, 0, 0, 255, 255, 255, 0, 0, /**/ 0, 0, 255, 0, 255, 0, 0, 0});
    return {
        {"24-bit", {2, 2, 24, 0, 40, {}, {}, bottomUp24}, rgbw},
        {"24-bit top-down",
         {2, -2, 24, 0, 40, {}, {}, Bytes({0, 0, 255, 0, 255, 0, 0, 0, /**/ 255, 0, 0, 255, 255, 255, 0, 0})},
         rgbw},
        {"32-bit", {2, 2, 32, 0, 40, {}, {}, Bytes({255, 0, 0, 0, 255, 255, 255, 0, /**/ 0, 0, 255, 0, 0, 255, 0, 0})}, rgbw},
        {"16-bit 5-5-5", {2, 2, 16, 0, 40, {}, {}, Bytes({0x1F, 0x00, 0xFF, 0x7F, /**/ 0x00, 0x7C, 0xE0, 0x03})}, rgbw},
        {"16-bit 5-6-5 masks after the header",
         {2, 2, 16, 3, 40, {}, {0xF800, 0x07E0, 0x001F}, Bytes({0x1F, 0x00, 0xFF, 0xFF, /**/ 0x00, 0xF8, 0xE0, 0x07})},
         rgbw},
        {"32-bit masks in a V5 header, top-down",
         {2, -2, 32, 3, 124, {}, {0xFF000000u, 0x00FF0000u, 0x0000FF00u},
          Bytes({0, 0, 0, 255, 0, 0, 255, 0, /**/ 0, 255, 0, 0, 0, 255, 255, 255})},
         rgbw},
        {"8-bit palette", {2, 2, 8, 0, 40, {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF}, {}, Bytes({2, 3, 0, 0, /**/ 0, 1, 0, 0})}, rgbw},
        {"4-bit palette", {2, 2, 4, 0, 40, {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF}, {}, Bytes({0x23, 0, 0, 0, /**/ 0x01, 0, 0, 0})}, rgbw},
        {"1-bit palette", {2, 2, 1, 0, 40, {0xFF0000, 0x0000FF}, {}, Bytes({0x80, 0, 0, 0, /**/ 0x40, 0, 0, 0})}, {R, B, B, R}},
        {"OS/2 24-bit", {2, 2, 24, 0, 12, {}, {}, bottomUp24}, rgbw},
        {"OS/2 8-bit palette",
         {2, 2, 8, 0, 12, {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0, 0, 0, 0}, {}, Bytes({2, 3, 0, 0, /**/ 0, 1, 0, 0})},
         rgbw},
        {"V4 header 24-bit", {2, 2, 24, 0, 108, {}, {}, bottomUp24}, rgbw},
    };
}

TEST(BmpFiles, EveryStorageGivesTheSamePictureUpright)
{
    Dir d;
    for (const FormatCase& c : FormatCases()) {
        SCOPED_TRACE(c.name);
        const std::string path = d.Path("p.bmp");
        ASSERT_TRUE(WriteFile(path, Bmp(c.spec)));
        EXPECT_EQ(PictureSize(path), QSize(2, 2));
        const QImage img = ReadPicture(path);
        ASSERT_EQ(img.size(), QSize(2, 2));
        EXPECT_EQ(Pixels(img), c.expected);
    }
}

TEST(BmpFiles, ATopDownFileFillsItsPageUpright)
{
    Dir d;
    // 40 x 20, stored top first: the upper half red, the lower half blue.
    QByteArray rows;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x)
            rows += y < 10 ? Bytes({0, 0, 255}) : Bytes({255, 0, 0});
    const std::string path = d.Path("topdown.bmp");
    ASSERT_TRUE(WriteFile(path, Bmp({40, -20, 24, 0, 40, {}, {}, rows})));
    EXPECT_EQ(PictureSize(path), QSize(40, 20));
    const QImage page = RenderPage(path, {QSize(200, 150), 1.0, false, 0xFF808080u});
    ASSERT_FALSE(page.isNull());
    EXPECT_EQ(page.pixel(100, 10), R);
    EXPECT_EQ(page.pixel(100, 140), B);
}

// A palette whose every entry differs from entry 0, so that any index left
// in memory shows as another colour.
constexpr QRgb F = 0xFF102030u;  // entry 0: the fill
std::vector<std::uint32_t> RlePalette(int entries)
{
    std::vector<std::uint32_t> palette{0x102030, 0xFF0000, 0x00FF00, 0x0000FF};
    for (int i = 4; i < entries; ++i)
        palette.push_back(static_cast<std::uint32_t>(0x808000 + i));
    return palette;
}

struct UnsetCase {
    const char* name;
    BmpSpec spec;
    std::vector<QRgb> expected;  // rows from the top
};

std::vector<UnsetCase> UnsetCases()
{
    const auto rle8 = [](int w, int h, QByteArray stream) { return BmpSpec{w, h, 8, 1, 40, RlePalette(256), {}, stream}; };
    const auto rle4 = [](int w, int h, QByteArray stream) { return BmpSpec{w, h, 4, 2, 40, RlePalette(16), {}, stream}; };
    return {
        {"RLE8 ending the bitmap early", rle8(4, 3, Bytes({2, 1, 0, 1})), {F, F, F, F, F, F, F, F, R, R, F, F}},
        {"RLE8 jumping right and up", rle8(4, 3, Bytes({1, 2, 0, 2, 2, 1, 1, 3, 0, 1})), {F, F, F, F, F, F, F, B, G, F, F, F}},
        {"RLE8 ending lines early, with stored pixels",
         rle8(4, 3, Bytes({1, 1, 0, 0, 4, 2, 0, 0, 0, 3, 1, 2, 3, 0, 0, 1})),
         {R, G, B, F, G, G, G, G, R, F, F, F}},
        {"RLE8 stream cut off", rle8(4, 2, Bytes({3, 3})), {F, F, F, F, B, B, B, F}},
        {"RLE4 ending the bitmap early", rle4(4, 2, Bytes({3, 0x12, 0, 1})), {F, F, F, F, R, G, R, F}},
        {"RLE4 stored pixels, then a jump",
         rle4(4, 2, Bytes({0, 3, 0x12, 0x10, 0, 2, 0, 1, 1, 0x30, 0, 1})),
         {F, F, F, B, R, G, R, F}},
        {"8-bit file cut short", {4, 3, 8, 0, 40, RlePalette(256), {}, Bytes({1, 2, 3, 1})}, {F, F, F, F, F, F, F, F, R, G, B, R}},
        {"24-bit file cut short", {2, 2, 24, 0, 40, {}, {}, Bytes({0, 0, 255, 0, 255, 0, 0, 0})}, {K, K, R, G}},
    };
}

TEST(BmpFiles, PixelsAFileLeavesUnsetArePaletteEntryZeroOnEveryRead)
{
    Dir d;
    for (const UnsetCase& c : UnsetCases()) {
        SCOPED_TRACE(c.name);
        const std::string path = d.Path("unset.bmp");
        ASSERT_TRUE(WriteFile(path, Bmp(c.spec)));
        const int w = c.spec.width, h = std::abs(c.spec.height);
        for (int run = 0; run < 3; ++run) {
            DirtyHeap(static_cast<std::size_t>(w * h));
            DirtyHeap(static_cast<std::size_t>(4 * w * h));
            const QImage img = ReadPicture(path);
            ASSERT_EQ(img.size(), QSize(w, h));
            EXPECT_EQ(Pixels(img), c.expected) << "read " << run;
        }
    }
}

TEST(BmpFiles, HeadersTheDecoderCannotTakeGiveNoPicture)
{
    Dir d;
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"zero width", Bmp({0, 2, 24, 0, 40, {}, {}, QByteArray(16, '\0')})},
        {"zero height", Bmp({2, 0, 24, 0, 40, {}, {}, QByteArray(16, '\0')})},
        {"RLE8 with 4 bits a pixel", Bmp({2, 2, 4, 1, 40, RlePalette(16), {}, Bytes({0, 1})})},
        {"RLE stored top-down", Bmp({2, -2, 8, 1, 40, RlePalette(256), {}, Bytes({0, 1})})},
        {"unknown compression", Bmp({2, 2, 24, 9, 40, {}, {}, QByteArray(16, '\0')})},
        {"bit depth 7", Bmp({2, 2, 7, 0, 40, {}, {}, QByteArray(16, '\0')})},
        {"info header cut off", Bmp({2, 2, 24, 0, 40, {}, {}, {}}).left(30)},
        {"palette missing", Bmp({2, 2, 8, 0, 40, {}, {}, {}}).left(54)},
        // 2^30 pixels promised by a few bytes: over the budget.
        {"32768 x 32768", Bmp({32768, 32768, 24, 0, 40, {}, {}, QByteArray(16, '\0')})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = d.Path("bad.bmp");
        ASSERT_TRUE(WriteFile(path, c.bytes));
        EXPECT_FALSE(PictureSize(path).isValid());
        EXPECT_TRUE(ReadPicture(path).isNull());
        EXPECT_TRUE(RenderPage(path, {QSize(200, 150), 1.0, false, 0xFFFFFFFFu}).isNull());
    }
}

}  // namespace
}  // namespace marlowen
