#include "formats/png_format.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <cstring>
#include <string>
#include <vector>

#include "formats/completeness.h"
#include "formats/png_header.h"
#include "formats/picture_loader.h"
#include "png_webp_pictures.h"

namespace marlowen {
namespace {

using testing::CountingSource;
using testing::Psnr;
using Bytes = std::vector<std::uint8_t>;

const PngFormat kPng;

std::uint32_t Crc(const std::uint8_t* p, std::size_t n)
{
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < n; ++i) {
        c ^= p[i];
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
    }
    return ~c;
}

void Put32(Bytes& b, std::uint32_t v)
{
    for (int s = 24; s >= 0; s -= 8)
        b.push_back(static_cast<std::uint8_t>(v >> s));
}

// A PNG made chunk by chunk, each with its length and check sum.
struct Png {
    Bytes bytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

    Png& Chunk(const char* type, const Bytes& data = {})
    {
        Put32(bytes, static_cast<std::uint32_t>(data.size()));
        const std::size_t from = bytes.size();
        bytes.insert(bytes.end(), type, type + 4);
        bytes.insert(bytes.end(), data.begin(), data.end());
        Put32(bytes, Crc(bytes.data() + from, bytes.size() - from));
        return *this;
    }
    // A chunk header claiming `length` bytes that are not there.
    Png& Claim(const char* type, std::uint32_t length)
    {
        Put32(bytes, length);
        bytes.insert(bytes.end(), type, type + 4);
        return *this;
    }
    Png& Ihdr(std::uint32_t w, std::uint32_t h, int depth = 8, int colour = 2, int interlace = 0, int compression = 0)
    {
        Bytes d;
        Put32(d, w);
        Put32(d, h);
        d.insert(d.end(), {static_cast<std::uint8_t>(depth), static_cast<std::uint8_t>(colour),
                           static_cast<std::uint8_t>(compression), 0, static_cast<std::uint8_t>(interlace)});
        return Chunk("IHDR", d);
    }
    Png& Idat() { return Chunk("IDAT", {0x78, 0x9C, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01}); }
    Png& End() { return Chunk("IEND"); }
};

PictureHeader Read(const Bytes& bytes, const PictureBudget& budget = {})
{
    MemoryByteSource source(bytes.data(), bytes.size());
    return kPng.ReadHeader(source, budget);
}

bool Complete(const Bytes& bytes)
{
    MemoryByteSource source(bytes.data(), bytes.size());
    return kPng.IsComplete(source);
}

struct HeaderCase {
    const char* name;
    Bytes bytes;
    HeaderFault fault;
    std::int64_t width, height;
};

Bytes Cut(Bytes b, std::size_t size)
{
    b.resize(size);
    return b;
}

Bytes BadIhdrCrc()
{
    Bytes b = Png().Ihdr(64, 32).Idat().End().bytes;
    b[8 + 8 + 13] ^= 1;
    return b;
}

Bytes LongIhdr()
{
    Png p;
    Bytes d(14, 0);
    d[3] = 10, d[7] = 10, d[8] = 8, d[9] = 2;
    return p.Chunk("IHDR", d).Idat().End().bytes;
}

Bytes Flood(int chunks)
{
    Png p;
    p.Ihdr(640, 480);
    for (int i = 0; i < chunks; ++i)
        p.Chunk("spAm");
    return p.Idat().End().bytes;
}

// A TIFF block giving an orientation, as an eXIf chunk holds it, in either
// byte order.
Bytes Tiff(int orientation, bool bigEndian)
{
    const auto two = [&](Bytes& b, int v) {
        if (bigEndian)
            b.insert(b.end(), {static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)});
        else
            b.insert(b.end(), {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)});
    };
    const auto four = [&](Bytes& b, std::uint32_t v) {
        if (bigEndian) {
            two(b, static_cast<int>(v >> 16));
            two(b, static_cast<int>(v & 0xFFFF));
        } else {
            two(b, static_cast<int>(v & 0xFFFF));
            two(b, static_cast<int>(v >> 16));
        }
    };
    Bytes b = bigEndian ? Bytes{'M', 'M'} : Bytes{'I', 'I'};
    two(b, 42);
    four(b, 8);
    two(b, 1);         // one entry
    two(b, 0x0112);    // orientation
    two(b, 3);         // SHORT
    four(b, 1);        // one of them
    two(b, orientation);
    two(b, 0);
    four(b, 0);        // no next directory
    return b;
}

