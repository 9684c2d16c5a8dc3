// A click on a page opens that page's image in the viewer, directly left of
// the book (or at the top-left corner of the screen's free area when there
// is no room there). The window has the picture's natural size, shrunk to
// fit the screen's free area when it is larger, with the picture's shape.

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <memory>

#include "book/form1.h"
#include "state/program.h"
#include "pages/picture_loader.h"
#include "platform/program_folder.h"
#include "platform/canvas.h"
#include "platform/twips.h"
#include "viewer/form4.h"
#include "viewer/gif_start.h"
#include "viewer/viewer_rules.h"

namespace marlowen {

namespace {

// The size a picture's window opens at, and its device pixels.
struct ViewerSize {
    WindowExtent window;
    QSize device;
};

ViewerSize SizeForViewer(const QSize& natural, const QRect& available, qreal ratio)
{
    const WindowExtent e = FitWindowExtent(natural.width(), natural.height(), available.width(), available.height());
    return {e, QSize(std::max(1, static_cast<int>(std::lround(e.width * ratio))),
                     std::max(1, static_cast<int>(std::lround(e.height * ratio))))};
}

// `picture` as the window of `size` shows it: at its device pixels, shrunk
// (or, on a high-resolution screen, enlarged) with area averaging when the
// picture has other pixels.
QImage AtViewerSize(QImage picture, const ViewerSize& size)
{
    if (picture.isNull())
        return {};
    if (picture.size() != size.device)
        picture = picture.scaled(size.device, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    picture.setDevicePixelRatio(static_cast<qreal>(size.device.width()) / size.window.width);
    return picture;
}

// The picture at `path`, upright, at the size its window opens at, decoded
// at the screen's device pixels. Null when it cannot be read.
QImage PictureForViewer(const std::string& path, const QRect& available, qreal ratio)
{
    const QSize natural = PictureSize(path);
    if (!natural.isValid() || natural.isEmpty())
        return {};
    const ViewerSize size = SizeForViewer(natural, available, ratio);
    return AtViewerSize(ReadPictureScaled(path, size.device), size);
}

// A GIF opened with the program's own decoder, its first frame composed:
// that frame is the picture, and the viewer goes on from it. Null when the
// file holds no frame the viewer could show.
std::unique_ptr<GifStart> GifForViewer(const std::string& path, const QRect& available, qreal ratio,
                                       QImage& picture)
{
    std::unique_ptr<GifStart> start = StartGif(path, FrameTableBudget(PhysicalMemoryBytes()));
    const QSize natural = PictureSize(path);
    if (!start || !natural.isValid() || natural.isEmpty())
        return nullptr;
    picture = AtViewerSize(start->first, SizeForViewer(natural, available, ratio));
    return start;
}

void OpenInViewer(Program& app, Form1& book, int index)
{
    ProgramState& s = app.state;
    // The viewer yields while it decodes a GIF; clicks wait for it.
    if (s.LoadingGif)
        return;
    book.CloseViewer();

    QScreen* screen = book.screen() ? book.screen() : QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    const qreal ratio = screen ? screen->devicePixelRatio() : 1.0;

    s.ViewPath = s.album.FullPath(index);
    Canvas& orig = *app.Img_Orig;
    // A GIF's first frame comes from the decoder that will play it, which
    // keeps it, so that it is decoded once and shows with the window. A file
    // that decoder cannot start on is read as any other picture.
    QImage picture;
    std::unique_ptr<GifStart> gif;
    if (IsGifPath(s.ViewPath))
        gif = GifForViewer(s.ViewPath, available, ratio, picture);
    if (!gif)
        picture = PictureForViewer(s.ViewPath, available, ratio);
    if (picture.isNull()) {
        // The page shows the fallback picture for this entry (an empty name
        // included); so does the viewer.
        s.ViewPath = FallbackPicturePath();
        picture = PictureForViewer(s.ViewPath, available, ratio);
    }
    if (picture.isNull())
        orig.ClearPicture();
    else
        orig.SetPicture(picture);

    const int w = orig.width();
    const int h = orig.height();
    const double tx = TwipsPerPixelX();
    const double ty = TwipsPerPixelY();
    const float width = static_cast<float>(tx * w);
    const double height = ty * h;
    const double left = WindowLeft(&book);
    // The viewer loads (and reads ViewPath) as it is created.
    auto* viewer = new Form4(app, std::move(gif));
    app.form4 = viewer;
    if (width <= left - tx * available.left()) {
        // Beside the book, top-aligned with it, kept above the screen's
        // bottom edge when the book sits low.
        const double bottom = ty * (available.y() + available.height());
        const double top = std::max(ty * available.top(), std::min(WindowTop(&book), bottom - height));
        MoveWindow(viewer, left - width, top, width, height);
    } else {
        MoveWindow(viewer, tx * available.left(), ty * available.top(), width, height);
    }
    viewer->show();

    book.activateWindow();
    book.setFocus();
}

}  // namespace

void Form1::PagDIR_Click()
{
    OpenInViewer(app_, *this, app_.state.CurrentIndex);
}

void Form1::PagESQ_Click()
{
    OpenInViewer(app_, *this, app_.state.CurrentIndex - 1);
}

}  // namespace marlowen
