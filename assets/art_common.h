// Helpers shared by the drawings: deterministic noise and randomness, fonts,
// colour-key flattening and saving.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QString>

#include <cstdint>

namespace marlowen::art {

// The see-through colour of the book window and of the binding strips.
inline constexpr QRgb kBookKey = 0xFF4E61BC;
inline constexpr QRgb kStripKey = 0xFFFF0000;

// A small seeded generator (splitmix64): the same numbers on every machine,
// unlike the standard library's distributions.
class Random {
public:
    explicit Random(uint64_t seed) : m_lState(seed) {}
    uint64_t Next();
    double Uniform(double lo = 0.0, double hi = 1.0);  // in [lo, hi)
    int Int(int lo, int hi);                           // in [lo, hi]

private:
    uint64_t m_lState;
};

// A repeatable value in [0, 1) for a lattice point.
double Hash01(int x, int y, uint32_t seed);
// Smooth value noise in [0, 1), lattice cells of `cell` pixels.
double ValueNoise(double x, double y, double cell, uint32_t seed);

// Turns a drawing on a transparent canvas into an opaque picture with a
// colour key: pixels that are less than half covered become exactly the key,
// the others are laid over `rim` (the colour of the drawing's outer edge), so
// anti-aliasing never blends anything towards the key.
QImage FlattenOverKey(const QImage& drawing, QRgb key, QColor rim);

// Adds a little random brightness to every pixel that is not the key colour.
void AddGrain(QImage& image, int amount, uint32_t seed, QRgb skip = 0);

QFont SerifFont(double pixelSize, bool bold, bool italic);
QFont SansFont(double pixelSize, bool bold);

QImage NewCanvas(int width, int height, QColor fill);

// A canvas with an anti-aliased painter on it. Finish ends the painting,
// adds grain when asked and hands the picture over.
class Sketch {
public:
    Sketch(int width, int height, QColor fill);
    QImage Finish(int grain = 0, uint32_t seed = 0);

    QImage image;
    QPainter p;
};

// Saves or throws std::runtime_error naming the file.
void Save(const QImage& image, const QString& path, const char* format = "PNG", int quality = -1);
void SaveBytes(const QByteArray& bytes, const QString& path);

}  // namespace marlowen::art
