// Keys pressed while the page-number box has the focus act once, as they
// do on the book itself.

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "platform/canvas.h"
#include "../support/program_fixture.h"
#include "../support/wait.h"

namespace marlowen {
namespace {

using testing::EntryColor;
using testing::ProgramFixture;

TEST(BookKeys, KeysInThePageNumberBoxActOnce)
{
    // The start values leave room on both sides, so a key handled twice shows up as a wrong
    // number: Up would end at 8 instead of 6, Page Up at 7 instead of 6, Shift+Up at a height of
    // 148 instead of 168.
    const struct Case {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int16_t index;      // CurrentIndex afterwards, from 4
        int16_t rollStep;   // from 5
        QSize book;         // Image2 afterwards, from 450 x 188
    } cases[] = {
        {"Up turns forward", Qt::Key_Up, Qt::NoModifier, 6, 5, {450, 188}},
        {"Down turns back", Qt::Key_Down, Qt::NoModifier, 2, 5, {450, 188}},
        {"Page Up", Qt::Key_PageUp, Qt::NoModifier, 4, 6, {450, 188}},
        {"Page Down", Qt::Key_PageDown, Qt::NoModifier, 4, 4, {450, 188}},
        {"Shift+Up lowers", Qt::Key_Up, Qt::ShiftModifier, 4, 5, {450, 168}},
        {"Shift+Down heightens", Qt::Key_Down, Qt::ShiftModifier, 4, 5, {450, 208}},
        {"Ctrl+Right widens", Qt::Key_Right, Qt::ControlModifier, 4, 5, {490, 188}},
        {"Alt+Left narrows", Qt::Key_Left, Qt::AltModifier, 4, 5, {410, 188}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new program for each case, so that turns, roll steps and sizes do not add up from one
        // key to the next.
        ProgramFixture f;
        f.MakeAlbum(10);
        f.StartBook();
        ASSERT_EQ(f.app.state.RollStep, 5);
        // "Ok" rounds an odd index up to the next even one but keeps 4, so the spread is drawn
        // with entry 4 on the right.
        f.app.state.CurrentIndex = 4;
        f.form3->Command3_Click();
        ASSERT_EQ(f.app.state.CurrentIndex, 4);

        // A widget has the focus only while its window is active, so this comes before the box is
        // opened and checked.
        f.form1->activateWindow();
        f.form1->Label3_DblClick();
        QLineEdit* box = f.form1->Text1;
        ASSERT_TRUE(box->isVisible());
        ASSERT_TRUE(box->hasFocus());

        QTest::keyClick(box, c.key, c.modifiers);

        EXPECT_EQ(f.app.state.CurrentIndex, c.index);
        EXPECT_EQ(f.app.state.RollStep, c.rollStep);
        EXPECT_EQ(f.form1->Image2->size(), c.book);
        // The colour shows that the pages were really redrawn for the index, not just the number
        // changed.
        EXPECT_EQ(f.RightPageCentre(), EntryColor(c.index));
    }
}

// The page-number box filters what is typed, not the keys that edit: Delete,
// Backspace, Home and End work as in any text box.
TEST(BookKeys, EditingKeysEditThePageNumber)
{
    ProgramFixture f;
    f.MakeAlbum(10);
    f.StartBook();
    f.form3->Command3_Click();
    f.form1->activateWindow();
    f.form1->Label3_DblClick();
    QLineEdit* box = f.form1->Text1;
    // Typing replaces the number the box opens with, once it is selected.
    ASSERT_TRUE(testing::WaitFor([&] { return box->hasFocus() && box->selectedText() == box->text(); }));

    QTest::keyClicks(box, "15");
    QTest::keyClick(box, Qt::Key_Home);
    // The window system gives Delete the character DEL (127), as X11 does.
    QTest::sendKeyEvent(QTest::Click, box, Qt::Key_Delete, QString(QChar(127)), Qt::NoModifier);
    EXPECT_EQ(box->text().toStdString(), "5") << "Delete did not take away the digit after the cursor";
    QTest::keyClick(box, Qt::Key_End);
    QTest::keyClick(box, Qt::Key_Backspace);
    EXPECT_EQ(box->text().toStdString(), "") << "Backspace did not take away the digit before the cursor";
    QTest::keyClicks(box, "6a");
    EXPECT_EQ(box->text().toStdString(), "6");
    QTest::keyClick(box, Qt::Key_Return);

    EXPECT_FALSE(box->isVisible());
    EXPECT_EQ(f.app.state.CurrentIndex, 6);
    EXPECT_EQ(f.Counter(), "6/10");
}

// The keys act on one book in turn, without the number box: the index goes from 1 to 3, the roll
// step from 5 to 6 and the width from 450 to 490.
TEST(BookKeys, KeysOnTheBookItselfStillAct)
{
    ProgramFixture f;
    f.MakeAlbum(10);
    f.StartBook();
    f.form3->Command3_Click();
    ASSERT_EQ(f.app.state.CurrentIndex, 1);
    QTest::keyClick(f.form1.get(), Qt::Key_Up);
    EXPECT_EQ(f.app.state.CurrentIndex, 3);
    QTest::keyClick(f.form1.get(), Qt::Key_PageUp);
    EXPECT_EQ(f.app.state.RollStep, 6);
    QTest::keyClick(f.form1.get(), Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(f.form1->Image2->width(), 490);
}

}  // namespace
}  // namespace marlowen