TEST(PngHeader, ReadsTheSizeOrRefusesWhatNoReaderTakes)
{
    const std::vector<HeaderCase> cases = {
        {"RGB", Png().Ihdr(640, 480).Idat().End().bytes, HeaderFault::None, 640, 480},
        {"grey 1 bit, interlaced", Png().Ihdr(3, 7, 1, 0, 1).Idat().End().bytes, HeaderFault::None, 3, 7},
        {"RGBA 16 bits", Png().Ihdr(5, 9, 16, 6).Idat().End().bytes, HeaderFault::None, 5, 9},
        {"grey and alpha", Png().Ihdr(5, 9, 8, 4).Idat().End().bytes, HeaderFault::None, 5, 9},
        {"palette", Png().Ihdr(8, 2, 4, 3).Chunk("PLTE", {0, 0, 0}).Idat().End().bytes, HeaderFault::None, 8, 2},
        {"the largest size", Png().Ihdr(0x7FFFFFFF, 1).Idat().End().bytes, HeaderFault::None, 0x7FFFFFFF, 1},
        {"ancillary chunks and text before the pixels",
         Png().Ihdr(20, 10).Chunk("gAMA", {0, 0, 0xB1, 0x8F}).Chunk("tEXt", {'a', 0, 'b'}).Idat().End().bytes,
         HeaderFault::None, 20, 10},
        {"animated, the default image its first frame",
         Png().Ihdr(20, 10).Chunk("acTL", Bytes(8, 1)).Chunk("fcTL", Bytes(26, 0)).Idat().End().bytes,
         HeaderFault::None, 20, 10},
        {"palette without its palette", Png().Ihdr(8, 2, 4, 3).Idat().End().bytes, HeaderFault::Damaged, 0, 0},
        {"width 0", Png().Ihdr(0, 10).Idat().End().bytes, HeaderFault::Damaged, 0, 0},
        {"height 0", Png().Ihdr(10, 0).Idat().End().bytes, HeaderFault::Damaged, 0, 0},
        {"width over 31 bits", Png().Ihdr(0x80000000u, 10).Idat().End().bytes, HeaderFault::Damaged, 0, 0},
        {"height over 31 bits", Png().Ihdr(10, 0xFFFFFFFFu).Idat().End().bytes, HeaderFault::Damaged, 0, 0},
        {"RGB at 4 bits", Png().Ihdr(10, 10, 4, 2).Idat().End().bytes, HeaderFault::Damaged, 0, 0},
        {"palette at 16 bits", Png().Ihdr(10, 10, 16, 3).Chunk("PLTE", {0, 0, 0}).Idat().End().bytes,
         HeaderFault::Damaged, 0, 0},
        {"grey at 3 bits", Png().Ihdr(10, 10, 3, 0).Idat().End().bytes, HeaderFault::Damaged, 0, 0},
        {"colour type 5", Png().Ihdr(10, 10, 8, 5).Idat().End().bytes, HeaderFault::Damaged, 0, 0},
        {"interlace method 2", Png().Ihdr(10, 10, 8, 2, 2).Idat().End().bytes, HeaderFault::Damaged, 0, 0},
        {"compression method 1", Png().Ihdr(10, 10, 8, 2, 0, 1).Idat().End().bytes, HeaderFault::Damaged, 0, 0},
        {"IHDR check sum wrong", BadIhdrCrc(), HeaderFault::Damaged, 0, 0},
        {"IHDR of 14 bytes", LongIhdr(), HeaderFault::Damaged, 0, 0},
        {"first chunk not IHDR", Png().Chunk("gAMA", Bytes(13, 0)).Idat().End().bytes, HeaderFault::Damaged, 0, 0},
        {"IEND before any pixel", Png().Ihdr(10, 10).End().Idat().bytes, HeaderFault::Damaged, 0, 0},
        {"a second IHDR", Png().Ihdr(10, 10).Ihdr(10, 10).Idat().End().bytes, HeaderFault::Damaged, 0, 0},
        {"a critical chunk no reader knows", Png().Ihdr(10, 10).Chunk("ZZZZ").Idat().End().bytes,
         HeaderFault::Damaged, 0, 0},
        {"a hole of zeros for a chunk", Png().Ihdr(10, 10).Chunk(std::string(4, '\0').c_str()).Idat().End().bytes,
         HeaderFault::Damaged, 0, 0},
        {"a chunk longer than 31 bits", Png().Ihdr(10, 10).Claim("spAm", 0x80000000u).bytes, HeaderFault::Damaged, 0,
         0},
        {"cut after the signature", Cut(Png().Ihdr(10, 10).bytes, 8), HeaderFault::Ended, 0, 0},
        {"cut in IHDR", Cut(Png().Ihdr(10, 10).bytes, 20), HeaderFault::Ended, 0, 0},
        {"ends before IDAT", Png().Ihdr(10, 10).Chunk("gAMA", Bytes(4, 0)).bytes, HeaderFault::Ended, 0, 0},
        {"cut in a chunk header", Cut(Png().Ihdr(10, 10).Chunk("gAMA", Bytes(4, 0)).bytes, 33 + 5),
         HeaderFault::Ended, 0, 0},
        {"a 2 GiB chunk", Png().Ihdr(10, 10).Claim("spAm", 0x7FFFFFFFu).bytes, HeaderFault::TooMuchBeforePixels, 0,
         0},
        {"10^5 empty chunks", Flood(100000), HeaderFault::TooManySegments, 0, 0},
    };
    for (const HeaderCase& c : cases) {
        SCOPED_TRACE(c.name);
        const PictureHeader h = Read(c.bytes);
        EXPECT_EQ(h.format, PictureFormat::Png);
        EXPECT_EQ(h.fault, c.fault);
        EXPECT_EQ(h.width, c.width);
        EXPECT_EQ(h.height, c.height);
        EXPECT_EQ(h.Usable(), c.fault == HeaderFault::None);
    }
}

