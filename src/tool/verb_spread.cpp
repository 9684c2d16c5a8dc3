// spread: a spread rendered as the book shows it, without a window.

#include <QImage>
#include <QPainter>
#include <QtConcurrent/QtConcurrentRun>
#include <charconv>

#include "album/album_file.h"
#include "pages/page_picture.h"
#include "formats/picture_loader.h"
#include "pages/thumbnails.h"
#include "platform/blits.h"
#include "platform/program_folder.h"
#include "tool/verbs.h"

namespace marlowen::tool {

namespace {

// The whole text must be a number: "12" and "-1" pass, while "", "+5", " 5" and "12a" fail, as
// does a value too large for int.
bool ParseInt(const std::string& s, int& v)
{
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    return ec == std::errc() && end == s.data() + s.size();
}

// "200x150" gives 200 by 150; each side must be from 1 to 4096. `w` may already be changed when
// the height turns out wrong, so the caller must stop on false.
bool ParseSize(const std::string& s, int& w, int& h)
{
    const size_t x = s.find('x');
    return x != std::string::npos && ParseInt(s.substr(0, x), w) && ParseInt(s.substr(x + 1), h) && w > 0 &&
           h > 0 && w <= 4096 && h <= 4096;
}

// One page: the entry's picture (or the fallback picture) fitted to the
// page. The thumbnails made from a picture decoded for it come in
// `thumbnails`: they are saved afterwards, as the book saves them.
QImage RenderBookPage(const std::string& path, QSize size, bool aspect, ThumbnailImages* thumbnails)
{
    const PageLook look{size, 1.0, aspect, qRgb(255, 255, 255)};
    QImage page = RenderPage(path, look, nullptr, thumbnails);
    if (page.isNull())
        page = RenderPage(FallbackPicturePath(), look, nullptr, thumbnails);
    if (page.isNull()) {
        page = QImage(size, QImage::Format_RGB32);
        page.fill(look.background);
    }
    return page;
}

void DrawStrip(QImage& page, const std::string& file, int x)
{
    // A strip that can't be read is left out and the page stays as it is. Pixels in the key colour
    // let the page show through.
    const QImage strip = ReadPicture(ArtPath(file));
    if (!strip.isNull())
        TransparentBlt(page, x, 0, strip.width(), strip.height(), strip, 0, 0, strip.width(), strip.height(),
                       kStripKeyColor);
}

}  // namespace

int VerbSpread(const VerbArgs& args, std::ostream&, std::ostream& err)
{
    constexpr const char* kUsage = "usage: marlowen-tool spread ALBUM INDEX OUT.png [--aspect] [--page WxH]\n";
    if (args.size() < 3) {
        err << kUsage;
        return 2;
    }
    int index = 0, w = 200, h = 150;
    bool aspect = false;
    if (!ParseInt(args[1], index)) {
        err << kUsage;
        return 2;
    }
    for (size_t i = 3; i < args.size(); ++i) {
        if (args[i] == "--aspect") {
            aspect = true;
        } else if (args[i] == "--page" && i + 1 < args.size() && ParseSize(args[i + 1], w, h)) {
            ++i;
        } else {
            err << kUsage;
            return 2;
        }
    }
    Album album;
    if (ReadAlbumFile(args[0], album) != AlbumFileError::None) {
        err << "marlowen-tool: " << args[0] << ": cannot read the album\n";
        return 1;
    }
    if (index < 0 || index > album.Count()) {
        err << "marlowen-tool: index " << index << " is outside the album (0 to " << album.Count() << ")\n";
        return 1;
    }
    // The two pages decode at once, one on each core.
    ThumbnailImages leftThumbnails, rightThumbnails;
    QFuture<QImage> leftPage =
        QtConcurrent::run(RenderBookPage, album.FullPath(index - 1), QSize(w, h), aspect, &leftThumbnails);
    QImage right = RenderBookPage(album.FullPath(index), {w, h}, aspect, &rightThumbnails);
    QImage left = leftPage.result();
    DrawStrip(left, "strip_left.png", w - 22);
    DrawStrip(right, "strip_right.png", 0);

    QImage spread(2 * w, h, QImage::Format_RGB32);
    QPainter p(&spread);
    p.drawImage(0, 0, left);
    p.drawImage(w, 0, right);
    p.end();
    const bool saved = spread.save(QString::fromStdString(args[2]), "PNG");
    // The desktop's thumbnails of the pictures decoded, before the tool
    // ends; one on each core again. A picture on both pages is saved once.
    if (rightThumbnails.plan.uri == leftThumbnails.plan.uri)
        rightThumbnails = {};
    QFuture<void> leftSaved = QtConcurrent::run([&leftThumbnails] { SaveThumbnails(leftThumbnails); });
    SaveThumbnails(rightThumbnails);
    leftSaved.waitForFinished();
    if (!saved) {
        err << "marlowen-tool: cannot write " << args[2] << "\n";
        return 1;
    }
    return 0;
}

}  // namespace marlowen::tool
