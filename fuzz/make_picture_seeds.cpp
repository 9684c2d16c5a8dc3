// Writes the picture fuzzer's seeds into a folder: BMP files of every
// storage the decoder takes (the tests' own fixtures), small JPEGs,
// baseline and progressive, and small pictures of every other format made
// by the formats' own tools (PNG of each kind, WebP lossy, lossless and
// animated, HEIC upright and turned, HEIC of several pictures, AVIF with
// alpha), with headers of each promising 40000 x 40000. fuzz/run.sh runs
// it before each run; a tool that is missing fails it.
#include <QBuffer>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImage>

#include <cstdio>
#include <string>

#include "bmp_fixture.h"
#include "format_pictures.h"
#include "bomb_fixture.h"
#include "photo_fixture.h"

using namespace marlowen;

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    dir.mkpath(".");
    int n = 0;
    const auto write = [&](const QByteArray& bytes) {
        QFile f(dir.filePath(QString("seed-%1").arg(n++)));
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
    };
    using bmptest::Bmp;
    using bmptest::Bytes;
    const std::vector<std::uint32_t> palette{0x102030, 0xFF0000, 0x00FF00, 0x0000FF};
    bool ok = true;
    ok &= write(Bmp({2, 2, 24, 0, 40, {}, {}, Bytes({255, 0, 0, 255, 255, 255, 0, 0, 0, 0, 255, 0, 255, 0, 0, 0})}));
    ok &= write(Bmp({2, -2, 32, 3, 124, {}, {0xFF000000u, 0xFF0000u, 0xFF00u}, QByteArray(16, '\x7f')}));
    ok &= write(Bmp({2, 2, 16, 3, 40, {}, {0xF800, 0x07E0, 0x001F}, QByteArray(8, '\x5a')}));
    ok &= write(Bmp({4, 3, 8, 1, 40, palette, {}, Bytes({1, 2, 0, 2, 2, 1, 1, 3, 0, 0, 0, 3, 1, 2, 3, 0, 0, 1})}));
    ok &= write(Bmp({4, 2, 4, 2, 40, palette, {}, Bytes({0, 3, 0x12, 0x10, 0, 2, 0, 1, 1, 0x30, 0, 1})}));
    ok &= write(Bmp({3, 3, 1, 0, 12, {0xFFFFFF, 0}, {}, Bytes({0x40, 0, 0, 0, 0xA0, 0, 0, 0, 0x40, 0, 0, 0})}));
    ok &= write(bombtest::SmallJpeg(false));
    ok &= write(bombtest::SmallJpeg(true));
    // Metadata the decoder is not given: a comment, an EXIF orientation and
    // an ICC-like segment before the frame, a comment where the first
    // scan's data starts.
    QByteArray tagged = bombtest::SmallJpeg(true);
    tagged.insert(tagged.indexOf("\xFF\xDA", 2) + 2 + 12, QByteArray("\xFF\xFE\x00\x05" "abc", 7));
    tagged.insert(2, phototest::ExifOrientationSegment(6) + QByteArray("\xFF\xE2\x00\x06ICC_", 8) +
                         QByteArray("\xFF\xFE\x00\x02", 4));
    ok &= write(tagged);
    // A PNG with text chunks, which its decoder is not given.
    QImage png(4, 3, QImage::Format_RGB32);
    png.fill(0x336699);
    png.setText("Comment", "a picture");
    png.setText("Description", QString(300, 'd'));
    QByteArray pngBytes;
    QBuffer pngBuffer(&pngBytes);
    pngBuffer.open(QIODevice::WriteOnly);
    ok &= png.save(&pngBuffer, "PNG");
    ok &= write(pngBytes);
    ok &= write(QByteArray("GIF89a\x10\0\x10\0\0\0\0;", 14));

    // Today's formats, written by their tools into the folder and kept as
    // seeds when the tool succeeded.
    using namespace formatpictures;
    const QImage scene = PhotoScene(32, 24), cutOut = PhotoSceneWithAlpha(32, 24);
    const auto made = [&](const char* name, const std::string& error) {
        if (!error.empty()) {
            std::fprintf(stderr, "picture_fuzz_seeds: %s: %s\n", name, error.c_str());
            return false;
        }
        return QFile::rename(dir.filePath(name), dir.filePath(QString("seed-%1").arg(n++)));
    };
    const auto at = [&](const char* name) { return dir.filePath(name).toStdString(); };
    ok &= made("a.png", WritePng(at("a.png"), cutOut));
    ok &= made("b.png", WritePng(at("b.png"), scene, PngKind::Palette));
    ok &= made("c.png", WritePng(at("c.png"), scene, PngKind::Deep));
    ok &= made("d.png", WritePng(at("d.png"), scene, PngKind::Interlaced));
    ok &= made("a.webp", WriteWebp(at("a.webp"), scene, WebpKind::Lossy, 50));
    ok &= made("b.webp", WriteWebp(at("b.webp"), cutOut, WebpKind::Lossy, 50));
    ok &= made("c.webp", WriteWebp(at("c.webp"), cutOut, WebpKind::Lossless));
    ok &= made("d.webp", WriteAnimatedWebp(at("d.webp"), {scene, PhotoScene(32, 24, 5)}));
    ok &= made("a.heic", WriteHeic(at("a.heic"), scene, {30}));
    ok &= made("b.heic", WriteHeic(at("b.heic"), PhotoScene(64, 128), {30, false, 6, HeifTurn::Container}));
    ok &= made("c.heic", WriteHeic(at("c.heic"), PhotoScene(24, 32), {30, false, 6, HeifTurn::ExifOnly}));
    ok &= made("d.heic", WriteHeicSeveral(at("d.heic"), {scene, PhotoScene(16, 16, 3)}, 30));
    ok &= made("a.avif", WriteAvif(at("a.avif"), cutOut, 30));
    ok &= write(PngPromising(40000, 40000));
    for (int kind : {0, 1, 2}) {
        std::string error;
        const QByteArray bomb =
            kind == 0 ? WebpPromising(40000, 40000, &error) : HeifPromising(40000, 40000, kind == 2, &error);
        ok &= error.empty() && write(bomb);
    }
    return ok ? 0 : 1;
}
