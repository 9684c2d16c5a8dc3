#include "scan/form5.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

#include "scan_fixture.h"
#include "../support/shown_text.h"
#include "../support/wait.h"

namespace marlowen {
namespace {

using test::TempTree;
using testing::ShownText;

class Form5Test : public ::testing::Test {
protected:
    ProgramState state;
    AlbumListModel& list = state.albumList;

    std::vector<std::string> Names() const { return state.album.names; }

    // Calls `step` at every yield of the scan until it returns true.
    static void DuringScan(Form5& form, const std::function<bool()>& step)
    {
        // The timer belongs to the form and is deleted with it, so a step cannot run on a form
        // that is gone.
        auto* timer = new QTimer(&form);
        // A zero interval fires on each pass through the event loop, which during a scan means
        // whenever the scan yields.
        timer->setInterval(0);
        QObject::connect(timer, &QTimer::timeout, &form, [timer, step] {
            if (step())
                timer->stop();
        });
        timer->start();
    }

    // The JPG walk has shown its first find.
    static bool FirstJpgShown(Form5& form)
    {
        // The label alone is not enough: with a single JPG it still reads "1" during the GIF walk
        // that follows.
        return form.Module2().ScanType == 1 && form.qtf[1]->text() == "1";
    }
};

// A folder's name is shown as it is, in the label and in its tool tip.
TEST_F(Form5Test, TheRootFolderIsShownAsPlainTextNotMarkup)
{
    TempTree tree;
    const std::string name = "<b>Bold</b> & <i>it";
    tree.Folder(name);
    Form5 form(nullptr, state, tree.Path(name));

    const QLabel* root = form.Label1[2];
    EXPECT_EQ(ShownText(root->text(), root->textFormat()), tree.Path(name));
    EXPECT_EQ(ShownText(root->toolTip()), tree.Path(name));
}

// The scanner has no minimise box either: minimised by a window manager, it
// comes back, and so does the window it was opened from.
TEST_F(Form5Test, MinimisedByTheWindowManagerItComesBackWithItsOwner)
{
    TempTree tree;
    QWidget owner;
    owner.show();
    Form5 form(&owner, state, tree.Root());
    form.show();

    owner.setWindowState(Qt::WindowMinimized);
    form.setWindowState(Qt::WindowMinimized);

    ASSERT_TRUE(testing::WaitFor([&] { return !form.isMinimized() && !owner.isMinimized(); }, 5000));
    EXPECT_TRUE(form.isVisible());
}

TEST_F(Form5Test, OpensWithZeroBoxesAllTypesCheckedAndNoStopButton)
{
    TempTree tree;
    Form5 form(nullptr, state, tree.Root());

    EXPECT_EQ(form.windowTitle(), "Scanner");
    EXPECT_EQ(ShownText(form.Label1[2]->toolTip()), tree.Root());
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(form.Text1[i]->text(), "0");
        EXPECT_EQ(form.Module2().MinSize[i], 0);
        EXPECT_EQ(form.qtf[i]->text(), "0");
        EXPECT_TRUE(form.Check1[i]->isChecked());
    }
    EXPECT_EQ(form.tipo[0]->text(), "BMP");
    EXPECT_EQ(form.tipo[2]->text(), "GIF");
    EXPECT_FALSE(form.Check2->isChecked());
    EXPECT_TRUE(form.Scan->isEnabled());
    EXPECT_TRUE(form.Command1->isHidden());
    EXPECT_TRUE(form.Label1[1]->isHidden());
}

TEST_F(Form5Test, SizeBoxesTakeDigitsAndPeriodOnlyAndSetTheMinimum)
{
    TempTree tree;
    Form5 form(nullptr, state, tree.Root());
    form.show();
    QLineEdit* box = form.Text1[1];

    box->clear();
    // The letters and the minus are dropped as they are typed, leaving 1.5, and 1.5 * 1024 is
    // 1536.
    QTest::keyClicks(box, "1a.5x-");
    EXPECT_EQ(box->text(), "1.5");
    EXPECT_EQ(form.Module2().MinSize[1], 1536);

    // Two deletions lead from "1.5" through "1." to "1"; the minimum follows the text on edits as
    // well as on typing.
    QTest::keyClick(box, Qt::Key_Backspace);
    QTest::keyClick(box, Qt::Key_Backspace);
    EXPECT_EQ(box->text(), "1");
    EXPECT_EQ(form.Module2().MinSize[1], 1024);

    box->clear();
    EXPECT_EQ(form.Module2().MinSize[1], 0);
    QTest::keyClicks(box, ".");
    // A lone period is accepted as text but counts as zero, like an empty box.
    EXPECT_EQ(form.Module2().MinSize[1], 0);

    box->clear();
    QTest::keyClicks(box, "12345678");
    EXPECT_EQ(box->text(), "123456") << "a box holds six characters";
    EXPECT_EQ(form.Module2().MinSize[1], 123456 * 1024);
    EXPECT_EQ(form.Module2().MinSize[0], 0);
}

TEST_F(Form5Test, ScanReplacesTheAlbumAndCountsEachType)
{
    TempTree tree;
    tree.Image("a.bmp");
    tree.Image("b.jpg");
    tree.Image("sub/c.jpg");
    tree.Image("d.gif");
    ASSERT_TRUE(list.AddItem("old.jpg", "/old/"));
    ASSERT_TRUE(list.AddItem("older.jpg", "/old/"));
    // Slot 40 lies far beyond the two entries, so clearing just the slots in use would leave it
    // behind.
    state.album.EntryFolders(40) = "/stale/";
    state.CurrentIndex = 1;

    Form5 form(nullptr, state, tree.Root());
    form.Check1[2]->setChecked(false);
    form.Scan_Click();

    // Types come one after another, BMP before JPG, and a folder's own files before those of its
    // subfolders. d.gif is left out because its box was unchecked.
    EXPECT_EQ(Names(), (std::vector<std::string>{"a.bmp", "b.jpg", "c.jpg"}));
    EXPECT_EQ(state.album.EntryFolders(2), tree.Root() + "/sub/");
    EXPECT_EQ(state.album.EntryFolders(40), "") << "every folder slot is emptied";
    EXPECT_EQ(state.CurrentIndex, 0);
    EXPECT_EQ(form.qtf[0]->text(), "1");
    EXPECT_EQ(form.qtf[1]->text(), "2");
    EXPECT_EQ(form.qtf[2]->text(), "0") << "an unchecked type keeps its counter at 0";
    EXPECT_EQ(list.ListCount(), 3);

    // Idle after a scan: "OK" stays, and closes the window.
    EXPECT_TRUE(form.Scan->isEnabled());
    EXPECT_EQ(form.Command1->text(), "OK");
    EXPECT_FALSE(form.Command1->isHidden());
    EXPECT_TRUE(form.Label1[1]->isHidden());
    // A form that was never shown is not visible anyway, so it must be open for the closing click
    // to prove something.
    form.show();
    QTest::mouseClick(form.Command1, Qt::LeftButton);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.result(), QDialog::Accepted);
}

