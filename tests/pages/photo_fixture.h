#pragma once

// Photographs as phones make them, generated at run time: a sky that
// darkens upwards, hills, a textured field with sensor noise, a few hard
// edges, stored as JPEG with an EXIF orientation tag. "Up" is always where
// the sky is: blue at the top of the upright picture, brown earth at the
// bottom, and a red marker in the upright top-left corner.

#include <QBuffer>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QTransform>
#include <cmath>
#include <cstdint>
#include <string>

namespace marlowen::phototest {

// The upright scene, w x h pixels.
inline QImage UprightScene(int w, int h, std::uint32_t seed = 1)
{
    QImage img(w, h, QImage::Format_RGB32);
    std::uint32_t noise = seed * 2654435761u + 1;
    const int horizon = h * 45 / 100;
    const int marker = std::max(2, std::min(w, h) / 12);
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        // The hills' edge wanders a little with x.
        for (int x = 0; x < w; ++x) {
            noise = noise * 1664525u + 1013904223u;
            const int grain = static_cast<int>((noise >> 27) & 15) - 8;  // sensor noise
            const int hill = horizon + static_cast<int>((h / 14) * std::sin(x * 6.0 / w) * std::sin(x * 2.3 / w + 1));
            int r, g, b;
            if (x < marker && y < marker) {
                r = 220, g = 30, b = 30;  // the top-left marker
            } else if (y < hill) {
                const int t = 255 * y / std::max(1, hill);
                r = 40 + t / 3, g = 90 + t / 3, b = 200 + t / 8;  // sky
            } else {
                // A field with furrows: fine texture that a bad shrink turns to moiré.
                const int furrow = ((x + y / 3) / 3) % 2 ? 18 : -18;
                r = 130 + furrow, g = 90 + furrow / 2, b = 50;
            }
            line[x] = qRgb(std::clamp(r + grain, 0, 255), std::clamp(g + grain, 0, 255), std::clamp(b + grain, 0, 255));
        }
    }
    return img;
}

// The stored pixels that EXIF `orientation` turns into `upright`.
inline QImage StoredFor(const QImage& upright, int orientation)
{
    // The inverse of each orientation's transformation.
    switch (orientation) {
    case 2: return upright.mirrored(true, false);
    case 3: return upright.transformed(QTransform().rotate(180));
    case 4: return upright.mirrored(false, true);
    case 5: return upright.transformed(QTransform().rotate(90)).mirrored(true, false);   // transpose
    case 6: return upright.transformed(QTransform().rotate(-90));
    case 7: return upright.transformed(QTransform().rotate(-90)).mirrored(true, false);  // transverse
    case 8: return upright.transformed(QTransform().rotate(90));
    default: return upright;
    }
}

// An EXIF segment (APP1) holding only the orientation tag, big-endian.
inline QByteArray ExifOrientationSegment(int orientation)
{
    QByteArray tiff("MM\x00\x2A\x00\x00\x00\x08", 8);                      // header, IFD0 at 8
    tiff += QByteArray("\x00\x01", 2);                                        // one entry
    tiff += QByteArray("\x01\x12\x00\x03\x00\x00\x00\x01", 8);               // Orientation, SHORT, 1
    tiff += static_cast<char>(0);
    tiff += static_cast<char>(orientation);
    tiff += QByteArray(2, '\0');                                              // value padding
    tiff += QByteArray(4, '\0');                                              // no next IFD
    const QByteArray payload = QByteArray("Exif\x00\x00", 6) + tiff;
    const int length = static_cast<int>(payload.size()) + 2;
    QByteArray segment;
    segment += static_cast<char>(0xFF);
    segment += static_cast<char>(0xE1);
    segment += static_cast<char>(length >> 8);
    segment += static_cast<char>(length & 0xFF);
    return segment + payload;
}

// JPEG bytes of `stored`, tagged with `orientation` (0: no EXIF at all),
// baseline or progressive.
inline QByteArray Jpeg(const QImage& stored, int orientation, int quality = 90, bool progressive = false)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(quality);
    writer.setProgressiveScanWrite(progressive);
    writer.write(stored);
    buffer.close();
    if (orientation > 0)
        bytes.insert(2, ExifOrientationSegment(orientation));  // right after SOI
    return bytes;
}

// A scratch folder that goes with the test.
struct ScratchDir {
    QTemporaryDir dir;
    std::string Path(const std::string& name) const
    {
        return QDir(dir.path()).filePath(QString::fromStdString(name)).toStdString();
    }
};

inline bool WriteBytes(const std::string& path, const QByteArray& bytes)
{
    QFile f(QString::fromStdString(path));
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// A photograph of upright size w x h, stored as a phone stores it with
// `orientation`, written to `path`.
inline bool WritePhoto(const std::string& path, int w, int h, int orientation, int quality = 90)
{
    return WriteBytes(path, Jpeg(StoredFor(UprightScene(w, h), orientation), orientation, quality));
}

// The peak signal-to-noise ratio of two pictures of one size over their
// red, green and blue, in dB; 99 for equal ones, 0 for different sizes.
inline double Psnr(const QImage& a, const QImage& b)
{
    if (a.size() != b.size() || a.isNull())
        return 0;
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col) {
            const double dr = qRed(p[col]) - qRed(q[col]);
            const double dg = qGreen(p[col]) - qGreen(q[col]);
            const double db = qBlue(p[col]) - qBlue(q[col]);
            sum += dr * dr + dg * dg + db * db;
        }
    }
    const double mse = sum / (3.0 * x.width() * x.height());
    return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

}  // namespace marlowen::phototest
