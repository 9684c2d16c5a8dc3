// The setups list `List1` as a view on the album list of the program's
// state: a selection made in the box reaches the model, one made in the
// model shows in the box, and each reports one click.

#include <gtest/gtest.h>

#include <QTest>
#include <vector>

#include "setup/album_list_box.h"
#include "state/program_state.h"
#include "../support/wait.h"

namespace marlowen {
namespace {

// Four items and a visible box on the same album list. `state` is declared before `box` because
// the box is built on it, and members are constructed in the order of declaration. Rows 0 to 3 are
// there before a test starts, with no click recorded yet.
struct ListFixture {
    ListFixture()
    {
        for (const char* name : {"a.jpg", "b.bmp", "c.gif", "d.jpg"})
            state.albumList.AddItem(name, "/pictures/");
        box.resize(200, 200);
        box.show();
        // ListIndex is read while the click is being reported, so a recorded 2 also proves that
        // the model had already moved to row 2 by then.
        QObject::connect(&box, &AlbumListBox::Click, [this] { clicks.push_back(box.ListIndex()); });
    }
    // The rows the box shows selected, and its current row (-1 for none).
    std::vector<int> Shown() const
    {
        std::vector<int> rows;
        for (const QModelIndex& i : box.selectionModel()->selectedRows())
            rows.push_back(i.row());
        return rows;
    }
    int Current() const { return box.currentIndex().isValid() ? box.currentIndex().row() : -1; }

    ProgramState state;
    AlbumListBox box{state};
    std::vector<int> clicks;  // ListIndex as each click was reported
};

TEST(AlbumListView, TheModelsSelectionShowsInTheBox)
{
    ListFixture f;
    f.state.albumList.SetListIndex(2);
    EXPECT_EQ(f.Shown(), std::vector<int>{2});
    EXPECT_EQ(f.Current(), 2);
    EXPECT_EQ(f.clicks, std::vector<int>{2});

    // -1 is the value for no selection. The click list still holds just the 2 from the first step.
    f.state.albumList.SetListIndex(-1);
    EXPECT_TRUE(f.Shown().empty());
    EXPECT_EQ(f.clicks, std::vector<int>{2}) << "deselecting is no click";

    f.box.SetListIndex(3);  // through the box's own interface
    EXPECT_EQ(f.state.albumList.ListIndex(), 3);
    EXPECT_EQ(f.Shown(), std::vector<int>{3});
    EXPECT_EQ(f.clicks, (std::vector<int>{2, 3}));
}

TEST(AlbumListView, AClickOrAKeyInTheBoxSelectsInTheModel)
{
    ListFixture f;
    ASSERT_TRUE(testing::WaitFor([&f] { return f.box.isVisible(); }));
    // The row's rectangle is in viewport coordinates, which is why the click goes to the viewport
    // and not to the box. The wait before it makes sure the box is on screen.
    const QRect row1 = f.box.visualRect(f.state.albumList.index(1));
    QTest::mouseClick(f.box.viewport(), Qt::LeftButton, {}, row1.center());
    EXPECT_EQ(f.state.albumList.ListIndex(), 1);
    EXPECT_EQ(f.clicks, std::vector<int>{1});

    // Down starts from the row the mouse chose: row 1 becomes row 2, which shows that the click
    // also moved the box's current row.
    QTest::keyClick(&f.box, Qt::Key_Down);
    EXPECT_EQ(f.state.albumList.ListIndex(), 2);
    EXPECT_EQ(f.Shown(), std::vector<int>{2});
    EXPECT_EQ(f.clicks, (std::vector<int>{1, 2}));
}

TEST(AlbumListView, RemovingTheSelectedItemSelectsNoNeighbour)
{
    // With row 2 selected and row 0 removed, the same item stays selected but is now row 1.
    // Removing the selected row itself must leave -1, although a view tends to move on to a
    // neighbour.
    const struct {
        const char* what;
        int selected, removed;
        std::vector<int> shown;
        int listIndex;
    } cases[] = {
        {"the selected item", 1, 1, {}, -1},
        {"the last item, selected", 3, 3, {}, -1},
        {"an item before the selected one", 2, 0, {1}, 1},
        {"an item after the selected one", 1, 3, {1}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ListFixture f;
        f.box.SetListIndex(c.selected);
        // Selecting through the box has already reported a click, so it is dropped here to leave
        // only what the removal causes.
        f.clicks.clear();
        f.state.albumList.RemoveItem(c.removed);
        EXPECT_EQ(f.Shown(), c.shown);
        EXPECT_EQ(f.state.albumList.ListIndex(), c.listIndex);
        EXPECT_TRUE(f.clicks.empty()) << "nobody chose an item";
    }
}

TEST(AlbumListView, TwoBoxesOnOneModelShowTheSameSelection)
{
    ListFixture f;
    AlbumListBox other(f.state);
    other.show();
    QTest::keyClick(&f.box, Qt::Key_Down);  // the first item
    const auto shown = [&other] {
        const QModelIndexList rows = other.selectionModel()->selectedRows();
        return rows.isEmpty() ? -1 : rows.first().row();
    };
    EXPECT_EQ(f.state.albumList.ListIndex(), 0);
    EXPECT_EQ(shown(), 0);
    // The choice now travels the other way: from the second box through the model into the first.
    other.SetListIndex(3);
    EXPECT_EQ(f.Shown(), std::vector<int>{3});
    f.state.albumList.Clear();
    EXPECT_TRUE(f.Shown().empty());
    EXPECT_EQ(shown(), -1);
}

}  // namespace
}  // namespace marlowen