TEST(PngHeader, ChunksBeforeThePixelsKeepToTheBudget)
{
    PictureBudget budget;
    budget.segmentsBeforePixels = 4;
    budget.bytesBeforePixels = 200;
    // IHDR and three more chunks are four; a fifth is one too many.
    EXPECT_EQ(Read(Png().Ihdr(9, 9).Chunk("aaAa").Chunk("bbBb").Chunk("ccCc").Idat().bytes, budget).fault,
              HeaderFault::None);
    EXPECT_EQ(Read(Png().Ihdr(9, 9).Chunk("aaAa").Chunk("bbBb").Chunk("ccCc").Chunk("ddDd").Idat().bytes, budget).fault,
              HeaderFault::TooManySegments);
    // A chunk ending at byte 200 fits; one ending at 201 does not.
    EXPECT_EQ(Read(Png().Ihdr(9, 9).Chunk("tEXt", Bytes(200 - 33 - 12, 'x')).Idat().bytes, budget).fault,
              HeaderFault::None);
    EXPECT_EQ(Read(Png().Ihdr(9, 9).Chunk("tEXt", Bytes(200 - 33 - 11, 'x')).Idat().bytes, budget).fault,
              HeaderFault::TooMuchBeforePixels);
}

TEST(PngHeader, AFloodOfChunksCostsWhatTheBudgetAllows)
{
    const Bytes flood = Flood(100000);  // 1.2 MB
    CountingSource source(flood);
    EXPECT_EQ(kPng.ReadHeader(source, PictureBudget{}).fault, HeaderFault::TooManySegments);
    EXPECT_LE(source.read, 128u * 1024);
}

TEST(PngHeader, APictureOf40000By40000IsUsableButOverTheBudget)
{
    const PictureHeader h = Read(Png().Ihdr(40000, 40000).Idat().End().bytes);
    ASSERT_TRUE(h.Usable());
    EXPECT_EQ(h.Pixels(), 1600000000u);
    EXPECT_FALSE(WithinBudget(h, PictureBudget{}));
}

