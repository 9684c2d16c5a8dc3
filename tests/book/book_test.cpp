#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollBar>
#include <QScreen>
#include <QSettings>
#include <QTimer>
#include <QTest>
#include <QWindow>

#include "platform/blits.h"
#include "platform/canvas.h"
#include "platform/program_folder.h"
#include "platform/settings.h"
#include "platform/twips.h"
#include "setup/file_controls.h"
#include "../support/program_fixture.h"
#include "../support/wait.h"

namespace marlowen {
namespace {

using testing::EntryColor;
using testing::ProgramFixture;

// "none.err" beside the program, as the pages show it.
QImage FallbackPicture()
{
    return QImage(QCoreApplication::applicationDirPath() + "/none.err", "PNG").convertToFormat(QImage::Format_RGB32);
}

TEST(ShowSpread, OkNormalisesTheIndexAndAddsTheTrailingEntry)
{
    const struct {
        int16_t before;
        int16_t after;
    } cases[] = {{0, 1}, {1, 2}, {2, 2}, {3, 4}};
    for (const auto& c : cases) {
        ProgramFixture f;
        f.MakeAlbum(10);
        f.app.state.CurrentIndex = c.before;
        f.form3->Command3_Click();
        EXPECT_EQ(f.app.state.CurrentIndex, c.after) << c.before;
        EXPECT_EQ(f.LeftPageCentre(), EntryColor(c.after - 1)) << c.before;
        EXPECT_EQ(f.RightPageCentre(), EntryColor(c.after)) << c.before;
        EXPECT_EQ(f.form3->List1->ListCount(), 11);
        EXPECT_EQ(f.form3->List1->List(10), "");
        EXPECT_EQ(f.Counter(), QString("%1/10").arg(c.after));
        EXPECT_FALSE(f.form3->isVisible());
    }
}

TEST(ShowSpread, MissingPicturesAndEntryMinusOneShowTheFallback)
{
    ProgramFixture f;
    f.MakeAlbum(2);
    std::filesystem::remove(f.scratch.Path("entry1.bmp"));
    f.app.state.CurrentIndex = 2;  // entries 1 (missing) and 2 (the trailing empty one)
    f.form3->Command3_Click();
    // The fallback picture is page-sized, so both pages show it pixel for
    // pixel.
    const QImage none = FallbackPicture();
    ASSERT_EQ(none.size(), QSize(200, 150));
    EXPECT_EQ(f.form1->PagESQ->Picture().convertToFormat(QImage::Format_RGB32), none);
    EXPECT_EQ(f.form1->PagDIR->Picture().convertToFormat(QImage::Format_RGB32), none);
}

TEST(ShowSpread, StripsAreDrawnOnTheSpineEdges)
{
    ProgramFixture f;
    ASSERT_TRUE(f.form2->Picture1->HasPicture()) << "no strip artwork in " << ArtPath("");
    ASSERT_EQ(f.form2->Picture1->Picture().size(), QSize(22, 413));
    f.MakeAlbum(2);
    f.form3->Command3_Click();
    // Strip pixels that are not red cover the page along the spine.
    const QImage strip = f.form2->Picture1->Picture();
    const QImage& page = f.form1->PagDIR->Drawing();
    int covered = 0, checked = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < strip.width(); ++x) {
            const QRgb s = strip.pixel(x, y) | 0xFF000000u;
            if (s == kStripKeyColor) {
                EXPECT_EQ(page.pixel(x, y), EntryColor(1));
            } else {
                ++checked;
                covered += page.pixel(x, y) == s;
            }
        }
    EXPECT_GT(checked, 0);
    EXPECT_EQ(covered, checked);
}

TEST(StartUp, OpensTheGivenOrRememberedAlbumOrElseTheSetups)
{
    enum class Arg { None, QuotedAlbum, PlainAlbum, Missing };
    enum class Setting { None, Album, Deleted, Elsewhere };
    const struct {
        const char* what;
        Arg arg;
        Setting setting;
        bool setupsShown;
        int items;  // in the setups list afterwards
        const char* counter;
        const char* settingAfter;  // "<album>" for the album's own path
    } cases[] = {
        {"quoted argument wins over the setting", Arg::QuotedAlbum, Setting::Elsewhere, false, 5, "1/4",
         "/remembered/elsewhere.alb"},
        {"plain argument", Arg::PlainAlbum, Setting::None, false, 5, "1/4", ""},
        {"remembered album", Arg::None, Setting::Album, false, 5, "1/4", "<album>"},
        {"remembered album deleted", Arg::None, Setting::Deleted, false, 0, "", "<deleted>"},
        {"argument names no file", Arg::Missing, Setting::Album, false, 0, "", "<album>"},
        {"nothing known at all", Arg::None, Setting::None, true, 0, "", ""},
    };
    for (const auto& c : cases) {
        ProgramFixture f;
        const std::string album = f.SaveAlbum(4);
        const std::string deleted = f.scratch.Path("deleted.alb");
        f.form3->List1->Clear();
        switch (c.setting) {
        case Setting::None: break;
        case Setting::Album: WriteLastAlbum(album); break;
        case Setting::Deleted: WriteLastAlbum(deleted); break;
        case Setting::Elsewhere: WriteLastAlbum("/remembered/elsewhere.alb"); break;
        }
        switch (c.arg) {
        case Arg::None: break;
        case Arg::QuotedAlbum: f.app.arguments = {"\"" + album + "\""}; break;
        case Arg::PlainAlbum: f.app.arguments = {album}; break;
        case Arg::Missing: f.app.arguments = {f.scratch.Path("no-such.alb")}; break;
        }
        f.StartBook();
        EXPECT_EQ(f.setupsShownModally, c.setupsShown) << c.what;
        EXPECT_EQ(f.form3->List1->ListCount(), c.items) << c.what;
        EXPECT_EQ(f.Counter(), c.counter) << c.what;
        if (c.items > 0) {
            EXPECT_EQ(f.LeftPageCentre(), EntryColor(0)) << c.what;
            EXPECT_EQ(f.RightPageCentre(), EntryColor(1)) << c.what;
        }
        std::string settingAfter = c.settingAfter;
        if (settingAfter == "<album>")
            settingAfter = album;
        else if (settingAfter == "<deleted>")
            settingAfter = deleted;
        EXPECT_EQ(ReadLastAlbum(), settingAfter) << c.what;
    }
}

TEST(StartUp, RunsOnceAndPutsTheOverlayOverTheBook)
{
    ProgramFixture f;
    f.StartBook();  // no album known: the setups window opens
    EXPECT_EQ(f.setupsModalShows, 1);
    // The turn layer lies inside the book, over all of it.
    EXPECT_EQ(f.form2->mapToGlobal(QPoint()), f.form1->mapToGlobal(QPoint()));
    EXPECT_EQ(f.form2->size(), f.form1->size());
    // The setups window's folder list starts at the program's folder.
    EXPECT_EQ(QString::fromStdString(f.form3->Dir1->Path()), QCoreApplication::applicationDirPath());

    // Resizing the book does not run the start-up work again: the setups
    // window stays closed and keeps the folder the user chose.
    const std::string elsewhere = f.scratch.Path("chosen");
    std::filesystem::create_directories(elsewhere);
    f.form3->SetFolder(elsewhere);
    for (int index : {0, 2, 1, 3})
        f.form1->Command1_Click(index);
    f.form1->resize(f.form1->size() + QSize(5, 5));
    // A start-up queued by those resizes would run here, and would not come
    // back before the setups window it opens had been seen and hidden.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(f.setupsModalShows, 1);
    EXPECT_EQ(f.form3->Dir1->Path(), elsewhere);
}

void SendMouse(QWidget* w, QEvent::Type type, QPoint local, Qt::MouseButton button)
{
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent e(type, QPointF(local), QPointF(w->mapToGlobal(local)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

TEST(Drag, KeepsTheGrabPointUnderTheCursorAndMovesTheOverlayOnRelease)
{
    for (Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton}) {
        ProgramFixture f;
        f.StartBook();
        const QPoint start = f.form1->pos();
        const QPoint grab(6, 200);  // the book's cover, below the pages
        SendMouse(f.form1.get(), QEvent::MouseButtonPress, grab, button);
        EXPECT_TRUE(f.app.state.Dragging);
        EXPECT_EQ(f.app.state.DragOffsetX, 90);  // 6 pixels of 15 twips
        EXPECT_EQ(f.app.state.DragOffsetY, 3000);

        QMouseEvent move(QEvent::MouseMove, QPointF(grab), QPointF(start + grab + QPoint(37, -21)), Qt::NoButton,
                         button, Qt::NoModifier);
        QApplication::sendEvent(f.form1.get(), &move);
        EXPECT_EQ(f.form1->pos(), start + QPoint(37, -21));
        // The turn layer lies inside the book and goes with it.
        EXPECT_EQ(f.form2->mapToGlobal(QPoint()), f.form1->mapToGlobal(QPoint()));

        SendMouse(f.form1.get(), QEvent::MouseButtonRelease, grab, button);
        EXPECT_FALSE(f.app.state.Dragging);
        EXPECT_EQ(f.form2->mapToGlobal(QPoint()), f.form1->mapToGlobal(QPoint()));
    }
}

TEST(BookLabels, TheXEndsTheProgram)
{
    ProgramFixture f;
    f.MakeAlbum(2);
    f.StartBook();
    // A click on the "X" as the window system delivers it: press and
    // release over the label.
    QTimer::singleShot(0, f.form1.get(), [&f] { QTest::mouseClick(f.form1->Label1, Qt::LeftButton); });
    QTimer failsafe;
    failsafe.setSingleShot(true);
    failsafe.callOnTimeout([] { QCoreApplication::exit(3); });
    failsafe.start(5000);
    EXPECT_EQ(QApplication::exec(), 0) << "the program did not end within 5 s of the click";
}

TEST(BookLifecycle, ACloseRequestFromTheWindowManagerEndsTheProgramAsTheXDoes)
{
    // Alt+F4 or a taskbar's Close reach the book as a close event on its
    // window. During a turn the request waits for the turn's end, as all
    // input does.
    for (bool duringTurn : {false, true}) {
        SCOPED_TRACE(duringTurn ? "during a turn" : "at rest");
        ProgramFixture f;
        f.MakeAlbum(6);
        f.StartBook();
        f.app.state.RollStep = 50;
        f.form3->Command3_Click();
        QWindow* window = f.form1->windowHandle();
        ASSERT_TRUE(window);

        bool asked = false;
        QObject::connect(f.form2->picDST[0], &Canvas::Refreshed, f.form1.get(), [&] {
            if (asked)
                return;
            asked = true;
            QCoreApplication::postEvent(window, new QCloseEvent);
        });
        if (duringTurn)
            QTimer::singleShot(0, f.form1.get(), [&f] { QTest::keyClick(f.form1.get(), Qt::Key_Left); });
        else
            QTimer::singleShot(0, f.form1.get(), [window] { QCoreApplication::postEvent(window, new QCloseEvent); });

        QTimer failsafe;
        failsafe.setSingleShot(true);
        failsafe.callOnTimeout([] { QCoreApplication::exit(3); });
        failsafe.start(5000);
        EXPECT_EQ(QApplication::exec(), 0) << "the program did not end within 5 s of the close request";
        // Not a hidden book with the program left running: the book stays
        // on screen until the program is over.
        EXPECT_TRUE(f.form1->isVisible());
        if (duringTurn) {
            EXPECT_TRUE(asked);
            // The turn ran to its end first.
            EXPECT_EQ(f.app.state.CurrentIndex, 3);
            EXPECT_EQ(f.LeftPageCentre(), EntryColor(2));
            EXPECT_EQ(f.RightPageCentre(), EntryColor(3));
            for (Canvas* c : f.form2->picDST)
                EXPECT_EQ(c->Drawing().pixel(100, 75), kKeyColor) << "the turn canvas was not cleared";
        }
    }
}

TEST(BookLabels, TheClubPlacesTheSetupsBesideTheBookByItsQuarterOfTheScreen)
{
    // The screen is 800 x 800 pixels (12000 x 12000 twips); the setups
    // window is 5940 x 4890 twips, that is 396 x 326 pixels. The book's
    // corner (x, y) is 15x, 15y twips.
    ASSERT_EQ(QGuiApplication::primaryScreen()->geometry().size(), QSize(800, 800));
    const struct {
        const char* what;
        QPoint book;
        QPoint setups;
    } cases[] = {
        // 1000 twips right of and below the book's corner: 150 + 1000 twips
        // is 76.7 pixels, 300 + 1000 twips 86.7 pixels.
        {"top left quarter", {10, 20}, {77, 87}},
        // 200 twips left of it and 3000 twips above it.
        {"bottom right quarter", {500, 500}, {487, 300}},
        {"top right quarter", {500, 20}, {487, 87}},
        {"bottom left quarter", {10, 500}, {77, 300}},
        // A book exactly at the middle counts as in the lower right half.
        {"the middle of the screen", {400, 400}, {467, 200}},
    };
    for (const auto& c : cases) {
        ProgramFixture f;
        f.MakeAlbum(2);
        f.StartBook();
        f.form1->move(c.book);
        const int before = f.setupsModalShows;
        // The modal show returns once the fixture has seen and hidden it.
        QTest::mouseClick(f.form1->Label2, Qt::LeftButton);
        ASSERT_EQ(f.setupsModalShows, before + 1) << c.what;
        EXPECT_EQ(f.setupsModalFrame.topLeft(), c.setups) << c.what;
        // The size is the window's own (its frame comes on top).
        EXPECT_EQ(f.form3->size(), QSize(396, 326)) << c.what;
    }
}

TEST(Turn, ForwardTurnsStepByTwoAndRefuseAtTheEnd)
{
    ProgramFixture f;
    f.MakeAlbum(5);  // six items with the trailing empty one
    f.StartBook();
    f.app.state.RollStep = 100;
    f.form3->Command3_Click();
    ASSERT_EQ(f.app.state.CurrentIndex, 1);
    f.form2->Command1_Click();
    EXPECT_EQ(f.app.state.CurrentIndex, 3);
    EXPECT_EQ(f.Counter(), "3/5");
    EXPECT_EQ(f.form3->List1->ListIndex(), 3);
    EXPECT_EQ(f.LeftPageCentre(), EntryColor(2));
    EXPECT_EQ(f.RightPageCentre(), EntryColor(3));
    f.form2->Command1_Click();
    EXPECT_EQ(f.app.state.CurrentIndex, 5);
    EXPECT_EQ(f.Counter(), "5/5");
    f.form1->Label3->setText("untouched");
    f.form2->Command1_Click();  // refused: nothing changes, not even the counter
    EXPECT_EQ(f.app.state.CurrentIndex, 5);
    EXPECT_EQ(f.Counter(), "untouched");
}

TEST(Turn, BackwardTurnsRefuseBelowTwoAndShowEntryMinusOne)
{
    ProgramFixture f;
    f.MakeAlbum(12);
    f.StartBook();
    f.app.state.RollStep = 100;
    f.form3->Command3_Click();
    f.app.state.CurrentIndex = 3;
    f.form2->Command1_Click();
    EXPECT_EQ(f.Counter(), "5/12");
    f.form2->Command2_Click();
    EXPECT_EQ(f.app.state.CurrentIndex, 3);
    EXPECT_EQ(f.LeftPageCentre(), EntryColor(2));
    EXPECT_EQ(f.RightPageCentre(), EntryColor(3));
    f.app.state.CurrentIndex = 2;
    f.form2->Command2_Click();
    EXPECT_EQ(f.app.state.CurrentIndex, 0);
    EXPECT_EQ(f.RightPageCentre(), EntryColor(0));
    // Entry -1: the fallback picture, which is page-sized, pixel for pixel.
    const QImage none = FallbackPicture();
    ASSERT_EQ(none.size(), QSize(200, 150));
    EXPECT_EQ(f.form1->PagESQ->Picture().convertToFormat(QImage::Format_RGB32), none);
    for (int16_t refused : {0, 1}) {
        f.app.state.CurrentIndex = refused;
        f.form2->Command2_Click();
        EXPECT_EQ(f.app.state.CurrentIndex, refused);
    }
}

TEST(Turn, OverlayIsSeeThroughAfterEveryTurn)
{
    ProgramFixture f;
    f.MakeAlbum(6);
    f.StartBook();
    f.app.state.RollStep = 7;
    f.form3->Command3_Click();
    f.form2->Command1_Click();
    f.form2->Command2_Click();
    for (Canvas* c : f.form2->picDST) {
        const QImage& d = c->Drawing();
        for (int y = 0; y < d.height(); y += 5)
            for (int x = 0; x < d.width(); x += 5)
                ASSERT_EQ(d.pixel(x, y), kKeyColor) << x << "," << y;
    }
}

TEST(Keys, ArrowsTurnAndWithAModifierResize)
{
    ProgramFixture f;
    f.MakeAlbum(9);
    f.StartBook();
    f.app.state.RollStep = 100;
    f.form3->Command3_Click();
    f.form1->Form_KeyDown(37, false);
    EXPECT_EQ(f.app.state.CurrentIndex, 3);
    f.form1->Form_KeyDown(38, false);
    EXPECT_EQ(f.app.state.CurrentIndex, 5);
    f.form1->Form_KeyDown(39, false);
    EXPECT_EQ(f.app.state.CurrentIndex, 3);
    f.form1->Form_KeyDown(40, false);
    EXPECT_EQ(f.app.state.CurrentIndex, 1);

    const int width = f.form1->Image2->width();
    f.form1->Form_KeyDown(39, true);
    EXPECT_EQ(f.form1->Image2->width(), width + 40);
    EXPECT_EQ(f.app.state.CurrentIndex, 1);
    f.form1->Form_KeyDown(37, true);
    EXPECT_EQ(f.form1->Image2->width(), width);
}

TEST(Keys, KeysPressedDuringATurnEachTurnOnceInOrder)
{
    // Fourteen entries and the empty one: spreads up to 13. A key handled
    // twice, or out of order, ends elsewhere.
    ProgramFixture f;
    f.MakeAlbum(14);
    f.StartBook();
    f.app.state.RollStep = 50;
    f.form3->Command3_Click();
    ASSERT_EQ(f.app.state.CurrentIndex, 1);
    f.form1->activateWindow();

    // Keys pressed while the first turn runs wait in the queue.
    testing::TurnLog log(f, [&] {
        for (Qt::Key key : {Qt::Key_Left, Qt::Key_Left, Qt::Key_Right, Qt::Key_Up})
            QApplication::postEvent(f.form1.get(), new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier));
    });
    QTest::keyClick(f.form1.get(), Qt::Key_Left);
    EXPECT_EQ(log.spreads, std::vector<int>{3}) << "the keys pressed during the turn were handled inside it";
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();

    EXPECT_EQ(log.spreads, (std::vector<int>{3, 5, 7, 5, 7}));
    EXPECT_EQ(f.app.state.CurrentIndex, 7);
    EXPECT_EQ(f.Counter(), "7/14");
    EXPECT_EQ(f.LeftPageCentre(), EntryColor(6));
    EXPECT_EQ(f.RightPageCentre(), EntryColor(7));
}

TEST(Keys, PageUpAndDownMoveTheRollStepWithinItsRange)
{
    ProgramFixture f;
    f.StartBook();
    f.form1->Form_KeyDown(33, false);
    EXPECT_EQ(f.app.state.RollStep, 6);
    EXPECT_EQ(f.form3->Label2->text(), "6");
    f.form1->Form_KeyDown(34, true);
    EXPECT_EQ(f.app.state.RollStep, 5);
    f.form3->VScroll1->setValue(-100);
    f.form1->Form_KeyDown(33, false);
    EXPECT_EQ(f.app.state.RollStep, 100);
    f.form3->VScroll1->setValue(-1);
    f.form1->Form_KeyDown(34, false);
    EXPECT_EQ(f.app.state.RollStep, 1);
}

// The roll step and "Aspect Rate" belong to the program: whoever changes
// them, the setups window's controls show them.
TEST(Keys, TheSetupsControlsFollowTheRollStepAndAspectRate)
{
    ProgramFixture f;
    f.app.state.SetRollStep(42);
    EXPECT_EQ(f.form3->VScroll1->value(), -42);
    EXPECT_EQ(f.form3->Label2->text(), "42");
    f.app.state.SetAspectRate(true);
    EXPECT_TRUE(f.form3->Aspect->isChecked());
    f.form3->Aspect->setChecked(false);
    EXPECT_FALSE(f.app.state.AspectRate);
}

TEST(Resize, StepsMoveTheRightHalfAndStopAtTheLimits)
{
    ProgramFixture f;
    f.MakeAlbum(4);
    f.StartBook();
    f.form3->Command3_Click();
    Form1& b = *f.form1;
    const QPoint dirPos = b.PagDIR->pos(), xPos = b.Label1->pos(), clubPos = b.Label2->pos(),
                 counterPos = b.Label3->pos();
    const QSize window = b.size();
    b.Command1_Click(0);
    EXPECT_EQ(b.PagDIR->pos(), dirPos + QPoint(20, 0));
    EXPECT_EQ(b.PagDIR->size(), QSize(220, 150));
    EXPECT_EQ(b.PagESQ->size(), QSize(220, 150));
    EXPECT_EQ(f.form2->picDST[0]->pos(), b.PagDIR->pos());
    EXPECT_EQ(f.form2->Trabalho->ScaleWidth(), 220);
    EXPECT_EQ(b.Label1->pos(), xPos + QPoint(40, 0));
    EXPECT_EQ(b.Label2->pos(), clubPos + QPoint(40, 0));
    EXPECT_EQ(b.Label3->pos(), counterPos);
    EXPECT_EQ(b.size(), window + QSize(40, 0));
    EXPECT_EQ(f.RightPageCentre(), EntryColor(1));  // re-rendered at the new size
    b.Command1_Click(2);
    EXPECT_EQ(b.Label3->pos(), counterPos + QPoint(0, 20));

    // Wider until the book picture passes 800 pixels: 9 steps from 450.
    for (int i = 0; i < 20; ++i)
        b.Command1_Click(0);
    EXPECT_EQ(b.Image2->width(), 810);
    EXPECT_EQ(b.PagDIR->width(), 380);
    for (int i = 0; i < 30; ++i)
        b.Command1_Click(1);
    EXPECT_EQ(b.Image2->width(), 170);
    for (int i = 0; i < 30; ++i)
        b.Command1_Click(2);
    EXPECT_EQ(b.Image2->height(), 488);
    EXPECT_EQ(f.form2->Trabalho->ScaleHeight(), 450);
    for (int i = 0; i < 40; ++i)
        b.Command1_Click(3);
    EXPECT_EQ(b.Image2->height(), 88);
}

TEST(PageNumber, TypedNumbersJumpOrAreRefused)
{
    ProgramFixture f;
    f.MakeAlbum(10);
    f.StartBook();
    f.app.state.RollStep = 100;
    f.form3->Command3_Click();
    Form1& b = *f.form1;

    auto type = [&](const QString& text) {
        b.Text1->setText(text);
        b.Text1->show();
        int enter = 13;
        b.Text1_KeyPress(enter);
    };
    type("5");
    EXPECT_EQ(f.Counter(), "5/10");
    EXPECT_EQ(f.LeftPageCentre(), EntryColor(4));
    EXPECT_FALSE(b.Text1->isVisible());

    type("11");
    EXPECT_EQ(f.Counter(), "5/10");
    EXPECT_TRUE(b.Text1->isVisible());

    type("0");
    EXPECT_EQ(f.app.state.CurrentIndex, 0);
    EXPECT_EQ(f.RightPageCentre(), EntryColor(0));

    type("2.5");
    EXPECT_EQ(f.app.state.CurrentIndex, 2);
    EXPECT_EQ(f.LeftPageCentre(), EntryColor(1));

    int letter = 'a', point = '.', esc = 27;
    EXPECT_FALSE(b.Text1_KeyPress(letter));
    EXPECT_EQ(letter, 0);
    EXPECT_TRUE(b.Text1_KeyPress(point));
    b.Text1->show();
    b.Text1_KeyPress(esc);
    EXPECT_FALSE(b.Text1->isVisible());
}

TEST(PageNumber, AUserDoubleClicksTheCounterTypesANumberAndPressesEnter)
{
    // Everything goes through the book's window as the window system hands
    // it over: the double click to the widget under the pointer, the keys to
    // the one with the focus.
    ProgramFixture f;
    f.MakeAlbum(10);
    f.StartBook();
    f.app.state.RollStep = 100;
    f.form3->Command3_Click();
    Form1& b = *f.form1;
    QWindow* window = b.windowHandle();
    ASSERT_TRUE(window);
    ASSERT_EQ(f.Counter(), "1/10");

    const QPoint counter = b.Label3->geometry().center();
    QTest::mouseDClick(window, Qt::LeftButton, Qt::NoModifier, counter);
    ASSERT_TRUE(b.Text1->isVisible()) << "the double click on the counter did not open the box";
    // It shows the setups list's selection (none after opening: -1), all
    // of it selected, so that typing replaces it.
    ASSERT_EQ(b.Text1->text(), "-1");
    ASSERT_TRUE(testing::WaitFor([&] { return b.Text1->hasFocus() && b.Text1->selectedText() == "-1"; }))
        << "the box has not the focus with its number selected";
    // The whole box is inside the book's see-through outline.
    EXPECT_TRUE((QRegion(b.Text1->geometry()) - b.mask()).isEmpty()) << "the outline cuts the box off";
    EXPECT_EQ(f.app.state.CurrentIndex, 1) << "the double click turned or dragged";

    // The selected number is typed over; a letter does not appear.
    for (char c : std::string("7x"))
        QTest::keyClick(window, c);
    EXPECT_EQ(b.Text1->text(), "7");
    QTest::keyClick(window, Qt::Key_Return);
    EXPECT_FALSE(b.Text1->isVisible());
    EXPECT_EQ(f.app.state.CurrentIndex, 7);
    EXPECT_EQ(f.Counter(), "7/10");
    EXPECT_EQ(f.LeftPageCentre(), EntryColor(6));
    EXPECT_EQ(f.RightPageCentre(), EntryColor(7));

    // Once more with a number past the end: the box stays open, nothing
    // turns; Esc closes it.
    QTest::mouseDClick(window, Qt::LeftButton, Qt::NoModifier, b.Label3->geometry().center());
    ASSERT_TRUE(b.Text1->isVisible());
    ASSERT_TRUE(testing::WaitFor([&] { return b.Text1->hasFocus() && b.Text1->selectedText() == "7"; }));
    for (char c : std::string("11"))
        QTest::keyClick(window, c);
    QTest::keyClick(window, Qt::Key_Return);
    EXPECT_TRUE(b.Text1->isVisible());
    EXPECT_EQ(f.Counter(), "7/10");
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_FALSE(b.Text1->isVisible());
    EXPECT_EQ(f.app.state.CurrentIndex, 7);
}

TEST(PageNumber, DoubleClickOnTheCounterOpensTheBoxWithTheSelection)
{
    ProgramFixture f;
    f.MakeAlbum(6);
    f.StartBook();
    f.form3->Command3_Click();
    f.form3->List1->SetListIndex(3);
    f.form1->Label3_DblClick();
    EXPECT_TRUE(f.form1->Text1->isVisible());
    EXPECT_EQ(f.form1->Text1->text(), "3");
    f.form1->Text1->clear();
    QTest::keyClicks(f.form1->Text1, "x7.q");
    EXPECT_EQ(f.form1->Text1->text(), "7.");
}

}  // namespace
}  // namespace marlowen

