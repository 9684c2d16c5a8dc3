/*
 * Works out where a picture lands on a page and paints it there. FitPicture gives the place in the
 * page's own units, and FittedPixels turns it into whole device pixels. DrawFitted scales the
 * picture to exactly that size first, so that painting it needs no further scaling.
 */
#include "pages/page_fitting.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace marlowen {

FitRect FitPicture(int sw, int sh, int dw, int dh, bool keepAspect)
{
    if (!keepAspect)
        return {0.0f, 0.0f, static_cast<float>(dw), static_cast<float>(dh)};
    const float rx = static_cast<float>(sw) / static_cast<float>(dw);
    const float ry = static_cast<float>(sh) / static_cast<float>(dh);
    // Dividing by the larger ratio makes both sides fit: 400 x 300 on 200 x 200 gives 2 and 1.5,
    // so 200 x 150 at y = 25. All four sizes must be above zero.
    const float f = rx >= ry ? rx : ry;
    const float w = static_cast<float>(sw) / f;
    const float h = static_cast<float>(sh) / f;
    return {(static_cast<float>(dw) - w) / 2.0f, (static_cast<float>(dh) - h) / 2.0f, w, h};
}

QRect FittedPixels(const FitRect& r, qreal ratio)
{
    const int x0 = static_cast<int>(std::lround(r.x * ratio));
    const int y0 = static_cast<int>(std::lround(r.y * ratio));
    // The far edge is rounded, not the width: x 0.4 and w 10.2 at ratio 1 run from 0 to 11, where
    // a rounded width would give 10.
    const int x1 = static_cast<int>(std::lround((r.x + r.w) * ratio));
    const int y1 = static_cast<int>(std::lround((r.y + r.h) * ratio));
    return QRect(x0, y0, std::max(1, x1 - x0), std::max(1, y1 - y0));
}

bool DrawFitted(QImage& page, const QImage& picture, QSize natural, bool keepAspect)
{
    if (picture.isNull() || picture.width() <= 0 || picture.height() <= 0 || page.isNull() || natural.isEmpty())
        return false;
    // Sizes in the program's pixels; a high-resolution page gets more detail.
    const qreal ratio = page.devicePixelRatio();
    // Rounding recovers the page's size from its whole device pixels: 152 at ratio 1.5 is 101.33,
    // taken as 101.
    const QSize pageSize = page.deviceIndependentSize().toSize();
    const FitRect r = FitPicture(natural.width(), natural.height(), pageSize.width(), pageSize.height(), keepAspect);
    const QRect target = FittedPixels(r, ratio);
    // Photographs are far larger than a page: every page pixel is the mean
    // of the picture pixels it covers, so fine detail does not turn into
    // noise and moiré.
    QImage fitted = picture.size() == target.size()
                        ? picture
                        : picture.scaled(target.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    fitted.setDevicePixelRatio(ratio);
    QPainter p(&page);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(QPointF(target.x() / ratio, target.y() / ratio), fitted);
    return true;
}

bool DrawFitted(QImage& page, const QImage& picture, bool keepAspect)
{
    return DrawFitted(page, picture, picture.deviceIndependentSize().toSize(), keepAspect);
}

}  // namespace marlowen