TEST(PngHeader, TheDecoderMemoryCountsThePictureItsRowsAndTheCopy)
{
    // 100 x 50: the picture at 4 bytes a pixel (8 at 16 bits), two rows of
    // stored samples with their filter byte, and the 4-byte copy.
    EXPECT_EQ(Read(Png().Ihdr(100, 50).Idat().bytes).decoderBytes, 20000u + 2 * 301 + 20000);
    EXPECT_EQ(Read(Png().Ihdr(100, 50, 16, 6).Idat().bytes).decoderBytes, 40000u + 2 * 801 + 20000);
    EXPECT_EQ(Read(Png().Ihdr(100, 50, 1, 0).Idat().bytes).decoderBytes, 20000u + 2 * 14 + 20000);
    // An animation whose first frame is rebuilt, the file's bytes too.
    const Bytes animated = Png().Ihdr(100, 50).Chunk("acTL", Bytes(8, 1)).Idat().bytes;
    EXPECT_EQ(Read(animated).decoderBytes, 20000u + 2 * 301 + 20000 + animated.size());
    EXPECT_EQ(Read(Png().Ihdr(100, 50).Chunk("acTL", Bytes(8, 1)).Chunk("fcTL", Bytes(26, 0)).Idat().bytes).decoderBytes,
              20000u + 2 * 301 + 20000);
    // Turned upright, one more copy.
    EXPECT_EQ(Read(Png().Ihdr(100, 50).Chunk("eXIf", Tiff(6, true)).Idat().bytes).decoderBytes,
              20000u + 2 * 301 + 40000);
    // 2^31 - 1 square keeps to 64 bits.
    EXPECT_EQ(Read(Png().Ihdr(0x7FFFFFFF, 0x7FFFFFFF, 16, 6).Idat().bytes).decoderBytes, UINT64_MAX);
}

TEST(PngComplete, TheFileEndsWithItsWholeIendChunk)
{
    const Bytes whole = Png().Ihdr(10, 10).Idat().End().bytes;
    Bytes wrongSum = whole;
    wrongSum.back() ^= 1;
    Bytes trailing = whole;
    trailing.push_back(0);
    Bytes notPng = whole;
    notPng[1] = 'Q';
    const struct {
        const char* name;
        Bytes bytes;
        bool complete;
    } cases[] = {
        {"whole", whole, true},
        {"IEND missing", Png().Ihdr(10, 10).Idat().bytes, false},
        {"IEND cut by a byte", Cut(whole, whole.size() - 1), false},
        {"IEND's check sum wrong", wrongSum, false},
        {"a byte after IEND", trailing, false},
        {"no signature", notPng, false},
        {"nothing but IEND", Png().End().bytes, false},
        {"empty", {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Complete(c.bytes), c.complete);
    }
}

TEST(PngLoader, GoesByItsSignatureAndEnding)
{
    const Bytes png = Png().Ihdr(1, 1).bytes;
    EXPECT_TRUE(kPng.Recognises(png.data(), png.size()));
    EXPECT_FALSE(kPng.Recognises(png.data(), 7));
    const std::uint8_t jpeg[] = {0xFF, 0xD8, 0xFF, 0xE0, 0, 0x10, 'J', 'F', 'I', 'F'};
    EXPECT_FALSE(kPng.Recognises(jpeg, sizeof jpeg));
    EXPECT_EQ(kPng.MediaType(), "image/png");
    ASSERT_EQ(kPng.Endings().size(), 1u);
    EXPECT_EQ(kPng.Endings()[0], ".png");
}

// Real files, made by ImageMagick at run time, decoded through the loader
// and compared with the toolkit's own reading of the same file.
class PngFiles : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString Path(const char* name) const { return dir.filePath(name); }
};