TEST_F(Form5Test, ScanThatFindsNothingStillEmptiesTheAlbumUnlessAppending)
{
    TempTree tree;
    tree.Image("small.jpg", 100);
    ASSERT_TRUE(list.AddItem("old.jpg", "/old/"));
    state.CurrentIndex = 1;

    {
        Form5 appending(nullptr, state, tree.Root());
        // Check2 makes the scan append to the album instead of replacing it.
        appending.Check2->setChecked(true);
        appending.Text1[1]->setText("1");  // 1024 bytes: small.jpg is too small
        appending.Scan_Click();
        // small.jpg has 100 bytes and fails the minimum of 1024. With nothing found, the old entry
        // and the current index stay.
        EXPECT_EQ(Names(), (std::vector<std::string>{"old.jpg"}));
        EXPECT_EQ(state.CurrentIndex, 1);

        appending.Text1[1]->setText("0");
        appending.Scan_Click();
        EXPECT_EQ(Names(), (std::vector<std::string>{"old.jpg", "small.jpg"}));
        EXPECT_EQ(state.album.EntryFolders(0), "/old/");
        EXPECT_EQ(state.CurrentIndex, 1);
    }

    Form5 replacing(nullptr, state, tree.Root());
    EXPECT_EQ(replacing.Text1[1]->text(), "0") << "a new opening forgets the last minimum";
    // Makes the scan find nothing again, this time with appending off, so the album must end up
    // empty.
    replacing.Text1[1]->setText("1");
    replacing.Scan_Click();
    EXPECT_TRUE(Names().empty());
    EXPECT_EQ(state.album.EntryFolders(0), "");
    EXPECT_EQ(state.CurrentIndex, 0);
}

