// A click on a page opens that page's image in the viewer, at its natural
// size, directly left of the book (or at the screen's top-left corner when
// there is no room there).

#include "book/form1.h"
#include "book/program.h"
#include "pages/picture_loader.h"
#include "platform/twips.h"
#include "turn/form2.h"
#include "viewer/form4.h"

namespace marlowen {

namespace {

void OpenInViewer(Program& app, Form1& book, int index)
{
    ProgramState& s = app.state;
    // The viewer yields while it decodes a GIF; clicks wait for it.
    if (s.LoadingGif)
        return;
    book.CloseViewer();

    s.ViewPath = s.album.FullPath(index);
    Canvas& orig = *app.form2->Img_Orig;
    LoadImageFile(orig, s.ViewPath);  // a picture that fails leaves the fallback's path

    const int w = orig.width();
    const int h = orig.height();
    const double tx = TwipsPerPixelX();
    const double ty = TwipsPerPixelY();
    const float width = static_cast<float>(tx * w);
    const double left = WindowLeft(&book);
    // The viewer loads (and reads ViewPath) as it is created.
    auto* viewer = new Form4(app);
    app.form4 = viewer;
    if (width <= left)
        MoveWindow(viewer, left - width, WindowTop(&book), width, ty * h);
    else
        MoveWindow(viewer, 0, 0, width, ty * h);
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
