/*
 * Copies, scales, colour-keys and shears rectangles between images, and reads or sets single
 * pixels, with coordinates in the program's pixels whatever an image's device pixel ratio. BitBlt
 * and TransparentBlt work straight on 32-bit scan lines when both images have ratio 1; otherwise
 * the source rectangle is converted to image pixels and QPainter draws it. StretchBlt passes
 * unscaled copies on to BitBlt. Nothing is kept between calls.
 */
#include "platform/blits.h"

#include <QPainter>
#include <QTransform>
#include <algorithm>

namespace marlowen {

namespace {

// Guards the paths that index scan lines directly: there a program pixel must be exactly one image
// pixel.
bool Plain(const QImage& a, const QImage& b)
{
    return a.devicePixelRatio() == 1.0 && b.devicePixelRatio() == 1.0;
}

// A rectangle of the program's pixels in an image's own pixels.
QRectF InImagePixels(const QImage& img, qreal x, qreal y, qreal w, qreal h)
{
    const qreal r = img.devicePixelRatio();
    return {x * r, y * r, w * r, h * r};
}

}  // namespace

void BitBlt(QImage& dst, int x, int y, int w, int h, const QImage& src, int sx, int sy)
{
    if (!Plain(dst, src)) {
        // High-resolution images: the same copy, in the program's pixels.
        QPainter p(&dst);
        // Source mode overwrites the target instead of blending with it.
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(QRectF(x, y, w, h), src, InImagePixels(src, sx, sy, w, h));
        return;
    }
    // Clip against the source, then the target.
    if (sx < 0) { x -= sx; w += sx; sx = 0; }
    if (sy < 0) { y -= sy; h += sy; sy = 0; }
    // Cutting the left or top edge shifts both rectangles together, so pixels keep their places: x
    // = -4, sx = 0, w = 10 becomes x = 0, sx = 4, w = 6.
    if (x < 0) { sx -= x; w += x; x = 0; }
    if (y < 0) { sy -= y; h += y; y = 0; }
    w = std::min({w, src.width() - sx, dst.width() - x});
    h = std::min({h, src.height() - sy, dst.height() - y});
    if (w <= 0 || h <= 0)
        return;
    // This handle shares or owns the source pixels. If src and dst are the same image, the first
    // scanLine call on dst detaches it, so overlapping copies still read the old pixels.
    const QImage s = src.format() == QImage::Format_RGB32 ? src : src.convertToFormat(QImage::Format_RGB32);
    for (int row = 0; row < h; ++row) {
        const auto* from = reinterpret_cast<const QRgb*>(s.constScanLine(sy + row)) + sx;
        // Pixels are written as whole QRgb values, so dst must have a 32-bit format.
        auto* to = reinterpret_cast<QRgb*>(dst.scanLine(y + row)) + x;
        std::copy(from, from + w, to);
    }
}

void StretchBlt(QImage& dst, int x, int y, int w, int h, const QImage& src, int sx, int sy, int sw,
                int sh, StretchMode mode)
{
    if (w == 0 || h == 0 || sw <= 0 || sh <= 0 || src.isNull())
        return;
    // Without scaling both modes give the same result, so the copy skips the painter's filtering.
    if (w == sw && h == sh) {
        BitBlt(dst, x, y, w, h, src, sx, sy);
        return;
    }
    QPainter p(&dst);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.setRenderHint(QPainter::SmoothPixmapTransform, mode == StretchMode::Halftone);
    p.drawImage(QRectF(x, y, w, h), src, InImagePixels(src, sx, sy, sw, sh));
}

void TransparentBlt(QImage& dst, int x, int y, int w, int h, const QImage& src, int sx, int sy,
                    int sw, int sh, QRgb key)
{
    if (w <= 0 || h <= 0 || sw <= 0 || sh <= 0)
        return;
    // The top byte is forced to opaque here and in each pixel compared, so only red, green and
    // blue decide a match.
    key |= 0xFF000000u;
    if (!Plain(dst, src)) {
        // High-resolution images: the key colour becomes transparent and the
        // rest is drawn in the program's pixels.
        QImage part = src.copy(InImagePixels(src, sx, sy, sw, sh).toRect()).convertToFormat(QImage::Format_ARGB32);
        for (int row = 0; row < part.height(); ++row) {
            auto* line = reinterpret_cast<QRgb*>(part.scanLine(row));
            for (int col = 0; col < part.width(); ++col)
                if ((line[col] | 0xFF000000u) == key)
                    line[col] = 0;
        }
        // The copy now counts as plain pixels, and the whole of it is fitted into the target
        // rectangle. The painter's default blending leaves the target untouched under the zeroed
        // pixels.
        part.setDevicePixelRatio(1.0);
        QPainter p(&dst);
        p.drawImage(QRectF(x, y, w, h), part);
        return;
    }
    const QImage s = src.format() == QImage::Format_RGB32 ? src : src.convertToFormat(QImage::Format_RGB32);
    for (int row = 0; row < h; ++row) {
        const int ty = y + row;
        if (ty < 0 || ty >= dst.height())
            continue;
        // Rounds down to the nearest source row, with a 64-bit product against overflow: sh = 2
        // and h = 5 give source rows 0, 0, 0, 1, 1. Rows and columns outside either image are
        // skipped one by one, so clipping never changes the scale.
        const int fy = sy + static_cast<int>(static_cast<int64_t>(row) * sh / h);
        if (fy < 0 || fy >= s.height())
            continue;
        const auto* from = reinterpret_cast<const QRgb*>(s.constScanLine(fy));
        auto* to = reinterpret_cast<QRgb*>(dst.scanLine(ty));
        for (int col = 0; col < w; ++col) {
            const int tx = x + col;
            const int fx = sx + static_cast<int>(static_cast<int64_t>(col) * sw / w);
            if (tx < 0 || tx >= dst.width() || fx < 0 || fx >= s.width())
                continue;
            const QRgb c = from[fx] | 0xFF000000u;
            if (c != key)
                to[tx] = c;
        }
    }
}

bool PlgBlt(QImage& dst, const QPoint points[3], const QImage& src, int sx, int sy, int sw, int sh)
{
    if (sw <= 0 || sh <= 0 || src.isNull())
        return false;
    const double ux = points[1].x() - points[0].x(), uy = points[1].y() - points[0].y();
    const double vx = points[2].x() - points[0].x(), vy = points[2].y() - points[0].y();
    // The cross product of the two edges is zero when the corners lie on one line or coincide, as
    // with (0,0), (10,10), (20,20).
    if (ux * vy - uy * vx == 0)
        return false;
    // Each source step right moves by u / sw and each step down by v / sh, so (sw, 0) lands on
    // points[1] and (0, sh) on points[2]. An upper edge of (0, 100) with sw = 50 moves two pixels
    // down per source column.
    const QTransform map(ux / sw, uy / sw, vx / sh, vy / sh, points[0].x(), points[0].y());
    QPainter p(&dst);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.setTransform(map);
    p.drawImage(QRectF(0, 0, sw, sh), src, InImagePixels(src, sx, sy, sw, sh));
    return true;
}

// The 64-bit result keeps -1 apart from every 32-bit colour. At ratio 2 the upper-left device
// pixel of the block answers for it: x = 3 reads column 6.
int64_t GetPixel(const QImage& img, int x, int y)
{
    const qreal r = img.devicePixelRatio();
    const int px = static_cast<int>(x * r), py = static_cast<int>(y * r);
    if (x < 0 || y < 0 || !img.valid(px, py))
        return -1;
    return ToColorRef(img.pixel(px, py));
}

void SetPixel(QImage& img, int x, int y, uint32_t colorRef)
{
    const qreal r = img.devicePixelRatio();
    if (r == 1.0) {
        if (img.valid(x, y))
            img.setPixel(x, y, FromColorRef(colorRef));
        return;
    }
    if (x < 0 || y < 0)
        return;
    // Fills every device pixel the program pixel touches, cut to the image: at ratio 2, (3, 1)
    // covers columns 6 to 7 and rows 2 to 3.
    const QRect block = InImagePixels(img, x, y, 1, 1).toAlignedRect() & img.rect();
    for (int py = block.top(); py <= block.bottom(); ++py)
        for (int px = block.left(); px <= block.right(); ++px)
            img.setPixel(px, py, FromColorRef(colorRef));
}

}  // namespace marlowen
