#include "pages/page_fitting.h"

#include <QPainter>

namespace marlowen {

FitRect FitPicture(int sw, int sh, int dw, int dh, bool keepAspect)
{
    if (!keepAspect)
        return {0.0f, 0.0f, static_cast<float>(dw), static_cast<float>(dh)};
    const float rx = static_cast<float>(sw) / static_cast<float>(dw);
    const float ry = static_cast<float>(sh) / static_cast<float>(dh);
    const float f = rx >= ry ? rx : ry;
    const float w = static_cast<float>(sw) / f;
    const float h = static_cast<float>(sh) / f;
    return {(static_cast<float>(dw) - w) / 2.0f, (static_cast<float>(dh) - h) / 2.0f, w, h};
}

bool DrawFitted(QImage& page, const QImage& picture, bool keepAspect)
{
    if (picture.isNull() || picture.width() <= 0 || picture.height() <= 0 || page.isNull())
        return false;
    const FitRect r = FitPicture(picture.width(), picture.height(), page.width(), page.height(), keepAspect);
    QPainter p(&page);
    // Photographs are scaled smoothly: a page is usually far smaller than
    // the picture it shows.
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRectF(r.x, r.y, r.w, r.h), picture);
    return true;
}

}  // namespace marlowen
