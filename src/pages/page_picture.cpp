#include "pages/page_picture.h"

#include <cmath>

#include "pages/page_fitting.h"
#include "formats/picture_loader.h"
#include "pages/thumbnails.h"

namespace marlowen {

QImage RenderPage(const std::string& path, const PageLook& look)
{
    return RenderPage(path, look, nullptr);
}

QImage RenderPage(const std::string& path, const PageLook& look, PageSource* source)
{
    return RenderPage(path, look, source, nullptr);
}

namespace {

// The picture for a page of `want` pixels, and the thumbnails it lacks,
// from one decode covering both.
QImage DecodeWithThumbnails(const std::string& path, QSize natural, QSize want, ThumbnailImages& thumbnails,
                            PictureFailure* failure)
{
    ThumbnailPlan plan = PlanThumbnails(path, natural);
    const QSize largest = plan.Cover();
    if (!largest.isValid())
        return ReadPictureScaled(path, want, failure);
    const QImage decoded = ReadPictureCovering(path, want.expandedTo(largest), failure);
    if (decoded.isNull())
        return {};
    thumbnails = MakeThumbnails(std::move(plan), decoded);
    // The page from the largest thumbnail when it holds the page's pixels:
    // the same area averaging from fewer pixels.
    const QImage& from = !thumbnails.empty() && thumbnails.images.front().width() >= want.width() &&
                                 thumbnails.images.front().height() >= want.height()
                             ? thumbnails.images.front()
                             : decoded;
    return from.size() == want ? from : from.scaled(want, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

}  // namespace

QImage RenderPage(const std::string& path, const PageLook& look, PageSource* source, ThumbnailImages* thumbnails)
{
    return RenderPage(path, look, source, thumbnails, nullptr);
}

QImage RenderPage(const std::string& path, const PageLook& look, PageSource* source, ThumbnailImages* thumbnails,
                  PictureFailure* failure)
{
    if (source)
        *source = PageSource::None;
    if (failure)
        *failure = {};
    if (look.size.isEmpty() || look.ratio <= 0)
        return {};
    const QSize natural = PictureSize(path, failure);
    if (!natural.isValid() || natural.isEmpty())
        return {};
    const FitRect r = FitPicture(natural.width(), natural.height(), look.size.width(), look.size.height(), look.aspect);
    const QSize want = FittedPixels(r, look.ratio).size();
    PageSource from = PageSource::Thumbnail;
    QImage picture = ReadThumbnail(path, natural, want);
    if (picture.isNull()) {
        from = PageSource::Picture;
        picture = thumbnails ? DecodeWithThumbnails(path, natural, want, *thumbnails, failure)
                             : ReadPictureScaled(path, want, failure);
    }
    if (picture.isNull())
        return {};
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
