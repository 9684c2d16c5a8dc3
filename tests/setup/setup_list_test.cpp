// The setups list and the book's place in the album: coming back to the
// setups window at the last spread, and albums at the list's limit.

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>

#include "album/album_file.h"
#include "book/form1.h"
#include "platform/canvas.h"
#include "setup_test_support.h"
#include "../support/wait.h"

namespace marlowen {
namespace {

using testing::EntryColor;
using testing::ProgramFixture;

TEST(SetupsList, ComingBackAtTheLastSpreadKeepsTheBooksPlace)
{
    const struct Case {
        int entries;
        int16_t last;        // CurrentIndex at the last spread
        int selectedAfter;   // the list's selection once the setups show
        int16_t back;        // CurrentIndex after one turn back
    } cases[] = {
        // Odd: the last spread's right page is the trailing empty entry,
        // which is the selected item when the setups window drops it.
        {5, 5, -1, 3},
        // Even: the trailing entry is not selected; nothing moves.
        {4, 3, 3, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entries);
        ProgramFixture f;
        Form3& s = *f.form3;
        f.StartBook();
        f.MakeAlbum(c.entries);
        s.VScroll1->setValue(-100);  // quick turns
        s.Command3_Click();
        while (f.app.state.CurrentIndex + 2 <= s.List1->ListCount() - 1)
            f.form2->Command1_Click();
        ASSERT_EQ(f.app.state.CurrentIndex, c.last);

        s.show();
        ASSERT_TRUE(testing::WaitFor([&s] { return s.isActiveWindow(); }, 5000));
        EXPECT_EQ(s.List1->ListCount(), c.entries) << "the trailing entry stays";
        EXPECT_EQ(f.app.state.CurrentIndex, c.last);
        EXPECT_EQ(s.List1->ListIndex(), c.selectedAfter);

        // Esc, then Right: the previous spread, pages in step.
        QTest::keyClick(&s, Qt::Key_Escape);
        ASSERT_FALSE(s.isVisible());
        f.form2->Command2_Click();
        EXPECT_EQ(f.app.state.CurrentIndex, c.back);
        EXPECT_EQ(f.LeftPageCentre(), EntryColor(c.back - 1));
        EXPECT_EQ(f.RightPageCentre(), EntryColor(c.back));
    }
}

TEST(SetupsList, OkAndTheTurnsCountTheSameTotal)
{
    // The counter's total is the album's real entries, however the spread
    // came on screen: "Ok", a turn either way, the page-number box.
    const struct Case {
        const char* what;
        int entries;
        bool closeBoxFirst;  // back from the setups by the close box after "Ok"
        const char* total;
    } cases[] = {
        // No room for the book's empty entry: every item is a real entry.
        {"an album at the list's limit", 32767, false, "/32767"},
        {"an album of six", 6, false, "/6"},
        // The setups window took the empty entry away when it showed.
        {"after the close box", 6, true, "/6"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProgramFixture f;
        Form3& s = *f.form3;
        f.StartBook();
        Album album;
        for (int i = 0; i < c.entries; ++i)
            ASSERT_TRUE(album.Append("n" + std::to_string(i % 7) + ".bmp", "/no/such/folder/"));
        s.List1->ReplaceAlbum(std::move(album));
        s.VScroll1->setValue(-100);  // quick turns
        f.app.state.CurrentIndex = 2;
        s.Command3_Click();
        EXPECT_EQ(f.Counter(), QString("2") + c.total) << "after Ok";
        if (c.closeBoxFirst) {
            s.show();
            ASSERT_TRUE(testing::WaitFor([&s] { return s.isActiveWindow(); }, 5000));
            ASSERT_EQ(s.List1->ListCount(), c.entries);
            s.hide();
        }
        f.form2->Command1_Click();
        EXPECT_EQ(f.Counter(), QString("4") + c.total) << "after a forward turn";
        f.form2->Command2_Click();
        EXPECT_EQ(f.Counter(), QString("2") + c.total) << "after a backward turn";
        f.form1->Label3_DblClick();
        f.form1->Text1->setText("3");
        int enter = 13;
        f.form1->Text1_KeyPress(enter);
        EXPECT_EQ(f.Counter(), QString("3") + c.total) << "after the page-number box";
    }
}

TEST(SetupsList, AlbumOfTheListsLimitStillOpens)
{
    ProgramFixture f;
    Album album;
    for (int i = 0; i < 32767; ++i)
        ASSERT_TRUE(album.Append("n.bmp", "/pictures/"));
    const std::string path = f.scratch.Path("full.alb");
    ASSERT_EQ(WriteAlbumFile(path, album), AlbumFileError::None);

    EXPECT_TRUE(f.form3->Cmd_Open(path));
    EXPECT_EQ(f.form3->List1->ListCount(), 32767);
    EXPECT_EQ(f.app.state.CurrentIndex, 0);
}

}  // namespace
}  // namespace marlowen
