// Writes the picture fuzzer's seeds into a folder: BMP files of every
// storage the decoder takes (the tests' own fixtures) and small JPEGs,
// baseline and progressive. fuzz/run.sh runs it before each run.
#include <QBuffer>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImage>

#include "bmp_fixture.h"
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
    return ok ? 0 : 1;
}