TEST_F(Form5Test, StopDuringTheJpgWalkKeepsTheFoundEntriesAndANewScanRunsWhole)
{
    TempTree tree;
    tree.Image("a.bmp");
    tree.Image("a.jpg");
    tree.Image("sub/b.jpg");
    tree.Image("sub/more/c.jpg");
    tree.Image("a.gif");

    Form5 form(nullptr, state, tree.Root());
    // The step below checks isVisible on a label, which is true only inside a shown window.
    form.show();
    DuringScan(form, [&form] {
        if (!FirstJpgShown(form))
            return false;
        EXPECT_EQ(form.Command1->text(), "Stop");
        EXPECT_FALSE(form.Scan->isEnabled());
        EXPECT_TRUE(form.Label1[1]->isVisible());
        QTest::mouseClick(form.Command1, Qt::LeftButton);
        // Ends the timer, so the second scan further down is not stopped as well.
        return true;
    });
    form.Scan_Click();

    // The BMP walk had finished and a.jpg was already in. The JPGs below sub and the whole GIF
    // walk are missing.
    EXPECT_EQ(Names(), (std::vector<std::string>{"a.bmp", "a.jpg"}));
    EXPECT_EQ(form.qtf[2]->text(), "0");
    EXPECT_EQ(form.Command1->text(), "OK");
    EXPECT_TRUE(form.isVisible()) << "Stop does not close the window";
    // The form clears the flag once the scan has unwound; if it stayed set, the next scan would
    // stop too.
    EXPECT_FALSE(form.Module2().StopScan);

    form.Scan_Click();
    EXPECT_EQ(Names(), (std::vector<std::string>{"a.bmp", "a.jpg", "b.jpg", "c.jpg", "a.gif"}));
    // The counter starts afresh: three, not the one from the stopped scan plus three.
    EXPECT_EQ(form.qtf[1]->text(), "3");
}

TEST_F(Form5Test, CloseBoxDuringAScanEndsTheScanThenCloses)
{
    TempTree tree;
    tree.Image("a.jpg");
    tree.Image("sub/b.jpg");
    tree.Image("a.gif");

    Form5 form(nullptr, state, tree.Root());
    form.show();
    DuringScan(form, [&form] {
        if (!FirstJpgShown(form))
            return false;
        // Closing in mid-scan asks the scan to stop and puts off the closing, since Scan_Click is
        // still running on this form.
        form.close();
        EXPECT_TRUE(form.isVisible()) << "the window waits for the scan to unwind";
        return true;
    });
    form.Scan_Click();

    EXPECT_EQ(Names(), (std::vector<std::string>{"a.jpg"}));
    EXPECT_FALSE(form.isVisible());
    // The close box rejects the dialog, unlike the "OK" button, which accepts it.
    EXPECT_EQ(form.result(), QDialog::Rejected);
    EXPECT_FALSE(form.Module2().StopScan);
}

TEST_F(Form5Test, ScanButtonIsDisabledWhileScanning)
{
    TempTree tree;
    tree.Image("a.jpg");
    tree.Image("sub/b.jpg");

    Form5 form(nullptr, state, tree.Root());
    form.show();
    int reentered = 0;
    DuringScan(form, [&] {
        QTest::mouseClick(form.Scan, Qt::LeftButton);  // ignored: the button is disabled
        // Counts the clicks tried, not scans started, and ends the timer after the third.
        return ++reentered == 3;
    });
    form.Scan_Click();
    EXPECT_EQ(Names(), (std::vector<std::string>{"a.jpg", "b.jpg"}));
}

}  // namespace
}  // namespace marlowen
