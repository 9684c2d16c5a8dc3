// Pictures from anywhere: what a header promises is read before any decoder
// sees the file, and a picture that promises more than the budget is never
// decoded. Its page is the fallback picture; real photographs, 100
// megapixels and progressive ones included, still show.

#include <gtest/gtest.h>

#include <mutex>
#include <utility>

#include "bomb_fixture.h"
#include "photo_fixture.h"
#include "pages/page_picture.h"
#include "formats/picture_header.h"
#include "formats/picture_loader.h"

namespace marlowen {
namespace {

using namespace bombtest;

using Dir = phototest::ScratchDir;

PictureHeader HeaderOf(const QByteArray& bytes)
{
    MemoryByteSource source(reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size()));
    return ReadPictureHeader(source);
}

QByteArray Marker(int code, const QByteArray& body)
{
    QByteArray m;
    m += static_cast<char>(0xFF);
    m += static_cast<char>(code);
    const int length = static_cast<int>(body.size()) + 2;
    m += static_cast<char>(length >> 8);
    m += static_cast<char>(length & 0xFF);
    return m + body;
}

QByteArray Raw(std::initializer_list<int> values)
{
    QByteArray b;
    for (int v : values)
        b += static_cast<char>(v);
    return b;
}

// A JPEG's markers written by hand: a frame header of width x height with
// three components (the first sampled 2 x 2), then `scans` scans of one
// component each, their data holding a stuffed byte and a restart marker.
QByteArray HandMadeJpeg(int frameMarker, int width, int height, int scans)
{
    QByteArray j = Raw({0xFF, 0xD8});
    j += Marker(0xE0, QByteArray("JFIF\0\1\1\0\0\1\0\1\0\0", 14));
    j += Marker(frameMarker, Raw({8, height >> 8, height & 0xFF, width >> 8, width & 0xFF, 3,  //
                                  1, 0x22, 0, 2, 0x11, 1, 3, 0x11, 1}));
    for (int i = 0; i < scans; ++i) {
        j += Marker(0xDA, Raw({1, 1 + i % 3, 0x00, 0, 63, 0}));
        j += Raw({0x12, 0x34, 0xFF, 0x00, 0x56, 0xFF, 0xD0, 0x78});
    }
    return j + Raw({0xFF, 0xD9});
}

TEST(PictureHeaders, JpegHeadersTellSizeScansAndCoefficientMemory)
{
    const struct {
        const char* name;
        QByteArray bytes;
        std::int64_t width, height;
        bool buffered;
        int scans;
        std::uint64_t decoderBytes;
    } cases[] = {
        {"baseline", SmallJpeg(false), 64, 64, false, 1, 0},
        // libjpeg's progressive script for colour pictures has ten scans.
        // 64 x 64 at 4:2:0: 8 x 8 luminance blocks and 4 x 4 of each
        // chrominance, 128 bytes each.
        {"progressive", SmallJpeg(true), 64, 64, true, 10, (64 + 16 + 16) * 128},
        // Over the budget by its size: not walked through for its scans.
        {"40000 x 40000 progressive", JpegBomb(40000, 40000, true), 40000, 40000, true, 1, 4'800'000'000u},
        {"40000 x 40000 baseline", JpegBomb(40000, 40000, false), 40000, 40000, false, 1, 0},
        // Sequential, but one component a scan: kept whole like a
        // progressive picture. 100 x 50 at 4:2:0: 14 x 8 luminance blocks
        // (rounded up to whole MCUs), 7 x 4 of each chrominance.
        {"sequential, one component a scan", HandMadeJpeg(0xC0, 100, 50, 3), 100, 50, true, 3, (112 + 28 + 28) * 128},
        // Counted no further than one scan past the budget.
        {"progressive, 80 scans", HandMadeJpeg(0xC2, 100, 50, 80), 100, 50, true, 65, (112 + 28 + 28) * 128},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const PictureHeader h = HeaderOf(c.bytes);
        ASSERT_TRUE(h.Usable());
        EXPECT_EQ(h.format, PictureFormat::Jpeg);
        EXPECT_EQ(h.width, c.width);
        EXPECT_EQ(h.height, c.height);
        EXPECT_EQ(h.wholePictureBuffered, c.buffered);
        EXPECT_EQ(h.scans, c.scans);
        EXPECT_EQ(h.decoderBytes, c.decoderBytes);
    }
}

TEST(PictureHeaders, BrokenOrForeignHeadersAreNotUsable)
{
    const struct {
        const char* name;
        QByteArray bytes;
        PictureFormat format;
    } cases[] = {
        {"JPEG without a frame header", Raw({0xFF, 0xD8, 0xFF, 0xD9}), PictureFormat::Jpeg},
        {"JPEG with a height given later (DNL)", HandMadeJpeg(0xC0, 100, 0, 1), PictureFormat::Jpeg},
        {"JPEG cut inside its frame header", HandMadeJpeg(0xC0, 100, 50, 1).left(24), PictureFormat::Jpeg},
        {"JPEG ending before its first scan", HandMadeJpeg(0xC0, 8, 8, 0), PictureFormat::Jpeg},
        {"JPEG with two frame headers", HandMadeJpeg(0xC0, 8, 8, 0).chopped(2) + HandMadeJpeg(0xC0, 8, 8, 1).mid(2),
         PictureFormat::Jpeg},
        {"GIF with an empty screen", QByteArray("GIF89a\0\0\x10\0\0\0\0", 13), PictureFormat::Gif},
        {"GIF cut after the signature", QByteArray("GIF89a"), PictureFormat::Gif},
        {"PNG cut after its signature", QByteArray("\x89PNG\r\n\x1a\n", 8), PictureFormat::Png},
        {"text", QByteArray("not a picture"), PictureFormat::Unknown},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const PictureHeader h = HeaderOf(c.bytes);
        EXPECT_EQ(h.format, c.format);
        EXPECT_FALSE(h.Usable());
    }
}

TEST(PictureBudget, LimitsPixelsScansAndMemory)
{
    EXPECT_EQ(PictureMemoryBudget(0), std::uint64_t{1} << 30);
    EXPECT_EQ(PictureMemoryBudget(std::uint64_t{16} << 30), std::uint64_t{1} << 30);
    EXPECT_EQ(PictureMemoryBudget(std::uint64_t{2} << 30), std::uint64_t{512} << 20);

    const PictureBudget budget;  // 256 megapixels, 64 scans, 1 GiB
    const auto jpeg = [](std::int64_t w, std::int64_t h, int scans, std::uint64_t bytes) {
        PictureHeader header;
        header.format = PictureFormat::Jpeg;
        header.width = w;
        header.height = h;
        header.scans = scans;
        header.decoderBytes = bytes;
        return header;
    };
    const struct {
        const char* name;
        PictureHeader header;
        bool within;
    } cases[] = {
        {"200-megapixel phone photo, baseline", jpeg(16320, 12240, 1, 0), true},
        {"100-megapixel progressive photo", jpeg(12240, 8160, 10, 299'880'000), true},
        {"16384 x 16384", jpeg(16384, 16384, 1, 0), true},
        {"16384 x 16385", jpeg(16384, 16385, 1, 0), false},
        {"64 scans", jpeg(1000, 1000, 64, 3'000'000), true},
        {"65 scans", jpeg(1000, 1000, 65, 3'000'000), false},
        {"1 GiB of coefficients", jpeg(1000, 1000, 10, std::uint64_t{1} << 30), true},
        {"a byte more", jpeg(1000, 1000, 10, (std::uint64_t{1} << 30) + 1), false},
        {"20000 x 20000 baseline", jpeg(20000, 20000, 1, 0), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WithinBudget(c.header, budget), c.within) << c.name;
}

// Messages of the toolkit's JPEG decoder: a bomb it never sees says nothing.
std::mutex g_messagesLock;
QStringList g_decoderMessages;
void KeepDecoderMessages(QtMsgType, const QMessageLogContext& context, const QString& message)
{
    if (context.category && QByteArray(context.category).contains("jpeg")) {
        std::lock_guard lock(g_messagesLock);
        g_decoderMessages << message;
    }
}
QStringList DecoderMessages()
{
    std::lock_guard lock(g_messagesLock);
    return std::exchange(g_decoderMessages, {});
}

TEST(PictureBudget, BombsAreRefusedBeforeTheDecoderSeesThem)
{
    Dir d;
    const PageLook look{QSize(200, 150), 1.0, true, 0xFFFFFFFFu};
    const QtMessageHandler previous = qInstallMessageHandler(KeepDecoderMessages);
    for (int side : {40000, 30000, 20000}) {
        for (bool progressive : {true, false}) {
            const std::string name =
                std::to_string(side) + (progressive ? "-progressive" : "-baseline") + ".jpg";
            SCOPED_TRACE(name);
            const std::string path = d.Path(name);
            ASSERT_TRUE(phototest::WriteBytes(path, JpegBomb(side, side, progressive)));
            EXPECT_FALSE(PictureSize(path).isValid());
            EXPECT_TRUE(ReadPictureScaled(path, QSize(200, 200)).isNull());
            EXPECT_TRUE(ReadPicture(path).isNull());
            EXPECT_TRUE(RenderPage(path, look).isNull());
        }
    }
    qInstallMessageHandler(previous);
    const QStringList said = DecoderMessages();
    EXPECT_TRUE(said.isEmpty()) << said.join("\n").toStdString();
    // The same bomb under the budget does reach the decoder, which finds its
    // data missing and says so: the check above can see it. (A progressive
    // one is refused for its missing data before the decoder sees it.)
    qInstallMessageHandler(KeepDecoderMessages);
    const std::string small = d.Path("small-bomb.jpg");
    ASSERT_TRUE(phototest::WriteBytes(small, JpegBomb(2000, 2000, false)));
    EXPECT_FALSE(RenderPage(small, look).isNull());
    qInstallMessageHandler(previous);
    EXPECT_FALSE(DecoderMessages().isEmpty());
}

// A 100-megapixel photograph, stored progressive: a sky above brown earth.
QByteArray ProgressivePhoto(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        const QRgb c = y < h / 2 ? qRgb(60, 110, 220) : qRgb(140, 95, 50);
        for (int x = 0; x < w; ++x)
            line[x] = x < w / 12 && y < h / 12 ? qRgb(220, 30, 30) : c ^ ((x ^ y) & 7);
    }
    return phototest::Jpeg(img, 0, 80, true);
}

TEST(PictureBudget, A100MegapixelProgressivePhotoStillShows)
{
    Dir d;
    const std::string path = d.Path("phone.jpg");
    ASSERT_TRUE(phototest::WriteBytes(path, ProgressivePhoto(12240, 8160)));
    const PictureHeader header = ReadPictureHeader(path);
    ASSERT_TRUE(header.wholePictureBuffered);
    EXPECT_EQ(PictureSize(path), QSize(12240, 8160));
    // "Aspect Rate": 200 x 133.3 at (0, 8.3).
    const QImage page = RenderPage(path, {QSize(200, 150), 1.0, true, 0xFFFFFFFFu});
    ASSERT_FALSE(page.isNull());
    EXPECT_EQ(page.pixel(100, 4), 0xFFFFFFFFu);
    const auto near = [](QRgb a, QRgb b) {
        return std::abs(qRed(a) - qRed(b)) <= 24 && std::abs(qGreen(a) - qGreen(b)) <= 24 &&
               std::abs(qBlue(a) - qBlue(b)) <= 24;
    };
    EXPECT_TRUE(near(page.pixel(4, 12), qRgb(220, 30, 30)));
    EXPECT_TRUE(near(page.pixel(100, 40), qRgb(60, 110, 220)));
    EXPECT_TRUE(near(page.pixel(100, 120), qRgb(140, 95, 50)));
}

}  // namespace
}  // namespace marlowen
