/*
 * Provides repeatable noise, key flattening, fonts, canvases and file output for the drawings.
 * Hash01 and ValueNoise depend on their arguments alone, while Random advances its state with each
 * number, so the order of draws matters there. For keyed pictures FlattenOverKey has to run before
 * AddGrain, which recognises the key by its exact value.
 */
#include "art_common.h"

#include <QFile>
#include <QImageWriter>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace marlowen::art {

uint64_t Random::Next() {
    uint64_t z = (m_lState += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

double Random::Uniform(double lo, double hi) {
    // The shift leaves 53 bits, as many as a double holds exactly; dividing by 2^53 gives a value
    // below 1.
    return lo + (hi - lo) * static_cast<double>(Next() >> 11) * (1.0 / 9007199254740992.0);
}

int Random::Int(int lo, int hi) {
    // Needs lo <= hi. Int(3, 5) takes the remainder by 3, so 0 to 2 become 3 to 5.
    return lo + static_cast<int>(Next() % static_cast<uint64_t>(hi - lo + 1));
}

double Hash01(int x, int y, uint32_t seed) {
    // Unsigned arithmetic wraps, so negative coordinates are fine too.
    uint32_t h = static_cast<uint32_t>(x) * 0x8DA6B343u ^ static_cast<uint32_t>(y) * 0xD8163841u ^ seed * 0xCB1AB31Fu;
    h ^= h >> 13;
    h *= 0x5BD1E995u;
    h ^= h >> 15;
    return static_cast<double>(h & 0xFFFFFF) / 16777216.0;
}

double ValueNoise(double x, double y, double cell, uint32_t seed) {
    const double fx = x / cell, fy = y / cell;
    // floor, unlike a plain cast, puts -0.5 in cell -1, so the noise continues evenly below zero.
    const int ix = static_cast<int>(std::floor(fx)), iy = static_cast<int>(std::floor(fy));
    const double tx = fx - ix, ty = fy - iy;
    // Eases the blend so that it is flat at lattice points and cells join without creases; 0.25
    // becomes 0.15625.
    const double sx = tx * tx * (3 - 2 * tx), sy = ty * ty * (3 - 2 * ty);
    const double a = Hash01(ix, iy, seed), b = Hash01(ix + 1, iy, seed);
    const double c = Hash01(ix, iy + 1, seed), d = Hash01(ix + 1, iy + 1, seed);
    return (a + (b - a) * sx) + ((c + (d - c) * sx) - (a + (b - a) * sx)) * sy;
}

QImage FlattenOverKey(const QImage& drawing, QRgb key, QColor rim) {
    // Undoes premultiplication; otherwise mix would apply alpha to the colours twice.
    const QImage source = drawing.convertToFormat(QImage::Format_ARGB32);
    QImage out(source.size(), QImage::Format_RGB32);
    for (int y = 0; y < source.height(); ++y) {
        const QRgb* in = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        QRgb* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < source.width(); ++x) {
            const int a = qAlpha(in[x]);
            if (a < 128) {
                line[x] = key;
                continue;
            }
            // Adding 127 rounds to nearest: 200 over 40 at alpha 128 gives 120.
            auto mix = [a](int top, int under) { return (top * a + under * (255 - a) + 127) / 255; };
            line[x] = qRgb(mix(qRed(in[x]), rim.red()), mix(qGreen(in[x]), rim.green()), mix(qBlue(in[x]), rim.blue()));
        }
    }
    return out;
}

void AddGrain(QImage& image, int amount, uint32_t seed, QRgb skip) {
    for (int y = 0; y < image.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (skip != 0 && line[x] == skip) continue;
            // One offset from -amount to amount serves all three channels, so brightness changes
            // rather than hue.
            const int d = static_cast<int>(std::lround((Hash01(x, y, seed) - 0.5) * 2 * amount));
            auto c = [d](int v) { return std::clamp(v + d, 0, 255); };
            line[x] = qRgba(c(qRed(line[x])), c(qGreen(line[x])), c(qBlue(line[x])), qAlpha(line[x]));
        }
    }
}

QFont SerifFont(double pixelSize, bool bold, bool italic) {
    QFont font;
    font.setFamilies({"Bookman Old Style", "URW Bookman", "P052", "C059", "DejaVu Serif", "serif"});
    font.setPixelSize(static_cast<int>(std::lround(pixelSize)));
    font.setBold(bold);
    font.setItalic(italic);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

QFont SansFont(double pixelSize, bool bold) {
    QFont font;
    font.setFamilies({"Verdana", "DejaVu Sans", "Nimbus Sans", "sans-serif"});
    font.setPixelSize(static_cast<int>(std::lround(pixelSize)));
    font.setBold(bold);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

QImage NewCanvas(int width, int height, QColor fill) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(fill);
    return image;
}

// The class declares image before p, so the canvas exists when the painter attaches.
Sketch::Sketch(int width, int height, QColor fill) : image(NewCanvas(width, height, fill)), p(&image) {
    p.setRenderHint(QPainter::Antialiasing);
}

QImage Sketch::Finish(int grain, uint32_t seed) {
    // Painting must end before the pixels are changed and moved out. The image is gone afterwards,
    // so call Finish once.
    if (p.isActive()) p.end();
    if (grain > 0) AddGrain(image, grain, seed);
    return std::move(image);
}

void Save(const QImage& image, const QString& path, const char* format, int quality) {
    QImageWriter writer(path, format);
    // A negative quality leaves the writer's default.
    if (quality >= 0) writer.setQuality(quality);
    if (!writer.write(image))
        throw std::runtime_error("cannot write " + path.toStdString() + ": " + writer.errorString().toStdString());
}

void SaveBytes(const QByteArray& bytes, const QString& path) {
    QFile file(path);
    // A short write counts as a failure too.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + path.toStdString());
}

}  // namespace marlowen::art
