// The setups list and the book's place in the album: coming back to the
// setups window at the last spread, and albums at the list's limit.

#include <gtest/gtest.h>

#include <QScrollBar>
#include <QTest>

#include "album/album_file.h"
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
