// The keys and mouse actions that marlowen(1) and the README give for the
// book, the viewer and the setups window, each done on the real windows as
// a user does it, with the effect the pages describe. A key the pages name
// that this test has no check for fails it, and so does a check whose key
// the pages no longer name: the pages and the test change together.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "album/album_model.h"
#include "book/slideshow.h"
#include "platform/canvas.h"
#include "platform/dialogs.h"
#include "scan/form5.h"
#include "setup/form3.h"
#include "setup/album_list_box.h"
#include "../support/program_fixture.h"
#include "../support/wait.h"

namespace marlowen {
namespace {

using testing::EntryColor;
using testing::ProgramFixture;
using testing::WaitFor;

// --- What the pages say ----------------------------------------------------

std::vector<std::string> Lines(const char* path)
{
    // A file that cannot be opened gives no lines. The callers then return empty lists, which the
    // minimum counts in the first test report.
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The text of a man page line as man shows it: escapes resolved, and the
// arguments of a font macro joined as man joins them.
std::string ManText(const std::string& line)
{
    std::vector<std::string> args;
    std::string macro;
    if (!line.empty() && line[0] == '.') {
        const size_t space = line.find(' ');
        // For ".BR Left" the space is at 3, so two characters from position 1 give "BR". A macro
        // without arguments takes the rest of the line.
        macro = line.substr(1, space == std::string::npos ? std::string::npos : space - 1);
        std::string arg;
        bool quoted = false, any = false;
        // Splits at spaces outside quotes: .BR "Page Up" " or " "Page Down" gives three arguments,
        // the middle one with its spaces. Without a space after the macro the loop starts at the
        // end and finds none.
        for (size_t i = space == std::string::npos ? line.size() : space + 1; i < line.size(); ++i) {
            const char c = line[i];
            if (c == '"') {
                quoted = !quoted;
                // Marks an argument as begun even if nothing stands between the quotes, so ""
                // counts as an empty argument.
                any = true;
            } else if (c == ' ' && !quoted) {
                // False after a run of spaces, which therefore adds no empty arguments.
                if (any)
                    args.push_back(arg);
                arg.clear();
                any = false;
            } else {
                arg += c;
                any = true;
            }
        }
        if (any)
            args.push_back(arg);
    } else {
        // A line that is not a macro is a single argument, with its spaces and quotes untouched.
        args.push_back(line);
    }
    // .B and .I join their words with spaces; the alternating macros (.BR,
    // .RB, .IR ...) join them directly.
    const std::string glue = macro.size() == 2 ? "" : " ";
    std::string text;
    for (size_t i = 0; i < args.size(); ++i)
        text += (i ? glue : "") + args[i];
    // The results must equal the tags in Actions() byte for byte, curly quotes included. An escape
    // missing from this list stays in the text, and its item then matches no check. No replacement
    // contains a backslash, so the search from the start of the text comes to an end.
    const std::pair<const char*, const char*> escapes[] = {
        {"\\-", "-"}, {"\\(lq", "\u201C"}, {"\\(rq", "\u201D"}, {"\\~", " "}, {"\\ ", " "}, {"\\&", ""},
        {"\\fB", ""}, {"\\fI", ""}, {"\\fR", ""}, {"\\fP", ""},
    };
    for (const auto& [from, to] : escapes)
        for (size_t at; (at = text.find(from)) != std::string::npos;)
            text.replace(at, std::string(from).size(), to);
    return text;
}

// The section is part of the identity, since one tag can occur twice: "Esc" stands under both
// "Keys" and "The viewer".
struct Named {
    std::string section;  // the man page's subsection, or "README"
    std::string name;
};

// The tags of the items of marlowen(1)'s THE BOOK, by subsection.
std::vector<Named> ManualItems()
{
    std::vector<Named> items;
    std::string subsection;
    bool inside = false, tag = false;
    for (const std::string& line : Lines(MARLOWEN_MANUAL)) {
        if (line.rfind(".SH ", 0) == 0) {
            // Any other .SH heading switches this off again, so items outside THE BOOK are
            // ignored.
            inside = line == ".SH THE BOOK";
            continue;
        }
        if (!inside)
            continue;
        if (line.rfind(".SS ", 0) == 0) {
            // The heading is taken as written, without ManText, and has to equal an Action's
            // section exactly.
            subsection = line.substr(4);
        } else if (line == ".TP") {
            // The next line that is neither .TP nor a heading is the tag, be it plain text or a
            // font macro. The flag is then cleared, so the item's description is passed over.
            tag = true;
        } else if (tag) {
            items.push_back({subsection, ManText(line)});
            tag = false;
        }
    }
    return items;
}

// The first column of the README's table of the book's keys.
std::vector<Named> ReadmeRows()
{
    std::vector<Named> rows;
    bool inside = false, table = false;
    int row = 0;
    for (const std::string& line : Lines(MARLOWEN_README)) {
        if (line.rfind("### ", 0) == 0)
            inside = line == "### The book";
        if (!inside)
            continue;
        // Text between the heading and the table is skipped; the first line after the table that
        // does not start with a bar ends the reading, so a second table is not taken in.
        if (line.rfind("|", 0) != 0) {
            if (table)
                break;
            continue;
        }
        table = true;
        if (row++ < 2)  // the heading and the line under it
            continue;
        // In "| Esc | closes |" the second bar is at 6, so five characters from position 1 give "
        // Esc ", trimmed below to "Esc". A blank cell comes out empty.
        std::string cell = line.substr(1, line.find('|', 1) - 1);
        cell.erase(0, cell.find_first_not_of(' '));
        cell.erase(cell.find_last_not_of(' ') + 1);
        rows.push_back({"README", cell});
    }
    return rows;
}

// --- Doing it --------------------------------------------------------------

// A book showing the first spread of an album of ten solid-coloured
// pictures, turning fast.
struct Book {
    // Must stay ahead of the reference below: members are initialised in the order of their
    // declaration, and `book` is bound to a window this fixture owns.
    ProgramFixture f;
    QWidget& book;

    explicit Book(bool fastTurns = true) : book(*f.form1)
    {
        // The album is in place before the book starts. The closing Command3_Click is the handler
        // behind the setups window's Ok, called directly to bring up the first spread.
        f.MakeAlbum(10);
        f.StartBook();
        // The scroll bar holds the roll step negated: -100 stands for a step of 100, the upper
        // limit that the Page Up check reaches.
        if (fastTurns)
            f.form3->VScroll1->setValue(-100);
        f.form3->Command3_Click();
    }

    // The counter, and the entries whose colours the pages show.
    void ExpectSpread(const char* counter, int left, int right) const
    {
        // The counter numbers pictures from 1 and names the left page's, while entries count from
        // 0: "3/10" goes with entries 2 and 3.
        EXPECT_EQ(f.Counter(), counter);
        EXPECT_EQ(f.LeftPageCentre(), EntryColor(left)) << "left page";
        EXPECT_EQ(f.RightPageCentre(), EntryColor(right)) << "right page";
    }

    // Null both when no viewer exists and when it is hidden, so a check does not depend on which
    // of the two closing does.
    QWidget* Viewer() const { return f.app.form4 && f.app.form4->isVisible() ? f.app.form4.data() : nullptr; }

    QWidget* OpenViewer()
    {
        // PagDIR is the right page, so the viewer gets entry 1 on the first spread. There is no
        // waiting here: the viewer has to be visible once the click returns, or the result is
        // null.
        QTest::mouseClick(f.form1->PagDIR, Qt::LeftButton);
        return Viewer();
    }

    bool ViewerClosed() const
    {
        // Closing, unlike opening, may take a while, so it is polled for up to 2 s.
        return WaitFor([this] { return !Viewer(); }, 2000);
    }
};

void SendMouse(QWidget* w, QEvent::Type type, QPoint local, QPoint global, Qt::MouseButtons buttons)
{
    // In Qt a move has no button that caused it; the ones held down are passed in `buttons`.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, QPointF(local), QPointF(global), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// Presses at `grab` in the widget, moves the mouse by `by` and lets go.
void Drag(QWidget* w, QPoint grab, QPoint by)
{
    // Taken once, before the press, because the drag may move the widget itself. Mapping again
    // afterwards would count that movement twice.
    const QPoint global = w->mapToGlobal(grab);
    SendMouse(w, QEvent::MouseButtonPress, grab, global, Qt::LeftButton);
    SendMouse(w, QEvent::MouseMove, grab + by, global + by, Qt::LeftButton);
    SendMouse(w, QEvent::MouseButtonRelease, grab + by, global + by, Qt::NoButton);
}

// Runs `act` inside the application's event loop and answers the code the
// loop ended with, or 99 when it did not end within 5 s.
int ExitCodeAfter(const std::function<void()>& act)
{
    // The timer delays the action until exec() is running. An exit requested before the loop
    // starts would have no effect, and the loop would then run on until the failsafe.
    QTimer::singleShot(0, qApp, act);
    // Being local, it stops on return and cannot end the loop of a later check. Its code 99
    // differs from the 0 that the checks expect.
    QTimer failsafe;
    failsafe.setSingleShot(true);
    failsafe.callOnTimeout([] { QCoreApplication::exit(99); });
    failsafe.start(5000);
    return QApplication::exec();
}

// The close request of a window manager: a close event to the native
// window, which the widget gets as a spontaneous close.
void WindowManagerClose(QWidget& w)
{
    // The handle exists once the widget has a native window. A failure here leaves this function
    // alone, not the calling check, with no event sent.
    ASSERT_TRUE(w.windowHandle());
    QCloseEvent e;
    QApplication::sendEvent(w.windowHandle(), &e);
}

// The setups window opened over the book, for editing an album of ten
// pictures.
struct Setups {
    // Declared first because the reference below is bound to its window.
    ProgramFixture f;
    Form3& s;

    Setups() : s(*f.form3)
    {
        f.MakeAlbum(10);
        f.StartBook();
        // Shown with show(), not modally, so the constructor returns and the check can work on the
        // window.
        s.show();
        // EXPECT, since the ASSERT macros return from the function and cannot be used in a
        // constructor.
        EXPECT_TRUE(WaitFor([this] { return s.isVisible(); }));
    }
};

// Whether a page shows the fallback picture, apart from the binding strip
// along its right edge.
bool ShowsFallbackPicture(const QImage& page)
{
    // The format is named because the extension does not tell it. Both pictures are converted to
    // RGB32, so a difference in storage format does not count. If the file cannot be read, its
    // size is empty and the answer is false.
    const QImage none =
        QImage(QCoreApplication::applicationDirPath() + "/none.err", "PNG").convertToFormat(QImage::Format_RGB32);
    const QImage shown = page.convertToFormat(QImage::Format_RGB32);
    if (none.size() != shown.size())
        return false;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width() - 22; ++x)
            if (shown.pixel(x, y) != none.pixel(x, y))
                return false;
    return true;
}

// The folder of the setups' album pictures: ten BMP files.
std::string PictureFolder(const Setups& u)
{
    const Album& album = u.f.app.state.album;
    const std::string first = album.FullPath(0);
    return first.substr(0, first.size() - album.names[0].size());
}

// One row ties an item of the pages to the code that tries it. The strings must equal what
// ManualItems and ReadmeRows extract; `readme` is null when the README's table has no such row. An
// ASSERT that fails inside `check` ends just that lambda.
struct Action {
    const char* section;  // of marlowen(1)'s THE BOOK
    const char* manual;   // the item's tag there
    const char* readme;   // the row of the README's table of the book, if any
    std::function<void()> check;
};

const std::vector<Action>& Actions()
{
    static const std::vector<Action> actions = {
        {"Keys", "Left or Up", "Left or Up arrow",
         [] {
             Book b;
             QTest::keyClick(&b.book, Qt::Key_Left);
             b.ExpectSpread("3/10", 2, 3);
             QTest::keyClick(&b.book, Qt::Key_Up);
             b.ExpectSpread("5/10", 4, 5);
         }},
        {"Keys", "Right or Down", "Right or Down arrow",
         [] {
             Book b;
             QTest::keyClick(&b.book, Qt::Key_Left);
             QTest::keyClick(&b.book, Qt::Key_Left);
             QTest::keyClick(&b.book, Qt::Key_Right);
             b.ExpectSpread("3/10", 2, 3);
             QTest::keyClick(&b.book, Qt::Key_Down);
             b.ExpectSpread("1/10", 0, 1);
         }},
        {"Keys", "Shift, Ctrl or Alt with Right or Left", "Shift, Ctrl or Alt with Right / Left",
         [] {
             Book b;
             QWidget* picture = b.f.form1->Image2;
             ASSERT_EQ(picture->width(), 450);
             for (Qt::KeyboardModifier held : {Qt::ShiftModifier, Qt::ControlModifier, Qt::AltModifier}) {
                 QTest::keyClick(&b.book, Qt::Key_Right, held);
                 EXPECT_EQ(picture->width(), 490) << held;
                 QTest::keyClick(&b.book, Qt::Key_Left, held);
                 EXPECT_EQ(picture->width(), 450) << held;
             }
             for (int i = 0; i < 12; ++i)
                 QTest::keyClick(&b.book, Qt::Key_Right, Qt::ShiftModifier);
             EXPECT_EQ(picture->width(), 810);
             for (int i = 0; i < 20; ++i)
                 QTest::keyClick(&b.book, Qt::Key_Left, Qt::ShiftModifier);
             EXPECT_EQ(picture->width(), 170);
             b.ExpectSpread("1/10", 0, 1);
         }},
        {"Keys", "Shift, Ctrl or Alt with Down or Up", "Shift, Ctrl or Alt with Down / Up",
         [] {
             Book b;
             QWidget* picture = b.f.form1->Image2;
             ASSERT_EQ(picture->height(), 188);
             for (Qt::KeyboardModifier held : {Qt::ShiftModifier, Qt::ControlModifier, Qt::AltModifier}) {
                 QTest::keyClick(&b.book, Qt::Key_Down, held);
                 EXPECT_EQ(picture->height(), 208) << held;
                 QTest::keyClick(&b.book, Qt::Key_Up, held);
                 EXPECT_EQ(picture->height(), 188) << held;
             }
             for (int i = 0; i < 20; ++i)
                 QTest::keyClick(&b.book, Qt::Key_Down, Qt::ControlModifier);
             EXPECT_EQ(picture->height(), 488);
             for (int i = 0; i < 30; ++i)
                 QTest::keyClick(&b.book, Qt::Key_Up, Qt::ControlModifier);
             EXPECT_EQ(picture->height(), 88);
         }},
        {"Keys", "Page Up or Page Down", "Page Up / Page Down",
         [] {
             Book b(false);
             ASSERT_EQ(b.f.app.state.RollStep, 5);
             QTest::keyClick(&b.book, Qt::Key_PageUp);
             EXPECT_EQ(b.f.app.state.RollStep, 6);
             QTest::keyClick(&b.book, Qt::Key_PageDown);
             QTest::keyClick(&b.book, Qt::Key_PageDown);
             EXPECT_EQ(b.f.app.state.RollStep, 4);
             for (int i = 0; i < 10; ++i)
                 QTest::keyClick(&b.book, Qt::Key_PageDown);
             EXPECT_EQ(b.f.app.state.RollStep, 1);
             for (int i = 0; i < 110; ++i)
                 QTest::keyClick(&b.book, Qt::Key_PageUp);
             EXPECT_EQ(b.f.app.state.RollStep, 100);
         }},
        {"Keys", "Esc", "Esc",
         [] {
             Book b;
             ASSERT_TRUE(b.OpenViewer());
             QTest::keyClick(&b.book, Qt::Key_Escape);
             EXPECT_TRUE(b.ViewerClosed());
         }},
        {"Keys", "F5", "F5",
         [] {
             Book b;
             ASSERT_TRUE(b.OpenViewer());
             QTest::keyClick(&b.book, Qt::Key_F5);
             EXPECT_TRUE(b.ViewerClosed());
             Slideshow& show = *b.f.form1->Slides();
             EXPECT_TRUE(show.Running());
             show.Tick();
             b.ExpectSpread("3/10", 2, 3);
             QTest::keyClick(&b.book, Qt::Key_Right);
             EXPECT_FALSE(show.Running());
             b.ExpectSpread("1/10", 0, 1);
         }},
        {"Keys", "+ or -", "+ / - during a slideshow",
         [] {
             Book b;
             QSettings(QSettings::NativeFormat, QSettings::UserScope, "Brisvane", "Brisvane").remove("Book");
             QTest::keyClick(&b.book, Qt::Key_F5);
             Slideshow& show = *b.f.form1->Slides();
             QTest::keyClick(&b.book, Qt::Key_Plus);
             EXPECT_EQ(show.PendingInterval(), 6000);
             QTest::keyClick(&b.book, Qt::Key_Minus);
             QTest::keyClick(&b.book, Qt::Key_Minus);
             EXPECT_EQ(show.PendingInterval(), 4000);
             EXPECT_TRUE(show.Running());
             QTest::keyClick(&b.book, Qt::Key_F5);
         }},
        {"Keys", "Alt+F4, or Close from the window manager or a taskbar",
         "Alt+F4, or any other Close of the window manager",
         [] {
             Book b;
             EXPECT_EQ(ExitCodeAfter([&b] { WindowManagerClose(b.book); }), 0)
                 << "the program did not end within 5 s of the close request";
         }},
        {"Mouse", "Drag the cover", "drag the cover",
         [] {
             Book b;
             const QPoint start = b.book.pos();
             Drag(&b.book, {6, 200}, {37, -21});  // the cover below the left page
             EXPECT_EQ(b.book.pos(), start + QPoint(37, -21));
         }},
        {"Mouse", "Turn the wheel", "turn the mouse wheel over the book",
         [] {
             Book b;
             const auto wheel = [&](int angle) {
                 QWheelEvent e(QPointF(200, 100), b.book.mapToGlobal(QPointF(200, 100)), QPoint(), QPoint(0, angle),
                               Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
                 QApplication::sendEvent(&b.book, &e);
             };
             wheel(120);
             b.ExpectSpread("3/10", 2, 3);
             wheel(-120);
             b.ExpectSpread("1/10", 0, 1);
             for (int i = 0; i < 3; ++i)
                 wheel(40);
             b.ExpectSpread("3/10", 2, 3);
         }},
        {"Mouse", "Click a page", "click a page",
         [] {
             Book b;
             QTest::keyClick(&b.book, Qt::Key_Left);
             ASSERT_TRUE(b.OpenViewer());
             EXPECT_EQ(b.f.app.state.ViewPath, b.f.app.state.album.FullPath(3));
             QTest::mouseClick(b.f.form1->PagESQ, Qt::LeftButton);
             ASSERT_TRUE(b.Viewer());
             EXPECT_EQ(b.f.app.state.ViewPath, b.f.app.state.album.FullPath(2));
         }},
        {"Mouse", "Double-click the page counter", "double-click the page counter, type a number, Enter",
         [] {
             Book b;
             QLineEdit* box = b.f.form1->Text1;
             const auto open = [&] {
                 QTest::mouseDClick(b.f.form1->Label3, Qt::LeftButton);
                 ASSERT_TRUE(box->isVisible());
                 ASSERT_TRUE(WaitFor([&] { return box->hasFocus() && box->selectedText() == box->text(); }));
             };
             // 3 puts picture 3 (entry 2) on the left page, picture 4 on the right.
             open();
             QTest::keyClicks(box, "3");
             QTest::keyClick(box, Qt::Key_Return);
             EXPECT_FALSE(box->isVisible());
             b.ExpectSpread("3/10", 2, 3);
             // Letters do not appear; a number above the total changes nothing.
             open();
             QTest::keyClicks(box, "1x1");
             EXPECT_EQ(box->text(), "11");
             QTest::keyClick(box, Qt::Key_Return);
             EXPECT_TRUE(box->isVisible());
             b.ExpectSpread("3/10", 2, 3);
             QTest::keyClick(box, Qt::Key_Escape);
             EXPECT_FALSE(box->isVisible());
             // 0: the first picture on the right page, the fallback on the left.
             open();
             QTest::keyClicks(box, "0");
             QTest::keyClick(box, Qt::Key_Return);
             EXPECT_EQ(b.f.Counter(), "0/10");
             EXPECT_EQ(b.f.RightPageCentre(), EntryColor(0));
             EXPECT_TRUE(ShowsFallbackPicture(b.f.form1->PagESQ->Drawing()));
         }},
        {"Mouse", "The red club", "the red club",
         [] {
             Book b;
             const int before = b.f.setupsModalShows;
             QTest::mouseClick(b.f.form1->Label2, Qt::LeftButton);
             EXPECT_EQ(b.f.setupsModalShows, before + 1);
         }},
        {"Mouse", "The \u201CX\u201D", "the \"X\"",
         [] {
             Book b;
             EXPECT_EQ(ExitCodeAfter([&b] { QTest::mouseClick(b.f.form1->Label1, Qt::LeftButton); }), 0);
         }},
        {"The viewer", "Drag the picture", nullptr,
         [] {
             Book b;
             QWidget* viewer = b.OpenViewer();
             ASSERT_TRUE(viewer);
             const QRect before = viewer->geometry();
             Drag(viewer, QRect(QPoint(), before.size()).center(), {25, 17});
             EXPECT_EQ(viewer->geometry(), before.translated(25, 17));
         }},
        {"The viewer", "Drag an edge", nullptr,
         [] {
             Book b;
             QWidget* viewer = b.OpenViewer();
             ASSERT_TRUE(viewer);
             const QRect before = viewer->geometry();
             Drag(viewer, {before.width() - 1, before.height() / 2}, {30, 0});
             EXPECT_EQ(viewer->geometry(), before.adjusted(0, 0, 30, 0));
         }},
        {"The viewer", "C", nullptr,
         [] {
             Book b;
             QWidget* viewer = b.OpenViewer();
             ASSERT_TRUE(viewer);
             QGuiApplication::clipboard()->clear();
             QTest::keyClick(viewer, Qt::Key_C);
             const QImage copied = QGuiApplication::clipboard()->image();
             ASSERT_EQ(copied.size(), viewer->size() * viewer->devicePixelRatioF());
             EXPECT_EQ(copied.pixel(copied.width() / 2, copied.height() / 2) | 0xFF000000u, EntryColor(1));
         }},
        {"The viewer", "Esc", nullptr,
         [] {
             Book b;
             QWidget* viewer = b.OpenViewer();
             ASSERT_TRUE(viewer);
             QTest::keyClick(viewer, Qt::Key_Escape);
             EXPECT_TRUE(b.ViewerClosed());
         }},
        {"The setups window", "Delete", nullptr,
         [] {
             Setups u;
             u.s.List1->SetListIndex(2);
             QTest::keyClick(u.s.List1, Qt::Key_Delete);
             EXPECT_EQ(u.s.List1->ListCount(), 9);
             EXPECT_EQ(u.s.List1->List(2), "entry3.bmp");
         }},
        {"The setups window", "Clear", nullptr,
         [] {
             Setups u;
             QTest::mouseClick(u.s.Command2, Qt::LeftButton);
             EXPECT_EQ(u.s.List1->ListCount(), 0);
         }},
        {"The setups window", "Roll step", nullptr,
         [] {
             Setups u;
             // The scroll bar's upper arrow, then its lower arrow twice.
             u.s.VScroll1->triggerAction(QAbstractSlider::SliderSingleStepSub);
             EXPECT_EQ(u.f.app.state.RollStep, 6);
             u.s.VScroll1->triggerAction(QAbstractSlider::SliderSingleStepAdd);
             u.s.VScroll1->triggerAction(QAbstractSlider::SliderSingleStepAdd);
             EXPECT_EQ(u.f.app.state.RollStep, 4);
         }},
        {"The setups window", "Aspect Rate", nullptr,
         [] {
             // A picture four times wider than high: kept in shape it is a
             // band across the middle of the page.
             for (bool aspect : {false, true}) {
                 ProgramFixture f;
                 QImage wide(160, 40, QImage::Format_RGB32);
                 wide.fill(EntryColor(7));
                 ASSERT_TRUE(wide.save(QString::fromStdString(f.scratch.Path("wide.bmp"))));
                 Album album;
                 album.Append("wide.bmp", f.scratch.Path());
                 f.form3->List1->ReplaceAlbum(album);
                 f.StartBook();
                 if (aspect)
                     QTest::mouseClick(f.form3->Aspect, Qt::LeftButton);
                 ASSERT_EQ(f.form3->Aspect->isChecked(), aspect);
                 f.form3->Command3_Click();  // the picture on the left page
                 const QImage& page = f.form1->PagESQ->Drawing();
                 EXPECT_EQ(page.pixel(page.width() / 2, page.height() / 2), EntryColor(7)) << aspect;
                 EXPECT_EQ(page.pixel(page.width() / 2, 10) == EntryColor(7), !aspect) << aspect;
             }
         }},
        {"The setups window", "Ok", nullptr,
         [] {
             Setups u;
             u.s.List1->SetListIndex(4);
             QTest::mouseClick(u.s.Command3, Qt::LeftButton);
             EXPECT_FALSE(u.s.isVisible());
             EXPECT_EQ(u.f.Counter(), "4/10");
             EXPECT_EQ(u.f.LeftPageCentre(), EntryColor(3));
             EXPECT_EQ(u.f.RightPageCentre(), EntryColor(4));
         }},
        {"The setups window", "Esc or the close box", "Esc in the setups window",
         [] {
             for (bool closeBox : {false, true}) {
                 Setups u;
                 u.s.List1->SetListIndex(4);
                 u.s.VScroll1->setValue(-12);
                 if (closeBox)
                     WindowManagerClose(u.s);
                 else
                     QTest::keyClick(u.s.List1, Qt::Key_Escape);
                 EXPECT_TRUE(WaitFor([&] { return !u.s.isVisible(); })) << closeBox;
                 EXPECT_EQ(u.s.List1->Model().EntryCount(), 10) << closeBox;
                 EXPECT_EQ(u.s.List1->ListIndex(), 4) << closeBox;
                 EXPECT_EQ(u.f.app.state.RollStep, 12) << closeBox;
             }
         }},
        {"The scanner", "Esc or the close box", "Esc in the scanner",
         [] {
             // Idle, Esc and the close box close the scanner; during a scan
             // Esc stops the scan first, and the album keeps what was found.
             for (bool closeBox : {false, true}) {
                 Setups u;
                 Form5 scanner(&u.s, u.f.app.state, PictureFolder(u));
                 scanner.show();
                 ASSERT_TRUE(QTest::qWaitForWindowExposed(&scanner));
                 if (closeBox)
                     WindowManagerClose(scanner);
                 else
                     QTest::keyClick(&scanner, Qt::Key_Escape);
                 EXPECT_TRUE(WaitFor([&] { return !scanner.isVisible(); })) << closeBox;
                 EXPECT_EQ(scanner.result(), QDialog::Rejected) << closeBox;
             }
             Setups u;
             Form5 scanner(&u.s, u.f.app.state, PictureFolder(u));
             scanner.show();
             ASSERT_TRUE(QTest::qWaitForWindowExposed(&scanner));
             QTimer::singleShot(0, &scanner, [&scanner] { QTest::keyClick(&scanner, Qt::Key_Escape); });
             scanner.Scan->click();
             EXPECT_TRUE(WaitFor([&] { return !scanner.isVisible(); }));
             EXPECT_EQ(scanner.result(), QDialog::Rejected);
             EXPECT_LT(u.s.List1->ListCount(), 10) << "the scan was not stopped";
         }},
        {"The setups window", "Ctrl+Z", "Ctrl+Z in the setups window",
         [] {
             Setups u;
             ASSERT_TRUE(WaitFor([&] { return u.s.isActiveWindow(); }));
             u.s.List1->SetListIndex(2);
             QTest::keyClick(u.s.List1, Qt::Key_Delete);
             QTest::mouseClick(u.s.Command2, Qt::LeftButton);
             QTest::keyClick(u.s.List1, Qt::Key_Z, Qt::ControlModifier);
             EXPECT_EQ(u.s.List1->ListCount(), 9);
             QTest::keyClick(u.s.List1, Qt::Key_Z, Qt::ControlModifier);
             EXPECT_EQ(u.s.List1->ListCount(), 10);
             EXPECT_EQ(u.s.List1->List(2), "entry2.bmp");
             EXPECT_EQ(u.s.List1->ListIndex(), 2);
         }},
        {"The setups window", "Ctrl+Shift+Z", "Ctrl+Shift+Z in the setups window",
         [] {
             Setups u;
             ASSERT_TRUE(WaitFor([&] { return u.s.isActiveWindow(); }));
             u.s.List1->SetListIndex(2);
             QTest::keyClick(u.s.List1, Qt::Key_Delete);
             QTest::keyClick(u.s.List1, Qt::Key_Z, Qt::ControlModifier);
             ASSERT_EQ(u.s.List1->ListCount(), 10);
             QTest::keyClick(u.s.List1, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
             EXPECT_EQ(u.s.List1->ListCount(), 9);
             EXPECT_EQ(u.s.List1->List(2), "entry3.bmp");
         }},
        {"The setups window", "Files > Find Moved Pictures...", nullptr,
         [] {
             Setups u;
             const std::string folder = PictureFolder(u);
             const std::string moved = folder + "moved/";
             std::filesystem::create_directory(moved);
             std::filesystem::rename(folder + "entry4.bmp", moved + "entry4.bmp");
             Commondialog::SetRunner([&moved](const FileDialogRequest&) { return QString::fromStdString(moved); });
             u.s.Find_Moved->trigger();
             Commondialog::SetRunner({});
             EXPECT_EQ(u.f.app.state.album.FullPath(4), moved + "entry4.bmp");
             EXPECT_EQ(u.f.app.state.album.FullPath(5), folder + "entry5.bmp");
             auto* note = u.s.findChild<QMessageBox*>("relinkResult");
             ASSERT_TRUE(note);
             EXPECT_EQ(note->text().toStdString().rfind("1 picture now points to " + moved, 0), 0u);
         }},
        {"The setups window", "Files > Exit", nullptr,
         [] {
             Setups u;
             EXPECT_EQ(ExitCodeAfter([&u] { u.s.Exit->trigger(); }), 0);
         }},
    };
    return actions;
}

bool Names(const Named& named, const Action& a)
{
    // The null test comes first, because comparing a std::string with a null pointer is undefined.
    // A README name is compared with `readme` alone, a manual item with both its section and its
    // tag.
    return named.section == "README" ? a.readme && named.name == a.readme
                                     : named.section == a.section && named.name == a.manual;
}

TEST(DocumentedKeys, EveryKeyThePagesNameHasACheckAndEveryCheckAKey)
{
    std::vector<Named> named = ManualItems();
    const std::vector<Named> rows = ReadmeRows();
    // These minimums catch a page that could not be read or has changed its layout. Otherwise the
    // loop below would have nothing to go through, and the mismatches would point at the keys.
    ASSERT_GE(named.size(), 15u) << "cannot read the items of " << MARLOWEN_MANUAL;
    ASSERT_GE(rows.size(), 10u) << "cannot read the table of the book's keys in " << MARLOWEN_README;
    named.insert(named.end(), rows.begin(), rows.end());
    // First from the pages to the checks, then from the checks back to the pages.
    for (const Named& n : named) {
        const bool checked = std::any_of(Actions().begin(), Actions().end(), [&](const Action& a) { return Names(n, a); });
        EXPECT_TRUE(checked) << n.section << ": no check for \"" << n.name << "\"";
    }
    for (const Action& a : Actions()) {
        const auto named_as = [&](const Named& n) { return Names(n, a); };
        // Exactly one, not at least one: two items with the same tag in a section would share a
        // single check.
        EXPECT_EQ(std::count_if(named.begin(), named.end(),
                                [&](const Named& n) { return n.section != "README" && named_as(n); }),
                  1)
            << "marlowen(1) names \"" << a.manual << "\" under " << a.section << " other than once";
        if (a.readme) {
            EXPECT_EQ(std::count_if(named.begin(), named.end(),
                                    [&](const Named& n) { return n.section == "README" && named_as(n); }),
                      1)
                << "the README's table names \"" << a.readme << "\" other than once";
        }
    }
}

// The parameter is an index into Actions(), so a row runs and fails as a test of its own.
class DocumentedKey : public ::testing::TestWithParam<size_t> {};

TEST_P(DocumentedKey, DoesWhatThePagesSay)
{
    const Action& a = Actions()[GetParam()];
    // The failing lines lie inside the lambdas; this adds the item they belong to.
    SCOPED_TRACE(std::string(a.section) + ": " + a.manual);
    a.check();
}

std::string ActionName(const ::testing::TestParamInfo<size_t>& info)
{
    const Action& a = Actions()[info.param];
    // GoogleTest wants unique names without spaces or punctuation. Other bytes become underscores,
    // and the index keeps apart tags that would then look alike: the "Esc" of "Keys" becomes
    // Keys_Esc_5.
    std::string name = std::string(a.section) + "_" + a.manual;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name + "_" + std::to_string(info.param);
}

// The range follows the table's size, so a new row is run without a change here.
INSTANTIATE_TEST_SUITE_P(Pages, DocumentedKey, ::testing::Range<size_t>(0, Actions().size()), ActionName);

}  // namespace
}  // namespace marlowen
