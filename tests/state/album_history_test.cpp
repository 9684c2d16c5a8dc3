// Taking changes of the album back and again: what each step restores, what
// is never a step, and how far back the history reaches.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "album/album_model.h"
#include "state/album_list_model.h"

namespace marlowen {
namespace {

// An album of `count` pictures "p0.jpg".. in folders "/f0/"...
Album Pictures(int count, const std::string& prefix = "p")
{
    Album album;
    for (int i = 0; i < count; ++i)
        album.Append(prefix + std::to_string(i) + ".jpg", "/f" + std::to_string(i) + "/");
    return album;
}

struct History {
    Album album = Pictures(6);
    AlbumListModel model{album};

    void Do(const std::function<void(AlbumListModel&, Album&)>& change)
    {
        const AlbumListModel::Step step(model);
        change(model, album);
    }
};

TEST(AlbumHistory, EachChangeIsTakenBackAndAgainExactly)
{
    const struct {
        const char* what;
        std::function<void(AlbumListModel&, Album&)> change;
    } cases[] = {
        {"delete in the middle, folders moving up",
         [](AlbumListModel& m, Album& a) {
             for (int i = 2; i < 6; ++i)
                 a.EntryFolders(i) = a.EntryFolders(i + 1);
             m.RemoveItem(2);
         }},
        {"delete the first", [](AlbumListModel& m, Album&) { m.RemoveItem(0); }},
        {"clear", [](AlbumListModel& m, Album&) { m.Clear(); }},
        {"clear with the folders (a scan that replaces)",
         [](AlbumListModel& m, Album& a) {
             m.Clear();
             a.EntryFolders.ClearAll();
             m.AddItem("new.jpg", "/new/");
         }},
        {"add 500",
         [](AlbumListModel& m, Album&) {
             for (int i = 0; i < 500; ++i)
                 m.AddItem("n" + std::to_string(i) + ".jpg", "/n/");
         }},
        {"open another album", [](AlbumListModel& m, Album&) { m.ReplaceAlbum(Pictures(3, "q")); }},
        {"re-point folders", [](AlbumListModel& m, Album& a) {
             a.EntryFolders(1) = "/moved/";
             a.EntryFolders(4) = "/moved/";
             m.Reload();
         }},
    };
    for (const auto& c : cases) {
        History h;
        const Album before = h.album;
        h.Do(c.change);
        const Album after = h.album;
        ASSERT_NE(after, before) << c.what;
        ASSERT_TRUE(h.model.CanUndo()) << c.what;
        EXPECT_TRUE(h.model.Undo()) << c.what;
        EXPECT_EQ(h.album, before) << c.what;
        EXPECT_EQ(h.model.rowCount(), before.Count()) << c.what;
        EXPECT_FALSE(h.model.CanUndo()) << c.what;
        EXPECT_TRUE(h.model.Redo()) << c.what;
        EXPECT_EQ(h.album, after) << c.what;
        EXPECT_FALSE(h.model.Redo()) << c.what;
        EXPECT_TRUE(h.model.Undo()) << c.what;
        EXPECT_EQ(h.album, before) << c.what;
    }
}

TEST(AlbumHistory, StepsGoBackOneByOneInOrder)
{
    History h;
    std::vector<Album> states{h.album};
    for (int i = 0; i < 30; ++i) {
        h.Do([i](AlbumListModel& m, Album&) {
            if (i % 3 == 2)
                m.RemoveItem(0);
            else
                m.AddItem("s" + std::to_string(i) + ".jpg", "/s/");
        });
        states.push_back(h.album);
    }
    for (int i = 29; i >= 0; --i) {
        ASSERT_TRUE(h.model.Undo()) << i;
        ASSERT_EQ(h.album, states[static_cast<size_t>(i)]) << i;
    }
    EXPECT_FALSE(h.model.Undo());
    for (int i = 1; i <= 30; ++i) {
        ASSERT_TRUE(h.model.Redo()) << i;
        ASSERT_EQ(h.album, states[static_cast<size_t>(i)]) << i;
    }
}

TEST(AlbumHistory, TheSelectionGoesToTheFirstEntryChanged)
{
    History h;
    h.Do([](AlbumListModel& m, Album&) { m.RemoveItem(4); });
    h.model.SetListIndex(0);
    ASSERT_TRUE(h.model.Undo());
    EXPECT_EQ(h.model.ListIndex(), 4);
    h.Do([](AlbumListModel& m, Album&) { m.Clear(); });
    ASSERT_TRUE(h.model.Undo());
    EXPECT_EQ(h.model.ListIndex(), 0);
    ASSERT_TRUE(h.model.Redo());
    EXPECT_EQ(h.model.ListIndex(), -1);
}

TEST(AlbumHistory, TheTrailingEntryIsNeverAStepNorBroughtBack)
{
    History h;
    h.model.PutTrailingEntry();  // "Ok"
    // A drop on the book: the new picture goes before the trailing entry.
    h.Do([](AlbumListModel& m, Album&) {
        m.RemoveItem(m.ListCount() - 1);
        m.AddItem("dropped.jpg", "/d/");
        m.AddItem(std::string());
    });
    h.model.RemoveItem(h.model.ListCount() - 1);  // the setups window shown
    h.model.PutTrailingEntry();
    h.model.RemoveItem(h.model.ListCount() - 1);
    ASSERT_TRUE(h.model.CanUndo());
    ASSERT_TRUE(h.model.Undo());
    EXPECT_EQ(h.album.names, Pictures(6).names);  // no empty entry at the end
    EXPECT_FALSE(h.model.CanUndo());
    ASSERT_TRUE(h.model.Redo());
    EXPECT_EQ(h.model.ListCount(), 7);
    EXPECT_EQ(h.model.List(6), "dropped.jpg");

    // Only the trailing entry coming and going: no step at all.
    History quiet;
    quiet.Do([](AlbumListModel& m, Album&) { m.PutTrailingEntry(); });
    quiet.Do([](AlbumListModel& m, Album&) { m.RemoveItem(m.ListCount() - 1); });
    EXPECT_FALSE(quiet.model.CanUndo());
}

TEST(AlbumHistory, ANewStepLetsTheStepsTakenBackGo)
{
    History h;
    h.Do([](AlbumListModel& m, Album&) { m.AddItem("a.jpg", "/a/"); });
    h.Do([](AlbumListModel& m, Album&) { m.AddItem("b.jpg", "/b/"); });
    ASSERT_TRUE(h.model.Undo());
    h.Do([](AlbumListModel& m, Album&) { m.AddItem("c.jpg", "/c/"); });
    EXPECT_FALSE(h.model.CanRedo());
    ASSERT_TRUE(h.model.Undo());
    EXPECT_EQ(h.model.ListCount(), 7);
    EXPECT_EQ(h.model.List(6), "a.jpg");
}

TEST(AlbumHistory, AChangeOutsideAStepLetsTheHistoryGo)
{
    History h;
    h.Do([](AlbumListModel& m, Album&) { m.RemoveItem(0); });
    h.model.AddItem("outside.jpg", "/o/");
    EXPECT_FALSE(h.model.CanUndo());
    EXPECT_FALSE(h.model.Undo());
    EXPECT_EQ(h.model.ListCount(), 6);
    EXPECT_EQ(h.model.List(5), "outside.jpg");
}

TEST(AlbumHistory, StepsThatNoLongerFitTheAlbumAreNotApplied)
{
    History h;
    h.Do([](AlbumListModel& m, Album&) { m.RemoveItem(0); });
    h.album.names[0] = "changed behind its back.jpg";  // no model call
    const Album now = h.album;
    EXPECT_FALSE(h.model.Undo());
    EXPECT_EQ(h.album, now);
    EXPECT_FALSE(h.model.CanUndo());
}

TEST(AlbumHistory, ADeleteInALargeAlbumKeepsOneNameAndOneFolder)
{
    // The folders of every later entry move up a slot: still one folder.
    Album album = Pictures(5000);
    AlbumListModel model(album);
    {
        const AlbumListModel::Step step(model);
        for (int i = 10; i < 5000; ++i)
            album.EntryFolders(i) = album.EntryFolders(i + 1);
        model.RemoveItem(10);
    }
    EXPECT_LT(model.History().Bytes(), 1000u);
    ASSERT_TRUE(model.Undo());
    EXPECT_EQ(album, Pictures(5000));
}

TEST(AlbumHistory, HoldsAHundredStepsAtMost)
{
    History h;
    for (int i = 0; i < 130; ++i)
        h.Do([i](AlbumListModel& m, Album&) { m.AddItem("s" + std::to_string(i) + ".jpg", "/s/"); });
    int undone = 0;
    while (h.model.Undo())
        ++undone;
    EXPECT_EQ(undone, 100);
    EXPECT_EQ(h.model.ListCount(), 36);
    EXPECT_EQ(h.model.List(35), "s29.jpg");
}

TEST(AlbumHistory, LetsTheOldestStepsGoPastItsBytes)
{
    // Each step puts an album of one 60 MiB name in the place of the last:
    // two of them hold more than the history keeps, and the newest stays.
    History h;
    for (char c : {'a', 'b', 'c', 'd'}) {
        h.Do([c](AlbumListModel& m, Album&) {
            Album big;
            big.Append(std::string(size_t{60} << 20, c), "/big/");
            m.ReplaceAlbum(std::move(big));
        });
    }
    const AlbumHistory& history = h.model.History();
    EXPECT_LE(history.Bytes(), AlbumHistory::kMaxBytes);
    EXPECT_EQ(history.Steps(), 2u);
    ASSERT_TRUE(h.model.Undo());
    ASSERT_TRUE(h.model.Undo());
    EXPECT_EQ(h.model.List(0), std::string(size_t{60} << 20, 'b'));
    EXPECT_FALSE(h.model.Undo());
}

}  // namespace
}  // namespace marlowen
