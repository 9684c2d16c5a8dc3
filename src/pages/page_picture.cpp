/*
 * Renders one page from a picture file. The header's size settles the place and the pixels needed,
 * which come from a thumbnail or else from the picture itself. A failure on the way returns a null
 * image and leaves the source at None.
 */
#include "pages/page_picture.h"

#include <cmath>

#include "pages/page_fitting.h"
#include "pages/picture_loader.h"
#include "pages/thumbnails.h"

namespace marlowen {

QImage RenderPage(const std::string& path, const PageLook& look)
{
    return RenderPage(path, look, nullptr);
}

QImage RenderPage(const std::string& path, const PageLook& look, PageSource* source)
{
    if (source)
        *source = PageSource::None;
    if (look.size.isEmpty() || look.ratio <= 0)
        return {};
    const QSize natural = PictureSize(path);
    if (!natural.isValid() || natural.isEmpty())
        return {};
    const FitRect r = FitPicture(natural.width(), natural.height(), look.size.width(), look.size.height(), look.aspect);
    // DrawFitted repeats this calculation, so a picture delivered at this size is drawn without
    // scaling.
    const QSize want = FittedPixels(r, look.ratio).size();
    PageSource from = PageSource::Thumbnail;
    QImage picture = ReadThumbnail(path, natural, want);
    if (picture.isNull()) {
        from = PageSource::Picture;
        picture = ReadPictureScaled(path, want);
    }
    if (picture.isNull())
        return {};
    // Rounded up to cover a fractional last pixel: 101 at ratio 1.5 is 151.5, so 152.
    QImage page(static_cast<int>(std::ceil(look.size.width() * look.ratio)),
                static_cast<int>(std::ceil(look.size.height() * look.ratio)), QImage::Format_RGB32);
    page.setDevicePixelRatio(look.ratio);
    page.fill(look.background);
    DrawFitted(page, picture, natural, look.aspect);
    if (source)
        *source = from;
    return page;
}

}  // namespace marlowen
