// The scanner window's keys in its size boxes, and a scan into an album
// that is nearly full.

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "scan/form5.h"
#include "scan_fixture.h"

namespace marlowen {
namespace {

using test::TempTree;

TEST(ScannerKeys, EscInASizeBoxKeepsTheWindowOpen)
{
    TempTree tree;
    ProgramState state;
    Form5 form(nullptr, state, tree.Root());
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));

    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        QLineEdit* box = form.Text1[i];
        box->setFocus();
        box->setText("12");
        QTest::keyClick(box, Qt::Key_Escape);
        EXPECT_TRUE(form.isVisible()) << "Esc in size box " << i << " closed the scanner";
        EXPECT_EQ(box->text(), "12");
        EXPECT_EQ(form.Module2().MinSize[i], 12 * 1024);
    }

    // Esc anywhere else is still the window's close key.
    form.Scan->setFocus();
    QTest::keyClick(form.Scan, Qt::Key_Escape);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.result(), QDialog::Rejected);
}

TEST(ScannerCap, ScanStopsOneShortOfTheListLimit)
{
    // Three complete pictures, and an album two short of 32767 entries:
    // only one more fits, so the book's empty trailing entry always has
    // its place.
    TempTree tree;
    tree.Image("a.bmp");
    tree.Image("b.bmp");
    tree.Image("c.jpg");
    ProgramState state;
    AlbumListModel& list = state.albumList;
    state.album.names.assign(32765, "old.jpg");
    list.Reload();

    Form5 form(nullptr, state, tree.Root());
    form.Check2->setChecked(true);  // append
    form.Scan_Click();

    ASSERT_EQ(list.ListCount(), 32766);
    EXPECT_EQ(list.List(32765), "a.bmp");
    EXPECT_EQ(state.album.EntryFolders(32765), tree.Root() + "/");
    EXPECT_EQ(state.album.EntryFolders(32766), "");
    EXPECT_EQ(form.qtf[0]->text(), "1");
    EXPECT_EQ(form.qtf[1]->text(), "0") << "a full album walks no further type";
    EXPECT_TRUE(form.Scan->isEnabled());
    EXPECT_EQ(form.Command1->text(), "OK");

    // And the book can add its trailing entry.
    EXPECT_TRUE(list.AddItem(std::string()));
    EXPECT_EQ(list.ListCount(), 32767);
}

}  // namespace
}  // namespace marlowen
