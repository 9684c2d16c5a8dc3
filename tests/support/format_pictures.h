#pragma once

// Pictures in today's formats, made at run time as cameras, phones and
// websites make them: the photo-like scene of photo_fixture.h (sky at the
// top, earth at the bottom, a red marker in the upright top-left corner)
// stored as JPEG with an EXIF orientation, PNG, WebP (lossy and lossless,
// with alpha), HEIC (with its orientation in the container, or in EXIF
// only) and AVIF with alpha, written by the formats' own tools: Qt's
// writers, ImageMagick's convert, cwebp and heif-enc (libheif for a HEIC
// turned by its container).
//
// Every writer returns an empty string when the file is written, or says
// why not, naming the tool and the Debian package that brings it: a test
// asserts it is empty, so a missing tool fails the test, never skips it.

#include <QByteArray>
#include <QImage>
#include <cstdint>
#include <string>
#include <vector>

namespace marlowen::formatpictures {

// The photo-like scene, upright, w x h, opaque.
QImage PhotoScene(int w, int h, std::uint32_t seed = 1);

// The scene with an alpha channel, as a cut-out: opaque in the middle,
// fading to fully transparent towards the left and right edges, with a
// fully transparent round hole in the lower right quarter. The red marker
// stays opaque.
QImage PhotoSceneWithAlpha(int w, int h, std::uint32_t seed = 1);

// The stored pixels that EXIF orientation `orientation` (1 to 8) turns
// into `upright`.
QImage StoredFor(const QImage& upright, int orientation);

// A JPEG of `upright`, its pixels stored turned so that `orientation`
// (1 to 8; 0 writes no EXIF at all) shows them upright.
std::string WriteJpeg(const std::string& path, const QImage& upright, int orientation = 1, int quality = 92);

enum class PngKind {
    Truecolour,  // 8 bits a channel, alpha kept when the picture has it (Qt)
    Palette,     // 256 colours at most (ImageMagick's PNG8)
    Deep,        // 16 bits a channel (ImageMagick)
    Interlaced,  // Adam7 (ImageMagick)
};
std::string WritePng(const std::string& path, const QImage& image, PngKind kind = PngKind::Truecolour);

enum class WebpKind {
    Lossy,     // cwebp -q quality; alpha kept when the picture has it
    Lossless,  // cwebp -lossless; alpha kept
};
std::string WriteWebp(const std::string& path, const QImage& image, WebpKind kind = WebpKind::Lossy,
                      int quality = 95);

// An animated WebP of these frames (img2webp), 100 ms each.
std::string WriteAnimatedWebp(const std::string& path, const std::vector<QImage>& frames);

// Where a HEIC says which way is up.
enum class HeifTurn {
    Container,  // irot/imir in the container, and the same in EXIF, as phones write it
    ExifOnly,   // EXIF alone, as heif-enc 1.15 makes from a turned JPEG
};
struct HeifOptions {
    int quality = 90;
    bool lossless = false;  // 4:4:4 in RGB: bit-exact
    int orientation = 1;    // 1 to 8, as EXIF numbers them
    HeifTurn turn = HeifTurn::Container;
};
// A HEIC of `upright`, stored turned as `options.orientation` says. One
// turned a quarter by its container must be at least 64 pixels a side as
// stored (libheif's encoder wraps a smaller one in a grid).
std::string WriteHeic(const std::string& path, const QImage& upright, const HeifOptions& options = {});
// A HEIC holding several pictures, the first of them its primary one.
std::string WriteHeicSeveral(const std::string& path, const std::vector<QImage>& pictures, int quality = 90);
// An AVIF of `image` (heif-enc -A), alpha kept when the picture has it.
std::string WriteAvif(const std::string& path, const QImage& image, int quality = 90);

// The picture a file holds, upright and at full size, as the format's own
// reference decoder gives it (dwebp, heif-convert, Qt for JPEG and PNG),
// in ARGB32 with its alpha: what a page of it should look like. Null, with
// `error` set, when it cannot be decoded.
QImage ReferenceDecode(const std::string& path, std::string* error = nullptr);

// Small files whose header promises a w x h picture and that hold next to
// no pixels: a PNG's IHDR and a few bytes of IDAT without IEND; a WebP
// animation on a w x h canvas whose first frame is 16 x 16 (cwebp makes
// it: empty, with `error` set, when it cannot). w and h up to 16777216.
QByteArray PngPromising(int w, int h);
QByteArray WebpPromising(int w, int h, std::string* error = nullptr);
// A small real HEIC (or AVIF) whose primary picture's stored size (its
// ispe property) is rewritten to w x h. Empty, with `error` set, when
// heif-enc cannot make the small one.
QByteArray HeifPromising(int w, int h, bool avif = false, std::string* error = nullptr);

// "" when `picture` shows the photo-like scene upright, at any size: the
// red marker in its top-left corner and not in its top-right one, sky
// along the top, earth along the bottom; otherwise what it shows instead.
std::string UprightSceneFault(const QImage& picture);

// The mean of each block of `src` (a whole number of pixels each way) on
// a w x h picture: what a page of it should show.
QImage AreaAverage(const QImage& src, int w, int h);

// `image` drawn over an opaque background, in RGB32.
QImage Flatten(const QImage& image, QRgb background);

// The peak signal-to-noise ratio of `b` against `a` (same size), in dB
// over the three colour channels; 99 for identical pictures.
double Psnr(const QImage& a, const QImage& b);

}  // namespace marlowen::formatpictures
