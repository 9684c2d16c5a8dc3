#include "formats/webp_format.h"

#include <gtest/gtest.h>

#include <QImage>
#include <string>
#include <vector>

#include "formats/completeness.h"
#include "formats/picture_loader.h"
#include "formats/webp_header.h"
#include "png_webp_pictures.h"

namespace marlowen {
namespace {

using testing::CountingSource;
using testing::Psnr;
using Bytes = std::vector<std::uint8_t>;

const WebpFormat kWebp;

void Put24(Bytes& b, std::uint32_t v)
{
    b.insert(b.end(), {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                       static_cast<std::uint8_t>(v >> 16)});
}

void Put32(Bytes& b, std::uint32_t v)
{
    Put24(b, v);
    b.push_back(static_cast<std::uint8_t>(v >> 24));
}

Bytes Chunk(const char* fourcc, const Bytes& data)
{
    Bytes b(fourcc, fourcc + 4);
    Put32(b, static_cast<std::uint32_t>(data.size()));
    b.insert(b.end(), data.begin(), data.end());
    if (data.size() & 1)
        b.push_back(0);
    return b;
}

// A lossy bitstream's first bytes: a shown key frame whose first
// partition is 2 bytes long, the start code, and the sizes with their
// scale bits, then a few bytes of "data".
Bytes Vp8(std::uint32_t width, std::uint32_t height, std::uint32_t tag = 0x10 | (2 << 5) /* key, v0, shown */)
{
    Bytes d;
    Put24(d, tag);
    d.insert(d.end(), {0x9D, 0x01, 0x2A});
    d.insert(d.end(), {static_cast<std::uint8_t>(width), static_cast<std::uint8_t>(width >> 8),
                       static_cast<std::uint8_t>(height), static_cast<std::uint8_t>(height >> 8)});
    d.insert(d.end(), {1, 2, 3, 4});
    return Chunk("VP8 ", d);
}

// A lossless bitstream's signature and sizes.
Bytes Vp8l(std::uint32_t width, std::uint32_t height, std::uint32_t version = 0)
{
    Bytes d{0x2F};
    Put32(d, (width - 1) | (height - 1) << 14 | version << 29);
    d.insert(d.end(), {7, 7, 7});
    return Chunk("VP8L", d);
}

Bytes Vp8x(std::uint8_t flags, std::uint32_t width, std::uint32_t height)
{
    Bytes d{flags, 0, 0, 0};
    Put24(d, width - 1);
    Put24(d, height - 1);
    return Chunk("VP8X", d);
}

Bytes Anmf(std::uint32_t left, std::uint32_t top, std::uint32_t width, std::uint32_t height, const Bytes& frame)
{
    Bytes d;
    Put24(d, left / 2);
    Put24(d, top / 2);
    Put24(d, width - 1);
    Put24(d, height - 1);
    Put24(d, 100);
    d.push_back(0);
    d.insert(d.end(), frame.begin(), frame.end());
    return Chunk("ANMF", d);
}

Bytes Join(std::initializer_list<Bytes> parts)
{
    Bytes b;
    for (const Bytes& p : parts)
        b.insert(b.end(), p.begin(), p.end());
    return b;
}

// A RIFF of these chunks, its length as it should be, or `riffSize`.
Bytes Riff(const Bytes& chunks, std::int64_t riffSize = -1)
{
    Bytes b{'R', 'I', 'F', 'F'};
    Put32(b, riffSize >= 0 ? static_cast<std::uint32_t>(riffSize) : static_cast<std::uint32_t>(4 + chunks.size()));
    b.insert(b.end(), {'W', 'E', 'B', 'P'});
    b.insert(b.end(), chunks.begin(), chunks.end());
    return b;
}

constexpr std::uint8_t kAlpha = 0x10, kAnimation = 0x02, kExif = 0x08, kIcc = 0x20;

const Bytes kAnim = Chunk("ANIM", Bytes{0, 0, 0, 0, 0, 0});

PictureHeader Read(const Bytes& bytes, const PictureBudget& budget = {})
{
    MemoryByteSource source(bytes.data(), bytes.size());
    return kWebp.ReadHeader(source, budget);
}

bool Complete(const Bytes& bytes)
{
    MemoryByteSource source(bytes.data(), bytes.size());
    return kWebp.IsComplete(source);
}

Bytes Cut(Bytes b, std::size_t size)
{
    b.resize(size);
    return b;
}

Bytes Flood(int chunks)
{
    Bytes c = Vp8x(0, 64, 64);
    const Bytes empty = Chunk("junk", {});
    for (int i = 0; i < chunks; ++i)
        c.insert(c.end(), empty.begin(), empty.end());
    return Riff(Join({c, Vp8l(64, 64)}));
}

TEST(WebpHeader, ReadsTheSizeOfTheFirstPictureOrRefusesIt)
{
    const struct {
        const char* name;
        Bytes bytes;
        HeaderFault fault;
        std::int64_t width, height;
    } cases[] = {
        {"lossy", Riff(Vp8(640, 480)), HeaderFault::None, 640, 480},
        {"lossy, the scale bits left out", Riff(Vp8(640 | 0xC000, 480 | 0x4000)), HeaderFault::None, 640, 480},
        {"lossy, the largest", Riff(Vp8(16383, 16383)), HeaderFault::None, 16383, 16383},
        {"lossless", Riff(Vp8l(300, 200)), HeaderFault::None, 300, 200},
        {"lossless, the largest", Riff(Vp8l(16384, 16384)), HeaderFault::None, 16384, 16384},
        {"extended, lossy with alpha",
         Riff(Join({Vp8x(kAlpha, 321, 123), Chunk("ALPH", Bytes(5, 0)), Vp8(321, 123)})), HeaderFault::None, 321,
         123},
        {"extended, profile and metadata first",
         Riff(Join({Vp8x(kIcc | kExif, 50, 60), Chunk("ICCP", Bytes(31, 1)), Chunk("EXIF", Bytes(12, 2)),
                    Vp8l(50, 60)})),
         HeaderFault::None, 50, 60},
        {"animated: the canvas",
         Riff(Join({Vp8x(kAnimation, 200, 100), kAnim, Anmf(20, 10, 60, 40, Vp8l(60, 40)),
                    Anmf(0, 0, 200, 100, Vp8l(200, 100))})),
         HeaderFault::None, 200, 100},
        {"animated, its first frame lossy with alpha",
         Riff(Join({Vp8x(kAnimation | kAlpha, 200, 100), kAnim,
                    Anmf(0, 0, 200, 100, Join({Chunk("ALPH", Bytes(3, 0)), Vp8(200, 100)}))})),
         HeaderFault::None, 200, 100},
        {"animated, a frame at the canvas's corner",
         Riff(Join({Vp8x(kAnimation, 200, 100), kAnim, Anmf(140, 60, 60, 40, Vp8l(60, 40))})), HeaderFault::None, 200,
         100},
        {"lossy, not a key frame", Riff(Vp8(64, 64, 0x10 | 0x01 | (2 << 5))), HeaderFault::Damaged, 0, 0},
        {"lossy, not shown", Riff(Vp8(64, 64, 2 << 5)), HeaderFault::Damaged, 0, 0},
        {"lossy, version 4", Riff(Vp8(64, 64, 0x10 | (4 << 1) | (2 << 5))), HeaderFault::Damaged, 0, 0},
        {"lossy, a partition longer than the chunk", Riff(Vp8(64, 64, 0x10 | (31 << 5))), HeaderFault::Damaged, 0, 0},
        {"lossy, no start code", Riff(Chunk("VP8 ", Bytes{0x50, 0, 0, 0x9D, 0x01, 0x2B, 8, 0, 8, 0})),
         HeaderFault::Damaged, 0, 0},
        {"lossy, width 0", Riff(Vp8(0, 64)), HeaderFault::Damaged, 0, 0},
        {"lossy, chunk too short", Riff(Chunk("VP8 ", Bytes{0x50, 0, 0, 0x9D, 0x01})), HeaderFault::Damaged, 0, 0},
        {"lossless, bad signature", Riff(Chunk("VP8L", Bytes{0x2E, 0, 0, 0, 0})), HeaderFault::Damaged, 0, 0},
        {"lossless, version 1", Riff(Vp8l(10, 10, 1)), HeaderFault::Damaged, 0, 0},
        {"extended, bitstream of another size", Riff(Join({Vp8x(0, 300, 200), Vp8l(300, 201)})),
         HeaderFault::Damaged, 0, 0},
        {"extended, VP8X of 9 bytes", Riff(Join({Chunk("VP8X", Bytes(9, 0)), Vp8l(1, 1)})), HeaderFault::Damaged, 0, 0},
        {"extended, a canvas of 2^32 pixels or more", Riff(Join({Vp8x(kAnimation, 65536, 65536), kAnim})),
         HeaderFault::Damaged, 0, 0},
        {"extended, no bitstream in the RIFF", Riff(Join({Vp8x(0, 10, 10), Chunk("EXIF", Bytes(4, 0))})),
         HeaderFault::Damaged, 0, 0},
        {"a first chunk of another kind", Riff(Chunk("ALPH", Bytes(10, 0))), HeaderFault::Damaged, 0, 0},
        {"a RIFF too short for a chunk", Riff(Vp8l(10, 10), 11), HeaderFault::Damaged, 0, 0},
        {"a first chunk past the RIFF", Riff(Vp8l(10, 10), 4 + 8 + 4), HeaderFault::Damaged, 0, 0},
        {"animated, a frame past the canvas's edge",
         Riff(Join({Vp8x(kAnimation, 200, 100), kAnim, Anmf(142, 0, 60, 40, Vp8l(60, 40))})), HeaderFault::Damaged, 0,
         0},
        {"animated, a frame's bitstream of another size",
         Riff(Join({Vp8x(kAnimation, 200, 100), kAnim, Anmf(0, 0, 60, 40, Vp8l(60, 41))})), HeaderFault::Damaged, 0,
         0},
        {"animated, a picture outside any frame", Riff(Join({Vp8x(kAnimation, 20, 10), kAnim, Vp8l(20, 10)})),
         HeaderFault::Damaged, 0, 0},
        {"a frame in a still picture", Riff(Join({Vp8x(0, 20, 10), Anmf(0, 0, 20, 10, Vp8l(20, 10))})),
         HeaderFault::Damaged, 0, 0},
        {"animated, a frame holding no bitstream",
         Riff(Join({Vp8x(kAnimation, 20, 10), kAnim, Anmf(0, 0, 20, 10, Chunk("ALPH", Bytes(4, 0))), Vp8l(20, 10)})),
         HeaderFault::Damaged, 0, 0},
        {"cut in the first chunk's header", Cut(Riff(Vp8l(10, 10)), 16), HeaderFault::Ended, 0, 0},
        {"cut in the bitstream's header", Cut(Riff(Vp8(10, 10)), 25), HeaderFault::Ended, 0, 0},
        {"cut before the bitstream", Cut(Riff(Join({Vp8x(0, 10, 10), Vp8l(10, 10)})), 30), HeaderFault::Ended, 0, 0},
        {"cut in a frame's header",
         Cut(Riff(Join({Vp8x(kAnimation, 20, 10), kAnim, Anmf(0, 0, 20, 10, Vp8l(20, 10))})), 30 + 14 + 12),
         HeaderFault::Ended, 0, 0},
        {"10^5 empty chunks", Flood(100000), HeaderFault::TooManySegments, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const PictureHeader h = Read(c.bytes);
        EXPECT_EQ(h.format, PictureFormat::Webp);
        EXPECT_EQ(h.fault, c.fault);
        EXPECT_EQ(h.width, c.width);
        EXPECT_EQ(h.height, c.height);
        EXPECT_EQ(h.Usable(), c.fault == HeaderFault::None);
    }
}

TEST(WebpHeader, AFloodOfChunksOrAHoleCostsWhatTheBudgetAllows)
{
    const Bytes flood = Flood(100000);  // 800 KB
    CountingSource source(flood);
    EXPECT_EQ(kWebp.ReadHeader(source, PictureBudget{}).fault, HeaderFault::TooManySegments);
    EXPECT_LE(source.read, 64u * 1024);

    // A chunk promising 4 GiB, most of the RIFF, before the picture: not read.
    const Bytes hole = Riff(Join({Vp8x(kExif, 10, 10), Bytes{'E', 'X', 'I', 'F', 0x00, 0xFF, 0xFF, 0xFF}}),
                            0xFFFFFFFE);
    CountingSource holeSource(hole);
    EXPECT_EQ(kWebp.ReadHeader(holeSource, PictureBudget{}).fault, HeaderFault::TooMuchBeforePixels);
    EXPECT_LE(holeSource.read, 1024u);
}

TEST(WebpHeader, ChunksBeforeThePictureKeepToTheBudget)
{
    PictureBudget budget;
    budget.segmentsBeforePixels = 3;
    budget.bytesBeforePixels = 100;
    const Bytes two = Join({Chunk("aaaa", {}), Chunk("bbbb", {})});
    // VP8X and two more are three, and the bitstream's header ends at 70.
    EXPECT_EQ(Read(Riff(Join({Vp8x(0, 9, 9), two, Vp8l(9, 9)})), budget).fault, HeaderFault::None);
    EXPECT_EQ(Read(Riff(Join({Vp8x(0, 9, 9), two, Chunk("cccc", {}), Vp8l(9, 9)})), budget).fault,
              HeaderFault::TooManySegments);
    // The bitstream's chunk header ends at byte 100, or two bytes later.
    EXPECT_EQ(Read(Riff(Join({Vp8x(0, 9, 9), Chunk("EXIF", Bytes(100 - 30 - 16, 0)), Vp8l(9, 9)})), budget).fault,
              HeaderFault::None);
    EXPECT_EQ(Read(Riff(Join({Vp8x(0, 9, 9), Chunk("EXIF", Bytes(100 - 30 - 16 + 2, 0)), Vp8l(9, 9)})), budget).fault,
              HeaderFault::TooMuchBeforePixels);
}

TEST(WebpHeader, A40000By40000CanvasIsUsableButOverTheBudget)
{
    const PictureHeader h = Read(Riff(Join({Vp8x(kAnimation, 40000, 40000), kAnim, Anmf(0, 0, 1, 1, Vp8l(1, 1))})));
    ASSERT_TRUE(h.Usable());
    EXPECT_EQ(h.Pixels(), 1600000000u);
    EXPECT_FALSE(WithinBudget(h, PictureBudget{}));
}

TEST(WebpHeader, TheDecoderMemoryCountsPlanesCanvasesAndTheFile)
{
    // 100 x 50. Lossless: ARGB pixels, the picture and its copy, 4 bytes a
    // pixel each, and the file's 28 bytes.
    const Bytes lossless = Riff(Vp8l(100, 50));
    ASSERT_EQ(lossless.size(), 28u);
    EXPECT_EQ(Read(lossless).decoderBytes, 3u * 20000 + 28);
    // Lossy: Y, U and V planes (5000 + 2 x 1250), the picture and its copy.
    const Bytes lossy = Riff(Vp8(100, 50));
    ASSERT_EQ(lossy.size(), 34u);
    EXPECT_EQ(Read(lossy).decoderBytes, 7500u + 2 * 20000 + 34);
    // With an alpha plane.
    const Bytes alpha = Riff(Join({Vp8x(kAlpha, 100, 50), Chunk("ALPH", Bytes(2, 0)), Vp8(100, 50)}));
    EXPECT_EQ(Read(alpha).decoderBytes, 12500u + 2 * 20000 + alpha.size());
    // Animated, a canvas of 100 x 50 and a first frame of 10 x 10 lossless:
    // the frame's pixels, picture and copy, the canvas.
    const Bytes animated = Riff(Join({Vp8x(kAnimation, 100, 50), kAnim, Anmf(0, 0, 10, 10, Vp8l(10, 10))}));
    EXPECT_EQ(Read(animated).decoderBytes, 3u * 400 + 20000 + animated.size());
    // A RIFF promising more than the file holds counts what it holds.
    Bytes longRiff = Riff(Vp8l(100, 50), 1000);
    EXPECT_EQ(Read(longRiff).decoderBytes, 3u * 20000 + 28);
}

TEST(WebpComplete, TheRiffLengthMatchesTheFileAndTheChunksChainToItsEnd)
{
    const Bytes whole = Riff(Join({Vp8x(0, 10, 10), Vp8l(10, 10), Chunk("EXIF", Bytes(6, 0))}));
    Bytes trailing = whole;
    trailing.insert(trailing.end(), {0, 0});
    // An odd last chunk whose padding byte the RIFF length leaves out.
    Bytes oddRiff = Riff(Join({Vp8x(0, 10, 10), Vp8l(10, 10), Chunk("EXIF", Bytes(5, 0))}));
    oddRiff[4] -= 1;  // 0 pad byte present, not counted
    Bytes oddRiffNoPad = oddRiff;
    oddRiffNoPad.pop_back();
    // The RIFF length right, a chunk's length past the end.
    Bytes overrun = whole;
    overrun[whole.size() - 14 + 4] = 7;  // EXIF says 7 bytes, 6 are there
    // The RIFF length right, the last chunk shorter than what is left.
    Bytes shortChain = Riff(Join({Vp8x(0, 10, 10), Vp8l(10, 10), Bytes{'E', 'X', 'I', 'F', 2, 0, 0, 0, 1, 2, 3, 4}}));
    const struct {
        const char* name;
        Bytes bytes;
        bool complete;
    } cases[] = {
        {"whole", whole, true},
        {"whole, animated",
         Riff(Join({Vp8x(kAnimation, 20, 10), kAnim, Anmf(0, 0, 20, 10, Vp8l(20, 10)),
                    Anmf(0, 0, 20, 10, Vp8l(20, 10))})),
         true},
        {"a chain of a thousand chunks", Flood(1000), true},
        {"a chain longer than any animation's", Flood(70000), false},
        {"cut by two bytes", Cut(whole, whole.size() - 2), false},
        {"cut in the first chunk", Cut(whole, 20), false},
        {"two bytes after the RIFF", trailing, false},
        {"an odd RIFF length, the padding byte after it", oddRiff, true},
        {"an odd RIFF length, no padding byte", oddRiffNoPad, true},
        {"an even RIFF length one byte short of the file", Cut(trailing, whole.size() + 1), false},
        {"a chunk past the end", overrun, false},
        {"chunks ending before the file", shortChain, false},
        {"the signature alone", Cut(whole, 12), false},
        {"not a WebP", Bytes{'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Complete(c.bytes), c.complete);
    }
}

TEST(WebpLoader, GoesByItsSignatureAndEnding)
{
    const Bytes webp = Riff(Vp8l(1, 1));
    EXPECT_TRUE(kWebp.Recognises(webp.data(), webp.size()));
    EXPECT_FALSE(kWebp.Recognises(webp.data(), 11));
    const std::uint8_t wave[] = {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'};
    EXPECT_FALSE(kWebp.Recognises(wave, sizeof wave));
    EXPECT_EQ(kWebp.MediaType(), "image/webp");
    ASSERT_EQ(kWebp.Endings().size(), 1u);
    EXPECT_EQ(kWebp.Endings()[0], ".webp");
}

// Real files, made by cwebp, img2webp and webpmux at run time, decoded
// through the loader and compared with what they were made from.
class WebpFiles : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString Path(const char* name) const { return dir.filePath(name); }
};

TEST_F(WebpFiles, RealPicturesDecodeAsTheyWereMade)
{
    ASSERT_TRUE(dir.isValid());
    testing::MakePhoto(Path("photo.png"), 1600, 1200, {"-depth", "8"});
    testing::MakePhoto(Path("portrait.png"), 600, 900, {"-depth", "8", "-alpha", "set", "-channel", "A", "-fx",
                                                        "i/w", "+channel"});
    const struct {
        const char* name;
        const char* from;
        QStringList options;
        double leastPsnr;
    } files[] = {
        {"lossless.webp", "photo.png", {"-lossless"}, 60},
        {"high.webp", "photo.png", {"-q", "100", "-m", "6"}, 40},
        {"alpha.webp", "portrait.png", {"-lossless", "-exact"}, 50},
        {"lossyalpha.webp", "portrait.png", {"-q", "100", "-alpha_q", "100"}, 40},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        testing::Run("cwebp", QStringList{"-quiet"} + f.options + QStringList{Path(f.from), "-o", Path(f.name)});
        const QImage original(Path(f.from));
        const PictureHeader h = testing::HeaderOf(kWebp, Path(f.name));
        ASSERT_TRUE(h.Usable());
        EXPECT_EQ(h.width, original.width());
        EXPECT_EQ(h.height, original.height());
        ASSERT_TRUE(WithinBudget(h, PictureBudget{}));
        EXPECT_TRUE(Complete(testing::FileBytes(Path(f.name))));
        const QImage img = testing::Decoded(kWebp, Path(f.name), h);
        ASSERT_EQ(img.size(), original.size());
        EXPECT_GE(Psnr(img, testing::OverBlack(original)), f.leastPsnr);
    }
}

TEST_F(WebpFiles, AnAnimationShowsItsFirstFrameOnItsCanvas)
{
    const auto still = [&](const char* name, int w, int h, const char* colour) {
        testing::Run("convert", {"-size", QString("%1x%2").arg(w).arg(h), QString("xc:") + colour, Path(name)});
    };
    still("red.png", 200, 100, "red");
    still("blue.png", 200, 100, "blue");
    still("green.png", 60, 40, "lime");
    testing::Run("img2webp", {"-o", Path("img2webp.webp"), "-lossless", Path("red.png"), "-d", "100", Path("blue.png")});
    testing::Run("cwebp", {"-quiet", "-lossless", Path("green.png"), "-o", Path("green.webp")});
    testing::Run("cwebp", {"-quiet", "-lossless", Path("blue.png"), "-o", Path("blue.webp")});
    // A first frame of 60 x 40 at (20, 10); the canvas around it is clear.
    testing::Run("webpmux", {"-frame", Path("green.webp"), "+100+20+10+0-b", "-frame", Path("blue.webp"), "+100+0+0+0",
                             "-loop", "0", "-o", Path("webpmux.webp")});
    const struct {
        const char* name;
        QPoint at;
        QRgb colour;
    } looks[] = {
        {"img2webp.webp", {0, 0}, qRgb(255, 0, 0)},     {"img2webp.webp", {199, 99}, qRgb(255, 0, 0)},
        {"webpmux.webp", {20, 10}, qRgb(0, 255, 0)},    {"webpmux.webp", {79, 49}, qRgb(0, 255, 0)},
        {"webpmux.webp", {19, 10}, qRgb(0, 0, 0)},      {"webpmux.webp", {80, 49}, qRgb(0, 0, 0)},
        {"webpmux.webp", {199, 99}, qRgb(0, 0, 0)},
    };
    // A lossy first frame with its alpha, half transparent: on black.
    testing::Run("convert", {"-size", "200x100", "xc:rgba(255,0,0,0.5)", Path("half.png")});
    testing::Run("img2webp", {"-o", Path("lossy.webp"), "-lossy", "-q", "100", Path("half.png"), "-d", "100",
                              Path("blue.png")});
    const PictureHeader lossy = testing::HeaderOf(kWebp, Path("lossy.webp"));
    ASSERT_TRUE(lossy.Usable());
    const QImage half = testing::Decoded(kWebp, Path("lossy.webp"), lossy);
    ASSERT_EQ(half.size(), QSize(200, 100));
    for (const QPoint at : {QPoint(0, 0), QPoint(100, 50), QPoint(199, 99)}) {
        const QRgb p = half.pixel(at);
        EXPECT_NEAR(qRed(p), 128, 4);
        EXPECT_LE(qGreen(p), 4);
        EXPECT_LE(qBlue(p), 4);
    }
    for (const auto& l : looks) {
        SCOPED_TRACE(std::string(l.name) + " at " + std::to_string(l.at.x()) + "," + std::to_string(l.at.y()));
        const PictureHeader h = testing::HeaderOf(kWebp, Path(l.name));
        ASSERT_TRUE(h.Usable());
        EXPECT_EQ(h.width, 200);
        EXPECT_EQ(h.height, 100);
        EXPECT_TRUE(Complete(testing::FileBytes(Path(l.name))));
        const QImage img = testing::Decoded(kWebp, Path(l.name), h);
        ASSERT_EQ(img.size(), QSize(200, 100));
        EXPECT_EQ(img.pixel(l.at), l.colour);
    }
}

TEST_F(WebpFiles, ADecodeOfAnotherSizeOrACutFileGivesNoPicture)
{
    testing::MakePhoto(Path("p.png"), 64, 48);
    testing::Run("cwebp", {"-quiet", Path("p.png"), "-o", Path("p.webp")});
    PictureHeader h = testing::HeaderOf(kWebp, Path("p.webp"));
    ASSERT_FALSE(testing::Decoded(kWebp, Path("p.webp"), h).isNull());
    PictureHeader other = h;
    other.height = 47;
    EXPECT_TRUE(testing::Decoded(kWebp, Path("p.webp"), other).isNull());

    // The same for an animation's canvas.
    testing::Run("convert", {Path("p.png"), "-flop", Path("q.png")});
    testing::Run("img2webp", {"-o", Path("anim.webp"), "-lossy", Path("p.png"), "-d", "100", Path("q.png")});
    PictureHeader canvas = testing::HeaderOf(kWebp, Path("anim.webp"));
    WebpFirstFrame first;
    const Bytes anim = testing::FileBytes(Path("anim.webp"));
    MemoryByteSource source(anim.data(), anim.size());
    ASSERT_TRUE(ReadWebpHeader(source, PictureBudget{}, &first).Usable());
    ASSERT_EQ(first.width, 64);  // an animation, of frames as large as its canvas
    ASSERT_FALSE(testing::Decoded(kWebp, Path("anim.webp"), canvas).isNull());
    canvas.width = 63;
    EXPECT_TRUE(testing::Decoded(kWebp, Path("anim.webp"), canvas).isNull());

    Bytes bytes = testing::FileBytes(Path("p.webp"));
    bytes.resize(bytes.size() - 40);
    testing::WriteBytes(Path("cut.webp"), bytes);
    EXPECT_FALSE(Complete(bytes));
    EXPECT_TRUE(testing::Decoded(kWebp, Path("cut.webp"), h).isNull());
}

TEST_F(WebpFiles, BytesAfterTheRiffAreNotThePicture)
{
    // A whole WebP followed by another: the decoder is given the first one
    // alone, which it decodes as it was made.
    testing::MakePhoto(Path("p.png"), 64, 48, {"-depth", "8"});
    testing::Run("cwebp", {"-quiet", "-lossless", Path("p.png"), "-o", Path("p.webp")});
    Bytes bytes = testing::FileBytes(Path("p.webp"));
    const Bytes once = bytes;
    bytes.insert(bytes.end(), once.begin(), once.end());
    testing::WriteBytes(Path("twice.webp"), bytes);
    EXPECT_FALSE(Complete(bytes));
    const PictureHeader h = testing::HeaderOf(kWebp, Path("twice.webp"));
    ASSERT_TRUE(h.Usable());
    EXPECT_EQ(h.decoderBytes, 12u * 64 * 48 + once.size());
    const QImage img = testing::Decoded(kWebp, Path("twice.webp"), h);
    EXPECT_GE(Psnr(img, QImage(Path("p.png"))), 60.0);
}

// The program reads WebP files through its table of loaders: by their
// content, complete by their name.
TEST_F(WebpFiles, PagesViewerAndAlbumsReadThemThroughTheTable)
{
    ASSERT_NE(LoaderOf(PictureFormat::Webp), nullptr);
    EXPECT_EQ(LoaderNamed("download.WebP"), LoaderOf(PictureFormat::Webp));
    const Bytes webp = Riff(Vp8l(8, 8));
    EXPECT_EQ(LoaderRecognising(webp.data(), webp.size()), LoaderOf(PictureFormat::Webp));

    testing::MakePhoto(Path("photo.png"), 800, 600, {"-depth", "8"});
    testing::Run("cwebp", {"-quiet", "-q", "100", Path("photo.png"), "-o", Path("photo.webp")});
    // An EXIF orientation is stored with it, and left out as viewers do.
    Bytes tiff{'M', 'M', 0, 42, 0, 0, 0, 8, 0, 1, 0x01, 0x12, 0, 3, 0, 0, 0, 1, 0, 6, 0, 0, 0, 0, 0, 0};
    testing::WriteBytes(Path("exif.bin"), tiff);
    testing::Run("webpmux", {"-set", "exif", Path("exif.bin"), Path("photo.webp"), "-o", Path("TURNED.WEBP")});
    for (const char* name : {"photo.webp", "TURNED.WEBP"})
        testing::ExpectReadAsMade(Path(name), QImage(Path("photo.png")), 40.0);

    Bytes cut = testing::FileBytes(Path("photo.webp"));
    cut.resize(cut.size() / 2);
    testing::ExpectRefused(dir, {
        {"bomb.webp", Riff(Join({Vp8x(kAnimation, 40000, 40000), kAnim, Anmf(0, 0, 1, 1, Vp8l(1, 1))})),
         PictureFailure::Kind::OverBudget, PictureFailure::Limit::Pixels, true},
        // Its chain of chunks is followed no further than any animation's.
        {"flood.webp", Flood(100000), PictureFailure::Kind::OverBudget, PictureFailure::Limit::Segments, false},
        {"damaged.webp", Riff(Join({Vp8x(0, 300, 200), Vp8l(300, 201)})), PictureFailure::Kind::Damaged,
         PictureFailure::Limit::None, true},
        {"ended.webp", Cut(Riff(Join({Vp8x(0, 10, 10), Vp8l(10, 10)})), 30), PictureFailure::Kind::Incomplete,
         PictureFailure::Limit::None, false},
        {"half.webp", cut, PictureFailure::Kind::Damaged, PictureFailure::Limit::None, false},
    });
}

}  // namespace
}  // namespace marlowen
