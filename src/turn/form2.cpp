#include "turn/form2.h"

#include <QPalette>
#include <QTimer>
#include <utility>

#include "state/program.h"
#include "pages/page_fitting.h"
#include "formats/picture_loader.h"
#include "pages/viewer_picture.h"
#include "platform/blits.h"
#include "platform/color_key.h"
#include "platform/program_folder.h"
#include "platform/twips.h"

namespace marlowen {

namespace {

// Places a control given in twips, as the window was designed.
void Place(QWidget* w, double left, double top, double width, double height)
{
    w->setGeometry(TwipsToPixelsX(left), TwipsToPixelsY(top), TwipsToPixelsX(width), TwipsToPixelsY(height));
}

Canvas* MakeCanvas(QWidget* parent, bool visible)
{
    auto* c = new Canvas(parent);
    c->setVisible(visible);
    return c;
}

// The files of the spread whose right page is `right` that the viewer may
// open: the right page's, then the left page's.
std::vector<std::string> ViewerPaths(const ProgramState& s, int right)
{
    std::vector<std::string> paths;
    for (int k : {right, right - 1})
        if (k >= 0 && k < s.albumList.ListCount() && !s.albumList.List(k).empty())
            paths.push_back(s.album.FullPath(k));
    return paths;
}

}  // namespace

Form2::Form2(Program& program, QWidget* owner, TurnBook book)
    : QWidget(owner), app_(program), book_(std::move(book))
{
    setObjectName("Form2");
    // Clicks and keys are the book's: the layer only shows the turn.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(0, 0, TwipsToPixelsX(6855), TwipsToPixelsY(3405));
    // Shown by the book's start-up work, not with the book.
    hide();

    Img_Orig = MakeCanvas(this, false);
    app_.Img_Orig = Img_Orig;
    Place(Img_Orig, 0, 0, 930, 885);
    Img_Orig->SetAutoSize(true);

    Img_stretch = MakeCanvas(this, false);
    Place(Img_stretch, 0, 0, 1050, 870);
    Img_stretch->SetBackColor(palette().color(QPalette::Base).rgb());
    Img_stretch->SetHighResolution(true);

    Trabalho = MakeCanvas(this, false);
    Place(Trabalho, 0, 0, 3000, 2250);
    Trabalho->SetHighResolution(true);

    Picture1 = MakeCanvas(this, false);
    Picture1->SetAutoSize(true);
    Picture2 = MakeCanvas(this, false);
    Picture2->SetAutoSize(true);
    for (auto [canvas, file] : {std::pair{Picture1, "strip_right.png"}, std::pair{Picture2, "strip_left.png"}}) {
        Place(canvas, 0, 0, 330, 6195);
        const QImage strip = ReadPicture(ArtPath(file));
        if (!strip.isNull())
            canvas->SetPicture(strip);
    }

    picDST[0] = MakeCanvas(this, true);
    Place(picDST[0], 3420, 285, 3000, 3000);
    picDST[1] = MakeCanvas(this, true);
    Place(picDST[1], 420, 285, 3000, 3000);
    for (Canvas* c : picDST) {
        c->SetHighResolution(true);
        c->SetBackColor(kKeyColor);
        c->SetSeeThroughColor(kKeyColor);
        c->Cls();
        connect(c, &Canvas::Refreshed, this, [this, c] { UpdateMask(c); });
    }

    Form_Load();
}

void Form2::Form_Load()
{
    // No background of its own: the key colour of the canvases is
    // see-through, and the book shows wherever no turn is drawn.
    setAutoFillBackground(false);
    UpdateMask();
}

void Form2::PlaceOverOwner()
{
    move(0, 0);
    raise();
}

void Form2::UpdateMask()
{
    for (Canvas* c : picDST)
        UpdateMask(c);
}

void Form2::UpdateMask(Canvas* changed)
{
    // What the canvas shows, in the book's coordinates.
    for (size_t i = 0; i < picDST.size(); ++i)
        if (picDST[i] == changed)
            drawn_[i] = NonKeyRegion(changed->Drawing(), kKeyColor).translated(changed->pos() + pos()) &
                        changed->geometry().translated(pos());
    ApplyLayerMask();
}

void Form2::ApplyLayerMask()
{
    if (book_.SetLayerMask)
        book_.SetLayerMask(isVisible() ? drawn_[0] + drawn_[1] : QRegion());
}

void Form2::Stretch()
{
    Img_stretch->SetSize(Trabalho->ScaleWidth(), Trabalho->ScaleHeight());
    Img_stretch->ClearPicture();
    Img_stretch->Cls();
    const bool aspect = app_.state.AspectRate;
    if (!DrawFitted(Img_stretch->Drawing(), Img_Orig->Picture(), aspect)) {
        // Nothing to fit (an empty name, a failed load): fit the fallback
        // picture instead, once.
        const QImage fallback = ReadPicture(FallbackPicturePath());
        if (!fallback.isNull()) {
            Img_Orig->SetPicture(fallback);
            DrawFitted(Img_stretch->Drawing(), Img_Orig->Picture(), aspect);
        }
    }
    Img_stretch->Refresh();
}

QImage Form2::LoadEntry(int index)
{
    const PageLook look = CurrentPageLook();
    const ProgramState& s = app_.state;
    if (s.CurrentIndex != viewerSpread_) {
        // Another spread: the viewer's pictures of the last one go, and
        // those still queued leave the workers to this spread's pages. The
        // pictures of this spread, asked for while it was the next one
        // (behind its pages), stay.
        app_.viewerPictures.Keep(ViewerPaths(s, s.CurrentIndex));
        viewerSpread_ = kNoSpread;
    }
    // The other page of the spread on screen is prepared meanwhile, so both
    // pages of a spread decode at once.
    const int other = index == s.CurrentIndex ? s.CurrentIndex - 1 : s.CurrentIndex;
    if (other != index)
        app_.pages.Prefetch({s.album.FullPath(other)}, look);

    QImage page = app_.pages.Take(s.album.FullPath(index), look);
    if (page.isNull())
        page = app_.pages.Take(FallbackPicturePath(), look);
    if (page.isNull()) {
        // Not even the fallback picture: the page shows its background.
        Img_Orig->ClearPicture();
        Stretch();
    } else {
        Img_stretch->SetSize(Trabalho->ScaleWidth(), Trabalho->ScaleHeight());
        Img_stretch->ClearPicture();
        BitBlt(Img_stretch->Drawing(), 0, 0, Img_stretch->ScaleWidth(), Img_stretch->ScaleHeight(), page, 0, 0);
        Img_stretch->Refresh();
    }

    // Once the command that shows this page is over, the neighbouring
    // spreads are prepared for the next turn.
    if (!prefetchPosted_) {
        prefetchPosted_ = true;
        QTimer::singleShot(0, this, &Form2::PrefetchAround);
    }
    return Img_stretch->Image();
}

PageLook Form2::CurrentPageLook() const
{
    PageLook look;
    look.size = QSize(Trabalho->ScaleWidth(), Trabalho->ScaleHeight());
    look.ratio = Trabalho->Ratio();
    look.aspect = app_.state.AspectRate;
    look.background = Img_stretch->BackColor();
    return look;
}

void Form2::PrefetchAround()
{
    prefetchPosted_ = false;
    const ProgramState& s = app_.state;
    const int count = s.albumList.ListCount();
    const auto paths = [&](std::initializer_list<int> entries) {
        std::vector<std::string> found;
        for (int k : entries)
            if (k >= 0 && k < count)
                found.push_back(s.album.FullPath(k));
        return found;
    };
    const PageLook look = CurrentPageLook();
    // The next spread first: reading goes forward more often than back, and
    // a turn that follows at once finds its pages ready. The viewer's
    // pictures of this spread and of the next come next, then the spread
    // before, which was most often on show just now and still is at hand.
    app_.pages.Prefetch(paths({s.CurrentIndex + 2, s.CurrentIndex + 1}), look);
    PrepareViewerPictures();
    app_.pages.Prefetch(paths({s.CurrentIndex - 2, s.CurrentIndex - 3}), look);
}

void Form2::PrepareViewerPictures()
{
    // Only now, with both pages of the spread on show and the next spread's
    // asked for: pages never wait for the viewer's pictures. The next
    // spread's pictures come too, so that a click as the turn to it ends
    // finds them made.
    const ProgramState& s = app_.state;
    std::vector<std::string> paths = ViewerPaths(s, s.CurrentIndex);
    if (app_.viewerPictures.NextSpreadEnabled() && s.CurrentIndex + 2 <= s.albumList.ListCount() - 1)
        for (std::string& path : ViewerPaths(s, s.CurrentIndex + 2))
            paths.push_back(std::move(path));
    app_.viewerPictures.Prepare(paths, ViewerScreenOf(this));
    viewerSpread_ = s.CurrentIndex;
}

void Form2::StripR(QImage& page) const
{
    if (!Picture1->HasPicture())
        return;
    const QImage& strip = Picture1->Drawing();
    TransparentBlt(page, 0, 0, strip.width(), strip.height(), strip, 0, 0, strip.width(), strip.height(),
                   kStripKeyColor);
}

void Form2::StripL(QImage& page) const
{
    if (!Picture2->HasPicture())
        return;
    const QImage& strip = Picture2->Drawing();
    const int x = Trabalho->ScaleWidth() - strip.width();
    TransparentBlt(page, x, 0, strip.width(), strip.height(), strip, 0, 0, strip.width(), strip.height(),
                   kStripKeyColor);
}

}  // namespace marlowen