TEST_F(PngFiles, RealPicturesDecodeAsTheyWereMade)
{
    ASSERT_TRUE(dir.isValid());
    const struct {
        const char* name;
        int width, height;
        QStringList options;
    } files[] = {
        {"rgb.png", 1200, 800, {"-depth", "8", "-type", "TrueColor"}},
        {"portrait16.png", 300, 500, {"-depth", "16", "-type", "TrueColor"}},
        {"grey.png", 257, 129, {"-colorspace", "Gray", "-depth", "8"}},
        {"palette.png", 200, 100, {"-colors", "16", "-type", "Palette"}},
        {"interlaced.png", 333, 222, {"-interlace", "PNG"}},
        {"alpha.png", 240, 160, {"-alpha", "set", "-channel", "A", "-evaluate", "set", "50%", "+channel"}},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        testing::MakePhoto(Path(f.name), f.width, f.height, f.options);
        const PictureHeader h = testing::HeaderOf(kPng, Path(f.name));
        ASSERT_TRUE(h.Usable());
        EXPECT_EQ(h.width, f.width);
        EXPECT_EQ(h.height, f.height);
        ASSERT_TRUE(WithinBudget(h, PictureBudget{}));
        const QImage img = testing::Decoded(kPng, Path(f.name), h);
        ASSERT_EQ(img.size(), QSize(f.width, f.height));
        // Transparent parts on black.
        EXPECT_GE(Psnr(img, testing::OverBlack(QImage(Path(f.name)))), 40.0);
    }
}

TEST_F(PngFiles, HalfTransparentPixelsShowOnBlack)
{
    QImage red(4, 4, QImage::Format_ARGB32);
    red.fill(qRgba(255, 0, 0, 128));
    ASSERT_TRUE(red.save(Path("half.png")));
    const PictureHeader h = testing::HeaderOf(kPng, Path("half.png"));
    const QImage img = testing::Decoded(kPng, Path("half.png"), h);
    ASSERT_EQ(img.size(), QSize(4, 4));
    const QRgb p = img.convertToFormat(QImage::Format_RGB32).pixel(1, 1);
    EXPECT_NEAR(qRed(p), 128, 1);
    EXPECT_EQ(qGreen(p), 0);
    EXPECT_EQ(qBlue(p), 0);
}

TEST_F(PngFiles, ADecodeOfAnotherSizeThanTheHeaderIsRefused)
{
    testing::MakePhoto(Path("p.png"), 64, 48);
    PictureHeader h = testing::HeaderOf(kPng, Path("p.png"));
    ASSERT_FALSE(testing::Decoded(kPng, Path("p.png"), h).isNull());
    h.width = 32;
    EXPECT_TRUE(testing::Decoded(kPng, Path("p.png"), h).isNull());
}

TEST_F(PngFiles, ACutFileGivesNoPicture)
{
    testing::MakePhoto(Path("p.png"), 400, 300, {"-depth", "8"});
    Bytes bytes = testing::FileBytes(Path("p.png"));
    ASSERT_TRUE(Complete(bytes));
    bytes.resize(bytes.size() / 2);
    testing::WriteBytes(Path("cut.png"), bytes);
    EXPECT_FALSE(Complete(bytes));
    const PictureHeader h = testing::HeaderOf(kPng, Path("cut.png"));
    ASSERT_TRUE(h.Usable());  // its header is whole
    EXPECT_TRUE(testing::Decoded(kPng, Path("cut.png"), h).isNull());
}

// The chunks of a PNG file, as they are.
std::vector<Bytes> ChunksOf(const Bytes& png)
{
    std::vector<Bytes> chunks;
    for (std::size_t at = 8; at + 12 <= png.size();) {
        const std::size_t length =
            std::size_t{png[at]} << 24 | std::size_t{png[at + 1]} << 16 | std::size_t{png[at + 2]} << 8 | png[at + 3];
        chunks.emplace_back(png.begin() + static_cast<std::ptrdiff_t>(at),
                            png.begin() + static_cast<std::ptrdiff_t>(at + 12 + length));
        at += 12 + length;
    }
    return chunks;
}

bool IsType(const Bytes& chunk, const char* type)
{
    return std::memcmp(chunk.data() + 4, type, 4) == 0;
}

