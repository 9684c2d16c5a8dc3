#pragma once

#include <QRegion>
#include <QWidget>
#include <array>
#include <functional>
#include <string>

#include "pages/page_picture.h"
#include "platform/canvas.h"

namespace marlowen {

struct Program;

// What the book hands its turn as it makes it: the two pages the sheet is
// turned over, the page counter and the book's see-through outline. The
// turn draws on these and knows nothing else of the book.
struct TurnBook {
    Canvas* PagDIR = nullptr;  // right page
    Canvas* PagESQ = nullptr;  // left page
    // Sets the page counter to an index over the album's total.
    std::function<void(int index)> SetCounter;
    // What the turn canvases show, in the book's coordinates: the book's
    // see-through outline takes it in.
    std::function<void(const QRegion& layer)> SetLayerMask;
};

// The turn window: a see-through layer exactly over the book, owned by it.
// It holds the hidden work canvases of page rendering and the two visible
// canvases on which a page turn is drawn.
//
// It lives inside the book's window rather than in a window of its own: a
// second shaped top-level window is one more thing for a window manager to
// frame, stack and list, and while a turn keeps the event loop busy the
// window system cannot be trusted to show the book under it. As a layer,
// the book and the sheet over it reach the screen together, and the book's
// see-through outline takes in whatever the turn draws.
class Form2 : public QWidget {
    Q_OBJECT
public:
    Form2(Program& program, QWidget* owner, TurnBook book);

    Canvas* Img_Orig;     // the picture handed to the viewer, at the size its window opens at
    Canvas* Img_stretch;  // the image fitted to one page
    Canvas* Trabalho;     // page-sized work canvas: its size is the page size
    Canvas* Picture1;     // binding strip of the right page
    Canvas* Picture2;     // binding strip of the left page
    std::array<Canvas*, 2> picDST;  // turn canvases over the right (0) and left (1) page

    // Fits the picture of Img_Orig into Img_stretch at the page size.
    void Stretch();

    // Page rendering: the entry's image fitted to the page, in Img_stretch.
    // Returns Img_stretch's image. The spreads before and after the current
    // one are then prepared ahead, off this thread.
    QImage LoadEntry(int index);

    // How a page looks now: page size, resolution, "Aspect Rate", margins.
    PageLook CurrentPageLook() const;

    // The binding strips drawn onto a page-sized drawing: the right page's
    // along its left edge, the left page's along its right edge (at the
    // page width of Trabalho).
    void StripR(QImage& page) const;
    void StripL(QImage& page) const;

    // Forward and backward page turn.
    void Command1_Click();
    void Command2_Click();

    // Puts the layer over the book: the book's top-left corner is its own.
    void PlaceOverOwner();

    // Gives the book's see-through outline what the turn canvases show.
    void UpdateMask();
    void UpdateMask(Canvas* changed);

private:
    void Form_Load();
    void ApplyLayerMask();
    void PrefetchAround();
    void PrepareViewerPictures();

    bool prefetchPosted_ = false;
    // The right page of the spread whose viewer pictures are prepared: an
    // index no spread has while there is none.
    static constexpr int kNoSpread = -32769;
    int viewerSpread_ = kNoSpread;

    Program& app_;
    TurnBook book_;
    std::array<QRegion, 2> drawn_;  // the non-key pixels of each turn canvas, in the book's coordinates
};

}  // namespace marlowen
