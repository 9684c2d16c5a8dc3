#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

#include "state/program_state.h"
#include "pages/page_cache.h"
#include "pages/viewer_pictures.h"

namespace marlowen {

class Canvas;

// What the book offers the windows below it: they ask it to show a spread
// or to count again, and never reach into its pages or its counter.
class BookPages {
public:
    virtual ~BookPages() = default;

    // Shows the spread whose right page is `CurrentIndex` (its left page
    // `CurrentIndex` - 1) with the binding strips.
    virtual void ShowSpread() = 0;
    // Shows both pages blank but for their binding strips: the book of an
    // album without pictures.
    virtual void ShowBlankPages() = 0;

    // Makes the book the active window, with the keyboard.
    virtual void BringToFront() = 0;

    // Sets the page counter to `index` over the album's total.
    virtual void SetCounter(int index) = 0;

    // Whether a spread is on show, and the index of its right page.
    virtual bool ShowsSpread() const = 0;
    virtual int ShownIndex() const = 0;

    // Draws the entry again on the right or the left page of the spread on
    // show (an entry that changed under it, after a drop).
    virtual void RenderRightPage(int entry) = 0;
    virtual void RenderLeftPage(int entry) = 0;

    // Sets the page counter again, for a total that changed.
    virtual void RecountCounter() = 0;
};

// The program's shared state and the narrow ways its windows reach each
// other. A window knows the windows below it by their headers and those
// above it only through what is here.
struct Program {
    ProgramState state;
    BookPages* book = nullptr;   // the book's pages, once the book is made
    QPointer<QWidget> form4;  // the image viewer while it is open (deletes itself on close)

    // The picture handed to the viewer, at the size its window opens at:
    // a hidden work canvas that the book's turn layer owns.
    Canvas* Img_Orig = nullptr;

    // Page pictures prepared ahead of the turns.
    PageCache pages;

    // The viewer's pictures of the spread on show, prepared on the same
    // workers once the spread's pages are done.
    ViewerPictures viewerPictures{pages.Workers()};

    // The program's arguments, without the program's own name.
    std::vector<std::string> arguments;

    // Shows the about box over `owner` and returns once it is closed; the
    // setups window's "About" calls it. The program sets it at start-up;
    // without it "About" does nothing.
    std::function<void(QWidget* owner)> ShowAbout;
};

// Ends the program at once, nothing asked and nothing saved: the book's "X",
// the setups window's "Exit" and a close request on the book all come here.
// A viewer still decoding a GIF is closed first, so that its decoding loop
// stops at its next yield instead of holding the end back until every frame
// is decoded.
void EndProgram(Program& program);

}  // namespace marlowen
