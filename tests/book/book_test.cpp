#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSettings>
#include <QTest>

#include "platform/blits.h"
#include "platform/canvas.h"
#include "platform/program_folder.h"
#include "platform/settings.h"
#include "platform/twips.h"
#include "../support/program_fixture.h"

namespace marlowen {
namespace {

using testing::EntryColor;
using testing::ProgramFixture;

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
    // Both pages show the same fallback picture, whatever it looks like.
    EXPECT_EQ(f.form1->PagESQ->Picture(), f.form1->PagDIR->Picture());
    EXPECT_NE(f.LeftPageCentre(), EntryColor(1));
}

TEST(ShowSpread, StripsAreDrawnOnTheSpineEdges)
{
    ProgramFixture f;
    if (!f.form2->Picture1->HasPicture())
        GTEST_SKIP() << "no strip artwork in " << ArtPath("");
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

TEST(StartUp, QuotedCommandLineOpensTheAlbumAndKeepsTheSetting)
{
    ProgramFixture f;
    const std::string album = f.SaveAlbum(4);
    f.form3->List1->Clear();
    WriteLastAlbum("/remembered/elsewhere.alb");
    f.app.arguments = {"\"" + album + "\""};
    f.StartBook();
    EXPECT_FALSE(f.setupsShownModally);
    EXPECT_EQ(f.form3->List1->ListCount(), 5);
    EXPECT_EQ(f.Counter(), "1/4");
    EXPECT_EQ(f.RightPageCentre(), EntryColor(1));
    EXPECT_EQ(ReadLastAlbum(), "/remembered/elsewhere.alb");
}

TEST(StartUp, RememberedAlbumOpensWhenThereIsNoArgument)
{
    ProgramFixture f;
    const std::string album = f.SaveAlbum(3);
    f.form3->List1->Clear();
    WriteLastAlbum(album);
    f.StartBook();
    EXPECT_FALSE(f.setupsShownModally);
    EXPECT_EQ(f.Counter(), "1/3");
}

TEST(StartUp, MissingAlbumOpensNothingAndShowsNoSetups)
{
    ProgramFixture f;
    WriteLastAlbum(f.scratch.Path("deleted.alb"));
    f.StartBook();
    EXPECT_FALSE(f.setupsShownModally);
    EXPECT_EQ(f.form3->List1->ListCount(), 0);
    EXPECT_EQ(f.Counter(), "");

    ProgramFixture g;
    g.app.arguments = {g.scratch.Path("no-such.alb")};
    g.StartBook();
    EXPECT_FALSE(g.setupsShownModally);
    EXPECT_EQ(g.form3->List1->ListCount(), 0);
}

TEST(StartUp, NoAlbumAtAllShowsTheSetupsModally)
{
    ProgramFixture f;
    f.StartBook();
    EXPECT_TRUE(f.setupsShownModally);
    EXPECT_EQ(ReadLastAlbum(), "");
}

TEST(StartUp, RunsOnceAndPutsTheOverlayOverTheBook)
{
    ProgramFixture f;
    f.StartBook();
    EXPECT_EQ(f.form2->pos(), f.form1->pos());
    EXPECT_EQ(f.form2->size(), f.form1->size());
    EXPECT_EQ(f.form3->Dir1 != nullptr, true);
    f.setupsShownModally = false;
    f.form1->Command1_Click(0);  // a resize does not start again
    QTest::qWait(50);
    EXPECT_FALSE(f.setupsShownModally);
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
        EXPECT_EQ(f.app.state.DragOffsetX, RoundHalfEven(TwipsPerPixelX() * grab.x()));

        QMouseEvent move(QEvent::MouseMove, QPointF(grab), QPointF(start + grab + QPoint(37, -21)), Qt::NoButton,
                         button, Qt::NoModifier);
        QApplication::sendEvent(f.form1.get(), &move);
        EXPECT_EQ(f.form1->pos(), start + QPoint(37, -21));
        EXPECT_EQ(f.form2->pos(), start);  // not during the drag

        SendMouse(f.form1.get(), QEvent::MouseButtonRelease, grab, button);
        EXPECT_FALSE(f.app.state.Dragging);
        EXPECT_EQ(f.form2->pos(), f.form1->pos());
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
    EXPECT_NE(f.LeftPageCentre(), EntryColor(0));  // entry -1: the fallback picture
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

TEST(Keys, QueuedArrowPressesEachTurnOnceInOrder)
{
    ProgramFixture f;
    f.MakeAlbum(5);
    f.StartBook();
    f.app.state.RollStep = 50;
    f.form3->Command3_Click();
    f.form1->activateWindow();
    for (int i = 0; i < 3; ++i)
        QApplication::postEvent(f.form1.get(), new QKeyEvent(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier));
    QTest::qWait(50);
    QApplication::processEvents();
    EXPECT_EQ(f.app.state.CurrentIndex, 5);  // two turns, the third refused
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

