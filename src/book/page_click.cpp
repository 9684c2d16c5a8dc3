// A click on a page opens that page's image in the viewer, directly left of
// the book (or at the top-left corner of the screen's free area when there
// is no room there). The window has the picture's natural size, shrunk to
// fit the screen's free area when it is larger, with the picture's shape.

#include <algorithm>
#include <memory>

#include "book/form1.h"
#include "state/program.h"
#include "formats/picture_loader.h"
#include "pages/viewer_picture.h"
#include "platform/program_folder.h"
#include "platform/canvas.h"
#include "platform/twips.h"
#include "viewer/form4.h"
#include "viewer/gif_start.h"
#include "viewer/viewer_rules.h"

namespace marlowen {

namespace {

// A GIF opened with the program's own decoder, its first frame composed:
// that frame is the picture, and the viewer goes on from it. Null when the
// file holds no frame the viewer could show.
std::unique_ptr<GifStart> GifForViewer(const std::string& path, const ViewerScreen& screen, QImage& picture)
{
    std::unique_ptr<GifStart> start = StartGif(path, FrameTableBudget(PhysicalMemoryBytes()));
    const QSize natural = PictureSize(path);
    if (!start || !natural.isValid() || natural.isEmpty())
        return nullptr;
    picture = AtViewerSize(start->first, SizeForViewer(natural, screen));
    return start;
}

void OpenInViewer(Program& app, Form1& book, int index)
{
    ProgramState& s = app.state;
    // The viewer yields while it decodes a GIF; clicks wait for it.
    if (s.LoadingGif)
        return;
    book.CloseViewer();

    const ViewerScreen screen = ViewerScreenOf(&book);
    const QRect& available = screen.available;

    s.ViewPath = s.album.FullPath(index);
    Canvas& orig = *app.Img_Orig;
    // A GIF's first frame comes from the decoder that will play it, which
    // keeps it, so that it is decoded once and shows with the window. A file
    // that decoder cannot start on is read as any other picture.
    QImage picture;
    std::unique_ptr<GifStart> gif;
    if (IsGifPath(s.ViewPath))
        gif = GifForViewer(s.ViewPath, screen, picture);
    // A still picture was most often prepared while the spread was on show.
    if (!gif)
        picture = app.viewerPictures.Take(s.ViewPath, screen);
    if (picture.isNull()) {
        // The page shows the fallback picture for this entry (an empty name
        // included); so does the viewer.
        s.ViewPath = FallbackPicturePath();
        picture = PictureForViewer(s.ViewPath, screen);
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
    // Once the viewer has gone and no other has opened, nothing reads its
    // picture from Img_Orig any more: the picture and the window-sized
    // drawing are let go, not kept until the next click.
    QObject::connect(viewer, &QObject::destroyed, &book, [&app](QObject* gone) {
        if (app.form4 && app.form4.data() != gone)
            return;
        if (Canvas* kept = app.Img_Orig) {
            kept->SetSize(1, 1);
            kept->ClearPicture();
        }
    });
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
