#include "platform/color_key.h"

#include <QBitmap>
#include <QWidget>
#include <vector>

namespace marlowen {

QRegion NonKeyRegion(const QImage& img, QRgb key)
{
    // Runs of non-key pixels, row by row, merged with the row above when
    // they cover the same columns: a region built band by band stays small.
    const QImage src = img.format() == QImage::Format_RGB32 || img.format() == QImage::Format_ARGB32
                           ? img
                           : img.convertToFormat(QImage::Format_RGB32);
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

void UpdateColorKeyMask(QWidget* window, QRgb key)
{
    QImage shot(window->size(), QImage::Format_RGB32);
    shot.fill(key);
    window->render(&shot, QPoint(), QRegion(), QWidget::DrawChildren);
    QRegion mask = NonKeyRegion(shot, key);
    // An empty mask would mean "no mask" (everything shows); keep one pixel
    // off-screen-small instead so a fully see-through window stays so.
    if (mask.isEmpty())
        mask = QRegion(-1, -1, 1, 1);
    window->setMask(mask);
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
