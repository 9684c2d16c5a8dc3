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
    // Sizes in the program's pixels; a high-resolution page gets more detail.
    const QSize pageSize = page.deviceIndependentSize().toSize();
    const QSize pictureSize = picture.deviceIndependentSize().toSize();
    if (pictureSize.isEmpty())
        return false;
    const FitRect r = FitPicture(pictureSize.width(), pictureSize.height(), pageSize.width(), pageSize.height(), keepAspect);
    QPainter p(&page);
    // Photographs are scaled smoothly: a page is usually far smaller than
    // the picture it shows.
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRectF(r.x, r.y, r.w, r.h), picture);
    return true;
}

}  // namespace marlowen
