#pragma once

#include <QRegion>
#include <QWidget>

#include "state/program.h"

class QLabel;
class QLineEdit;
class QTimer;

namespace marlowen {

class BookMemory;
class Canvas;
class Form2;
class Form3;
class Slideshow;

// The book window: a borderless window whose key-coloured background is
// see-through, so that only the open book remains on the desktop.
class Form1 : public QWidget, public BookPages {
    Q_OBJECT
public:
    explicit Form1(Program& program);

    // The book's own windows: the turn layer over it and the setups window,
    // made with the book and closed with it.
    Form2* Turn() const { return turn_; }
    Form3* Setups() const { return setups_; }
    // F5's slideshow.
    Slideshow* Slides() const { return slideshow_; }
    // What the book keeps between runs.
    BookMemory* Memory() const { return memory_; }

    // Brings the book back to the size, place, "Aspect Rate" and roll step
    // it was left with, and from then on keeps them, and the spread each
    // album file is left at, in the settings. Called once, before the book
    // is first shown; without it the book starts as made and keeps nothing.
    void RememberBetweenRuns();

    QLabel* Image2;      // the picture of the open book
    Canvas* PagESQ;      // left page
    Canvas* PagDIR;      // right page
    QLabel* Label3;      // page counter
    QLineEdit* Text1;    // page-number box, hidden
    QLabel* Label2;      // the club: opens the setups window
    QLabel* Label1;      // "X": ends the program

    // Sets the page counter to `index` over the album's total and repaints
    // it at once. Every command that shows a spread counts the total the
    // same way: the album's real entries, that is the setups list without
    // the empty entry the book keeps at its end.
    void SetCounter(int index) override;
    // The spread whose right page is CurrentIndex, with its strips ("Ok").
    void ShowSpread() override;
    void ShowBlankPages() override;
    void BringToFront() override;
    // Once the album has grown under the book: the counter keeps the index
    // it shows and counts the new total. Nothing while no spread is shown.
    void RecountCounter() override;
    // Whether a spread has been shown (by "Ok" or a turn), and the entry on
    // its right page: what the counter shows.
    bool ShowsSpread() const override { return spreadShown_; }
    int ShownIndex() const override { return counterIndex_; }

    // Renders an entry onto the right or the left page, with the page's
    // binding strip, and shows it.
    void RenderRightPage(int entry) override;
    void RenderLeftPage(int entry) override;

    // The club: places the setups window beside the book and shows it
    // modally.
    void Label2_Click();
    // "X".
    void Label1_Click();

    // Keys, seen before any control.
    void Form_KeyDown(int keyCode, bool shift);
    // Resizes the book by one step: 0 wider, 1 narrower, 2 taller, 3 lower.
    void Command1_Click(int index);

    // A click on a page opens its image in the viewer.
    void PagDIR_Click();
    void PagESQ_Click();

    // The page-number box.
    void Label3_DblClick();
    // Returns false when the key is not typed (its code set to 0).
    bool Text1_KeyPress(int& keyAscii);

    // What hovering over a page says: for a page showing the fallback
    // picture, the file's path and why its picture cannot be shown, as the
    // page's worker found it; empty for any other page. Rich text that
    // shows the path as typed.
    QString PageToolTip(const Canvas* page) const;

    // Closes the image viewer, if it is open.
    void CloseViewer();

    // Shows a short note in the counter's place for a moment; then the
    // counter comes back.
    void ShowNote(const QString& note);

    // Draws the book picture at Image2's size.
    void RefreshBookPicture();

    // Rebuilds the see-through mask from what the window shows.
    void UpdateMask();
    // What the turn layer draws over the book, in the book's coordinates:
    // the see-through mask is the book's own outline and this.
    void SetLayerMask(const QRegion& layer);

    // True once the start-up work (the turn layer placed, the album or the
    // setups window opened) has run to its end.
    bool StartupDone() const { return startupDone_; }

    // Before the book is first shown (while the splash shows): starts
    // preparing the first spread of the album the start-up work will open,
    // on the page workers, its pages first and then the viewer's pictures
    // of them, so that the book shows it at once. Only reads the album
    // file: nothing on screen and nothing of the program's state changes.
    // Nothing for a folder, a missing or unreadable album, or a book
    // already shown.
    void PrepareStartSpread();

protected:
    void resizeEvent(QResizeEvent* e) override;
    void moveEvent(QMoveEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    // The wheel over the book turns one spread a notch, as Up and Down do.
    void wheelEvent(QWheelEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void Form_Load();
    void Form_Resize();
    void StartupWork();
    // Opens the album the start-up work names, telling the user once why
    // it cannot be opened.
    void OpenStartAlbum(const std::string& path);
    // Tells on standard error, once, why the name given on the command
    // line is not opened.
    void TellStartName(const std::string& path, const std::string& reason);
    void Text1_GotFocus();
    // Before the spread of an album just opened is drawn: the spread it
    // was left at, when one is kept, in place of its first.
    void RestoreKeptSpread();

    Program& app_;
    Form2* turn_ = nullptr;
    Form3* setups_ = nullptr;
    Slideshow* slideshow_ = nullptr;
    BookMemory* memory_ = nullptr;
    QTimer* noteTimer_ = nullptr;
    bool startupQueued_ = false;
    bool startupDone_ = false;
    bool startNameTold_ = false;
    bool spreadShown_ = false;
    int counterIndex_ = 0;  // the index the counter shows
    int wheelRest_ = 0;     // wheel steps not yet making a whole notch
    QImage bookArt_;
    QRegion outline_;  // the book's own non-key pixels
    QRegion layer_;    // what the turn layer draws
};

}  // namespace marlowen