Bytes Control(std::uint32_t sequence, std::uint32_t w, std::uint32_t h)
{
    Bytes d;
    Put32(d, sequence);
    Put32(d, w);
    Put32(d, h);
    Put32(d, 0);
    Put32(d, 0);
    d.insert(d.end(), {0, 1, 0, 10, 0, 0});  // 1/10 s, no disposal, no blending
    return d;
}

// An animated PNG of two frames, red then blue, its default image the first
// frame (with an fcTL before IDAT) or a green picture outside the animation;
// its first frame's control chunk says it is `firstWidth` wide.
Bytes AnimatedPng(const QString& folder, bool defaultIsFirstFrame, std::uint32_t firstWidth = 16)
{
    const auto save = [&](QColor colour, const char* name) {
        QImage img(16, 8, QImage::Format_RGB32);
        img.fill(colour);
        img.save(folder + "/" + name);
        return ChunksOf(testing::FileBytes(folder + "/" + name));
    };
    const std::vector<Bytes> red = save(Qt::red, "red.png");
    const std::vector<Bytes> blue = save(Qt::blue, "blue.png");
    const std::vector<Bytes> green = save(Qt::green, "green.png");
    Png p;
    std::uint32_t sequence = 0;
    for (const Bytes& c : red)
        if (IsType(c, "IHDR"))
            p.bytes.insert(p.bytes.end(), c.begin(), c.end());
    Bytes actl;
    Put32(actl, 2);
    Put32(actl, 0);
    p.Chunk("acTL", actl);
    const auto frameData = [&](const std::vector<Bytes>& chunks, std::uint32_t width) {
        p.Chunk("fcTL", Control(sequence++, width, 8));
        for (const Bytes& c : chunks)
            if (IsType(c, "IDAT")) {
                Bytes d;
                Put32(d, sequence++);
                d.insert(d.end(), c.begin() + 8, c.end() - 4);
                p.Chunk("fdAT", d);
            }
    };
    if (defaultIsFirstFrame)
        p.Chunk("fcTL", Control(sequence++, 16, 8));
    for (const Bytes& c : defaultIsFirstFrame ? red : green)
        if (IsType(c, "IDAT"))
            p.bytes.insert(p.bytes.end(), c.begin(), c.end());
    if (!defaultIsFirstFrame)
        frameData(red, firstWidth);
    frameData(blue, 16);
    return p.End().bytes;
}

