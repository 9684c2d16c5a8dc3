// The pictures the formats' tests are made of: each tool makes the file it
// is asked for, upright, with its alpha, its orientation where it was asked
// to keep it, and the bombs' headers promise what they should.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cmath>
#include <functional>
#include <string>

#include "format_pictures.h"
#include "photo_fixture.h"

namespace marlowen {
namespace {

using namespace formatpictures;

struct Generated {
    const char* name;
    std::function<std::string(const std::string&)> make;
    QSize upright;
    bool alpha;
};

TEST(FormatPictures, EachToolMakesTheUprightPictureItWasAskedFor)
{
    const QImage landscape = PhotoScene(240, 160);
    const QImage portrait = PhotoScene(160, 240);
    const QImage cutOut = PhotoSceneWithAlpha(240, 160);
    const Generated cases[] = {
        {"turned.jpeg", [&](const std::string& p) { return WriteJpeg(p, portrait, 6); }, {160, 240}, false},
        {"mirrored.jpg", [&](const std::string& p) { return WriteJpeg(p, landscape, 2); }, {240, 160}, false},
        {"screen.png", [&](const std::string& p) { return WritePng(p, landscape); }, {240, 160}, false},
        {"alpha.png", [&](const std::string& p) { return WritePng(p, cutOut); }, {240, 160}, true},
        {"palette.png", [&](const std::string& p) { return WritePng(p, landscape, PngKind::Palette); }, {240, 160}, false},
        {"deep.png", [&](const std::string& p) { return WritePng(p, landscape, PngKind::Deep); }, {240, 160}, false},
        {"adam7.png", [&](const std::string& p) { return WritePng(p, landscape, PngKind::Interlaced); }, {240, 160}, false},
        {"lossy.webp", [&](const std::string& p) { return WriteWebp(p, landscape); }, {240, 160}, false},
        {"lossy-alpha.webp", [&](const std::string& p) { return WriteWebp(p, cutOut); }, {240, 160}, true},
        {"lossless.webp",
         [&](const std::string& p) { return WriteWebp(p, cutOut, WebpKind::Lossless); }, {240, 160}, true},
        {"animated.webp",
         [&](const std::string& p) { return WriteAnimatedWebp(p, {landscape, PhotoScene(240, 160, 7)}); },
         {240, 160}, false},
        {"phone.heic",
         [&](const std::string& p) { return WriteHeic(p, portrait, {90, false, 6, HeifTurn::Container}); },
         {160, 240}, false},
        {"flipped.heic",
         [&](const std::string& p) { return WriteHeic(p, landscape, {90, false, 4, HeifTurn::Container}); },
         {240, 160}, false},
        {"lossless.heic", [&](const std::string& p) { return WriteHeic(p, landscape, {90, true}); }, {240, 160}, false},
        {"several.heic",
         [&](const std::string& p) { return WriteHeicSeveral(p, {landscape, PhotoScene(100, 100, 3)}); },
         {240, 160}, false},
        {"cut-out.avif", [&](const std::string& p) { return WriteAvif(p, cutOut); }, {240, 160}, true},
    };
    phototest::ScratchDir d;
    for (const Generated& c : cases) {
        const std::string path = d.Path(c.name);
        ASSERT_EQ(c.make(path), "") << c.name;
        std::string error;
        const QImage decoded = ReferenceDecode(path, &error);
        ASSERT_EQ(error, "") << c.name;
        EXPECT_EQ(decoded.size(), c.upright) << c.name;
        EXPECT_EQ(UprightSceneFault(decoded), "") << c.name;
        if (c.alpha) {
            // The hole in the lower right is clear, the middle opaque.
            EXPECT_EQ(qAlpha(decoded.pixel(c.upright.width() * 3 / 4, c.upright.height() * 3 / 4)), 0) << c.name;
            EXPECT_EQ(qAlpha(decoded.pixel(c.upright.width() / 2, c.upright.height() / 4)), 255) << c.name;
        } else {
            EXPECT_EQ(qAlpha(decoded.pixel(c.upright.width() * 3 / 4, c.upright.height() * 3 / 4)), 255) << c.name;
        }
    }
}

// What the files say in their bytes: a turned HEIC by its container, or by
// its EXIF alone (which the format's own decoder does not follow).
TEST(FormatPictures, HeicOrientationIsWhereItWasAskedFor)
{
    phototest::ScratchDir d;
    const QImage portrait = PhotoScene(160, 240);
    const std::string container = d.Path("container.heic"), exif = d.Path("exif.heic");
    ASSERT_EQ(WriteHeic(container, portrait, {90, false, 6, HeifTurn::Container}), "");
    ASSERT_EQ(WriteHeic(exif, portrait, {90, false, 6, HeifTurn::ExifOnly}), "");
    auto bytes = [](const std::string& path) {
        QFile f(QString::fromStdString(path));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray turned = bytes(container), tagged = bytes(exif);
    EXPECT_TRUE(turned.contains("irot"));
    // Its size is the stored one, as phones give it: 240 x 160.
    const qsizetype ispe = turned.indexOf("ispe");
    ASSERT_GT(ispe, 0);
    EXPECT_EQ(turned.mid(ispe + 8, 8), QByteArray("\x00\x00\x00\xF0\x00\x00\x00\xA0", 8));
    EXPECT_TRUE(turned.contains(QByteArray("MM\x00\x2A", 4)));
    EXPECT_FALSE(tagged.contains("irot"));
    EXPECT_FALSE(tagged.contains("imir"));
    // Orientation 6 in the EXIF of both: the entry 0112, SHORT, 1, value 6.
    const QByteArray entry("\x01\x12\x00\x03\x00\x00\x00\x01\x00\x06", 10);
    EXPECT_TRUE(turned.contains(entry));
    EXPECT_TRUE(tagged.contains(entry));
    // The format's own decoder shows the stored pixels of the EXIF-only one.
    std::string error;
    EXPECT_EQ(ReferenceDecode(exif, &error).size(), QSize(240, 160)) << error;
}

TEST(FormatPictures, BombsPromiseTheirSizeInFewBytes)
{
    const QByteArray png = PngPromising(40000, 40000);
    ASSERT_GT(png.size(), 33);
    EXPECT_EQ(png.mid(12, 12), QByteArray("IHDR\x00\x00\x9C\x40\x00\x00\x9C\x40", 12));
    std::string error;
    const QByteArray webp = WebpPromising(40000, 40000, &error);
    ASSERT_EQ(error, "");
    EXPECT_LT(webp.size(), 2000);
    EXPECT_EQ(webp.mid(12, 4), QByteArray("VP8X"));
    EXPECT_EQ(webp.mid(20, 1), QByteArray("\x02"));                           // an animation
    EXPECT_EQ(webp.mid(24, 6), QByteArray("\x3F\x9C\x00\x3F\x9C\x00", 6));  // 39999 twice, little-endian
    EXPECT_EQ(webp.mid(30, 4), QByteArray("ANIM"));
    EXPECT_EQ(webp.mid(44, 4), QByteArray("ANMF"));
    // The first frame at the top left, 16 x 16, for 100 ms, then its bitstream.
    EXPECT_EQ(webp.mid(52, 16), QByteArray("\0\0\0\0\0\0\x0F\0\0\x0F\0\0\x64\0\0\0", 16));
    EXPECT_EQ(webp.mid(68, 4), QByteArray("VP8 "));
    // libwebp's own tool takes it for what it is.
    phototest::ScratchDir d;
    ASSERT_TRUE(phototest::WriteBytes(d.Path("bomb.webp"), webp));
    QProcess webpmux;
    webpmux.start("webpmux", {"-info", QString::fromStdString(d.Path("bomb.webp"))});
    ASSERT_TRUE(webpmux.waitForFinished(60000)) << "webpmux is missing: install the Debian package webp";
    const QByteArray info = webpmux.readAllStandardOutput();
    EXPECT_EQ(webpmux.exitCode(), 0) << info.toStdString();
    EXPECT_TRUE(info.contains("Canvas size: 40000 x 40000")) << info.toStdString();
    EXPECT_TRUE(info.contains("Number of frames: 1")) << info.toStdString();
    // The RIFF length is the file's, as a complete WebP's is.
    const auto byte = [&](int i) { return static_cast<qsizetype>(static_cast<unsigned char>(webp[i])); };
    EXPECT_EQ(byte(4) | byte(5) << 8 | byte(6) << 16 | byte(7) << 24, webp.size() - 8);
    for (bool avif : {false, true}) {
        const QByteArray heif = HeifPromising(40000, 40000, avif, &error);
        ASSERT_EQ(error, "");
        EXPECT_LT(heif.size(), 8000);
        const qsizetype ispe = heif.indexOf("ispe");
        ASSERT_GT(ispe, 0);
        EXPECT_EQ(heif.mid(ispe + 8, 8), QByteArray("\x00\x00\x9C\x40\x00\x00\x9C\x40", 8));
    }
}

}  // namespace
}  // namespace marlowen
