#include "platform/color_key.h"

#include <QBitmap>
#include <QWidget>
#include <vector>

namespace marlowen {

QRegion NonKeyRegion(const QImage& img, QRgb key)
{
    // Runs of non-key pixels, row by row, merged with the row above when
    // they cover the same columns: a region built band by band stays small.
    // A high-resolution image is read on the grid of the program's pixels,
    // in which window masks are given.
    const QImage plain = img.devicePixelRatio() == 1.0
                             ? img
                             : img.scaled(img.deviceIndependentSize().toSize(), Qt::IgnoreAspectRatio,
                                          Qt::FastTransformation);
    const QImage src = plain.format() == QImage::Format_RGB32 || plain.format() == QImage::Format_ARGB32
                           ? plain
                           : plain.convertToFormat(QImage::Format_RGB32);
    key |= 0xFF000000u;
    std::vector<QRect> rects;
    std::vector<QRect> prev, cur;
    for (int y = 0; y < src.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(src.constScanLine(y));
        cur.clear();
        int x = 0;
        const int w = src.width();
        while (x < w) {
            while (x < w && (line[x] | 0xFF000000u) == key)
                ++x;
            if (x >= w)
                break;
            const int start = x;
            while (x < w && (line[x] | 0xFF000000u) != key)
                ++x;
            cur.emplace_back(start, y, x - start, 1);
        }
        // Same runs as the row above: grow those rects instead.
        bool same = cur.size() == prev.size();
        for (size_t i = 0; same && i < cur.size(); ++i)
            same = cur[i].left() == prev[i].left() && cur[i].width() == prev[i].width();
        if (same) {
            for (auto& r : prev)
                r.setHeight(r.height() + 1);
        } else {
            rects.insert(rects.end(), prev.begin(), prev.end());
            prev = cur;
        }
    }
    rects.insert(rects.end(), prev.begin(), prev.end());
    QRegion region;
    region.setRects(rects.data(), static_cast<int>(rects.size()));
    return region;
}

QImage ScaleKeyed(const QImage& src, const QSize& size, QRgb key)
{
    if (src.isNull() || size.isEmpty())
        return {};
    key |= 0xFF000000u;
    QImage bled = src.convertToFormat(QImage::Format_RGB32);
    const QImage nearest = bled.scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation);

    // Let the colours next to see-through areas run a few pixels into them,
    // so smooth scaling mixes only real colours.
    const int w = bled.width(), h = bled.height();
    for (int pass = 0; pass < 4; ++pass) {
        const QImage before = bled;
        for (int y = 0; y < h; ++y) {
            auto* out = reinterpret_cast<QRgb*>(bled.scanLine(y));
            for (int x = 0; x < w; ++x) {
                if ((before.pixel(x, y) | 0xFF000000u) != key)
                    continue;
                const QPoint around[4] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
                for (const QPoint& n : around)
                    if (before.valid(n) && (before.pixel(n) | 0xFF000000u) != key) {
                        out[x] = before.pixel(n);
                        break;
                    }
            }
        }
    }
    QImage scaled = bled.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                        .convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < scaled.height(); ++y) {
        auto* out = reinterpret_cast<QRgb*>(scaled.scanLine(y));
        const auto* mask = reinterpret_cast<const QRgb*>(nearest.constScanLine(y));
        for (int x = 0; x < scaled.width(); ++x) {
            if ((mask[x] | 0xFF000000u) == key)
                out[x] = key;
            else if ((out[x] | 0xFF000000u) == key)
                out[x] ^= 0x00000001u;  // a real colour that happens to be the key stays visible
        }
    }
    return scaled;
}

QRegion ColorKeyRegion(QWidget* window, QRgb key)
{
    // Rendered at the device pixels, as the window shows itself, and read
    // on the grid of the program's pixels. The current mask must not clip
    // the rendering: a window that has just grown would keep its old
    // outline, and every rebuild would eat into it.
    const qreal ratio = std::max<qreal>(1.0, window->devicePixelRatioF());
    QImage shot((QSizeF(window->size()) * ratio).toSize(), QImage::Format_RGB32);
    shot.setDevicePixelRatio(ratio);
    shot.fill(key);
    window->render(&shot, QPoint(), QRegion(), QWidget::DrawChildren | QWidget::IgnoreMask);
    return NonKeyRegion(shot, key);
}

void SetWindowMask(QWidget* window, const QRegion& mask)
{
    // An empty mask would mean "no mask" (everything shows); keep one pixel
    // off-screen-small instead so a fully see-through window stays so.
    window->setMask(mask.isEmpty() ? QRegion(-1, -1, 1, 1) : mask);
}

void UpdateColorKeyMask(QWidget* window, QRgb key)
{
    SetWindowMask(window, ColorKeyRegion(window, key));
}

void UpdateColorKeyMask(QWidget* window, const QRect& area, const QImage& pixels, QRgb key)
{
    QRegion mask = window->mask();
    if (mask.isEmpty())
        mask = QRegion(window->rect());
    mask -= area;
    mask += NonKeyRegion(pixels, key).translated(area.topLeft()) & area;
    if (mask.isEmpty())
        mask = QRegion(-1, -1, 1, 1);
    window->setMask(mask);
}

}  // namespace marlowen
