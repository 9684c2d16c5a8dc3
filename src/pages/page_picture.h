#pragma once

#include <QImage>
#include <QSize>
#include <string>

#include "formats/picture_loader.h"
#include "pages/thumbnails.h"

namespace marlowen {

// What a page looks like apart from its picture: its size in the program's
// pixels, how many device pixels each of those is, whether the picture keeps
// its proportions, and the colour of the margins.
struct PageLook {
    QSize size;
    qreal ratio = 1.0;
    bool aspect = false;
    QRgb background = 0xFFFFFFFFu;

    bool operator==(const PageLook&) const = default;
};

// The picture at `path` fitted onto a page of `look`, at the page's device
// pixels, over its background. The picture is placed by its natural size
// (read from the file's header) and decoded no larger than the page needs.
// A null image means the picture could not be read. Touches nothing but the
// file, so it may run on any thread.
//
// A valid thumbnail of the desktop's (thumbnails.h) that gives the page's
// device pixels stands in for the picture; the picture is still placed by
// its natural size from the file's header, so the page looks the same.
QImage RenderPage(const std::string& path, const PageLook& look);

// Where a page's pixels came from. After a page was decoded from the
// picture itself, the thumbnails the desktop lacks are worth writing
// (WriteThumbnails), once the page is delivered.
enum class PageSource { None, Thumbnail, Picture };
QImage RenderPage(const std::string& path, const PageLook& look, PageSource* source);

// The same, and when the page is decoded from the picture, the thumbnails
// the desktop lacks of it (thumbnails.h), made from the same decode: the
// picture is decoded once, at the larger of the sizes the page and the
// thumbnails need. They are for SaveThumbnails, once the page is delivered.
QImage RenderPage(const std::string& path, const PageLook& look, PageSource* source, ThumbnailImages* thumbnails);

// The same, and for a null page, why the picture could not be read
// (picture_loader.h), found on the way: a page that shows its picture
// clears it.
QImage RenderPage(const std::string& path, const PageLook& look, PageSource* source, ThumbnailImages* thumbnails,
                  PictureFailure* failure);

}  // namespace marlowen