TEST_F(PngFiles, AnAnimatedPngShowsItsFirstFrame)
{
    const struct {
        const char* name;
        bool defaultIsFirstFrame;
        std::uint32_t firstWidth;
        QRgb shown;
    } cases[] = {
        {"the default image is the first frame", true, 16, qRgb(255, 0, 0)},
        {"the default image is outside the animation", false, 16, qRgb(255, 0, 0)},
        {"a first frame narrower than the picture: the default image", false, 15, qRgb(0, 255, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes apng = AnimatedPng(dir.path(), c.defaultIsFirstFrame, c.firstWidth);
        testing::WriteBytes(Path("anim.png"), apng);
        EXPECT_TRUE(Complete(apng));
        const PictureHeader h = testing::HeaderOf(kPng, Path("anim.png"));
        ASSERT_TRUE(h.Usable());
        const QImage img = testing::Decoded(kPng, Path("anim.png"), h);
        ASSERT_EQ(img.size(), QSize(16, 8));
        EXPECT_EQ(img.pixel(3, 3), c.shown);
        EXPECT_EQ(img.pixel(15, 7), c.shown);
    }
}

// A 4 x 2 PNG, red at its top left and green elsewhere, with an eXIf chunk
// before or after its pixels.
Bytes OrientedPng(const QString& folder, int orientation, bool bigEndian = true, bool afterPixels = false)
{
    QImage img(4, 2, QImage::Format_RGB32);
    img.fill(Qt::green);
    img.setPixel(0, 0, qRgb(255, 0, 0));
    img.save(folder + "/plain.png");
    const std::vector<Bytes> chunks = ChunksOf(testing::FileBytes(folder + "/plain.png"));
    Png p;
    bool placed = false;
    for (const Bytes& c : chunks) {
        const bool pixels = IsType(c, "IDAT");
        if (!placed && (afterPixels ? IsType(c, "IEND") : pixels)) {
            p.Chunk("eXIf", Tiff(orientation, bigEndian));
            placed = true;
        }
        p.bytes.insert(p.bytes.end(), c.begin(), c.end());
    }
    return p.bytes;
}

TEST_F(PngFiles, AnExifOrientationTurnsThePictureUpright)
{
    const struct {
        const char* name;
        int orientation;
        bool bigEndian, afterPixels;
        int headerOrientation;
        QSize natural;
        QPoint red;
    } cases[] = {
        {"upright", 1, true, false, 1, {4, 2}, {0, 0}},
        {"mirrored", 2, false, false, 2, {4, 2}, {3, 0}},
        {"upside down", 3, true, false, 3, {4, 2}, {3, 1}},
        {"turned right", 6, true, false, 6, {2, 4}, {1, 0}},
        {"turned right, little-endian", 6, false, false, 6, {2, 4}, {1, 0}},
        {"turned left", 8, false, false, 8, {2, 4}, {0, 3}},
        {"transposed", 5, true, false, 5, {2, 4}, {0, 0}},
        {"out of range", 9, true, false, 1, {4, 2}, {0, 0}},
        {"after the pixels, not read", 6, true, true, 1, {4, 2}, {0, 0}},
    };
    // The first eXIf chunk is the one read.
    EXPECT_EQ(Read(Png().Ihdr(4, 2).Chunk("eXIf", Tiff(6, true)).Chunk("eXIf", Tiff(3, true)).Idat().bytes).orientation,
              6);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = Path("oriented.png");
        testing::WriteBytes(path, OrientedPng(dir.path(), c.orientation, c.bigEndian, c.afterPixels));
        const PictureHeader h = testing::HeaderOf(kPng, path);
        ASSERT_TRUE(h.Usable());
        EXPECT_EQ(h.orientation, c.headerOrientation);
        EXPECT_EQ(PictureSize(path.toStdString()), c.natural);
        const QImage img = ReadPicture(path.toStdString());
        ASSERT_EQ(img.size(), c.natural);
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                EXPECT_EQ(img.pixel(x, y), QPoint(x, y) == c.red ? qRgb(255, 0, 0) : qRgb(0, 255, 0)) << x << "," << y;
    }
}

// The program reads PNG files through its table of loaders: by their
// content, complete by their name.
TEST_F(PngFiles, PagesViewerAndAlbumsReadThemThroughTheTable)
{
    ASSERT_EQ(LoaderNamed("Screenshot.PNG"), LoaderOf(PictureFormat::Png));
    ASSERT_NE(LoaderOf(PictureFormat::Png), nullptr);
    const Bytes png = Png().Ihdr(8, 8).bytes;
    EXPECT_EQ(LoaderRecognising(png.data(), png.size()), LoaderOf(PictureFormat::Png));

    testing::MakePhoto(Path("photo.png"), 640, 480, {"-depth", "8"});
    ASSERT_TRUE(QFile::copy(Path("photo.png"), Path("SHOUTING.PNG")));
    for (const char* name : {"photo.png", "SHOUTING.PNG"})
        testing::ExpectReadAsMade(Path(name), QImage(Path("photo.png")), 40.0);

    testing::ExpectRefused(dir, {
        {"bomb.png", Png().Ihdr(40000, 40000).Idat().End().bytes, PictureFailure::Kind::OverBudget,
         PictureFailure::Limit::Pixels, true},
        {"flood.png", Flood(100000), PictureFailure::Kind::OverBudget, PictureFailure::Limit::Segments, true},
        {"damaged.png", BadIhdrCrc(), PictureFailure::Kind::Damaged, PictureFailure::Limit::None, true},
        {"cut.png", Png().Ihdr(64, 64).Chunk("gAMA", Bytes(4, 0)).bytes, PictureFailure::Kind::Incomplete,
         PictureFailure::Limit::None, false},
        {"nopixels.png", Png().Ihdr(64, 64).Idat().End().bytes, PictureFailure::Kind::Damaged,
         PictureFailure::Limit::None, true},
    });
}

}  // namespace
}  // namespace marlowen
