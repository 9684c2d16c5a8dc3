// The album list model: its names, its selected index and what it tells its
// views of each change, operation by operation.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "album/album_model.h"
#include "state/album_list_model.h"

namespace marlowen {
namespace {

// Everything the model reports, in order, as short lines. A removal notes
// the selected index the views read while the rows go.
class Log {
public:
    explicit Log(AlbumListModel& model)
    {
        QObject::connect(&model, &AlbumListModel::Click, &context_, [this] { lines.push_back("click"); });
        QObject::connect(&model, &AlbumListModel::ListIndexChanged, &context_,
                         [this](int index) { lines.push_back("index " + std::to_string(index)); });
        QObject::connect(&model, &QAbstractItemModel::rowsInserted, &context_, [this](const QModelIndex&, int first, int last) {
            lines.push_back("insert " + std::to_string(first) + "-" + std::to_string(last));
        });
        QObject::connect(&model, &QAbstractItemModel::rowsRemoved, &context_,
                         [this, &model](const QModelIndex&, int first, int last) {
                             lines.push_back("remove " + std::to_string(first) + "-" + std::to_string(last) +
                                             " at index " + std::to_string(model.ListIndex()));
                         });
        QObject::connect(&model, &QAbstractItemModel::modelReset, &context_,
                         [this, &model] { lines.push_back("reset at index " + std::to_string(model.ListIndex())); });
        QObject::connect(&model, &AlbumListModel::AlbumChanged, &context_, [this] { lines.push_back("album changed"); });
    }
    std::vector<std::string> lines;

private:
    QObject context_;
};

// Each entry gets a folder named after its first letter, so "b.bmp" lies in "/pictures/b/". A
// folder that ended up in the wrong slot would show.
Album FourEntries()
{
    Album album;
    for (const char* name : {"a.jpg", "b.bmp", "c.gif", "d.jpg"})
        album.Append(name, std::string("/pictures/") + name[0] + "/");
    return album;
}

// Goes through rowCount(), index() and data(), the way a view reads the model, rather than through
// List().
std::vector<std::string> Names(const AlbumListModel& model)
{
    std::vector<std::string> names;
    for (int row = 0; row < model.rowCount(); ++row)
        names.push_back(model.data(model.index(row), Qt::DisplayRole).toString().toStdString());
    return names;
}

TEST(AlbumListModel, EachOperationChangesTheListAndTheSelectionAndSaysSo)
{
    using Names_ = std::vector<std::string>;
    const struct Case {
        const char* what;
        int selectedBefore;
        std::function<void(AlbumListModel&, Album&)> operation;
        Names_ names;
        int selectedAfter;
        std::vector<std::string> log;
    } cases[] = {
        {"selecting an item", -1, [](AlbumListModel& m, Album&) { m.SetListIndex(2); },
         {"a.jpg", "b.bmp", "c.gif", "d.jpg"}, 2, {"index 2", "click"}},
        {"selecting the item already selected", 2, [](AlbumListModel& m, Album&) { m.SetListIndex(2); },
         {"a.jpg", "b.bmp", "c.gif", "d.jpg"}, 2, {}},
        {"deselecting", 2, [](AlbumListModel& m, Album&) { m.SetListIndex(-1); },
         {"a.jpg", "b.bmp", "c.gif", "d.jpg"}, -1, {"index -1"}},
        {"selecting past the end deselects", 1, [](AlbumListModel& m, Album&) { m.SetListIndex(4); },
         {"a.jpg", "b.bmp", "c.gif", "d.jpg"}, -1, {"index -1"}},
        {"selecting below -1 with nothing selected", -1, [](AlbumListModel& m, Album&) { m.SetListIndex(-5); },
         {"a.jpg", "b.bmp", "c.gif", "d.jpg"}, -1, {}},
        {"adding a picture", 1, [](AlbumListModel& m, Album&) { EXPECT_TRUE(m.AddItem("e.gif", "/new/")); },
         {"a.jpg", "b.bmp", "c.gif", "d.jpg", "e.gif"}, 1, {"insert 4-4", "album changed"}},
        {"adding the empty entry", -1, [](AlbumListModel& m, Album&) { EXPECT_TRUE(m.AddItem("")); },
         {"a.jpg", "b.bmp", "c.gif", "d.jpg", ""}, -1, {"insert 4-4"}},
        {"putting the empty entry back", -1, [](AlbumListModel& m, Album&) { m.PutTrailingEntry(); },
         {"a.jpg", "b.bmp", "c.gif", "d.jpg", ""}, -1, {"insert 4-4"}},
        {"putting the empty entry back where it is", -1,
         [](AlbumListModel& m, Album&) {
             m.AddItem("");
             m.PutTrailingEntry();
         },
         {"a.jpg", "b.bmp", "c.gif", "d.jpg", ""}, -1, {"insert 4-4"}},
        {"taking the empty entry away", -1,
         [](AlbumListModel& m, Album&) {
             m.AddItem("");
             m.RemoveItem(4);
         },
         {"a.jpg", "b.bmp", "c.gif", "d.jpg"}, -1, {"insert 4-4", "remove 4-4 at index -1"}},
        {"removing the selected item", 2, [](AlbumListModel& m, Album&) { m.RemoveItem(2); },
         {"a.jpg", "b.bmp", "d.jpg"}, -1, {"remove 2-2 at index -1", "index -1", "album changed"}},
        {"removing an item before the selected one", 2, [](AlbumListModel& m, Album&) { m.RemoveItem(0); },
         {"b.bmp", "c.gif", "d.jpg"}, 1, {"remove 0-0 at index 1", "index 1", "album changed"}},
        {"removing an item after the selected one", 2, [](AlbumListModel& m, Album&) { m.RemoveItem(3); },
         {"a.jpg", "b.bmp", "c.gif"}, 2, {"remove 3-3 at index 2", "album changed"}},
        {"removing past the end", 2, [](AlbumListModel& m, Album&) { m.RemoveItem(4); },
         {"a.jpg", "b.bmp", "c.gif", "d.jpg"}, 2, {}},
        {"removing at -1", 2, [](AlbumListModel& m, Album&) { m.RemoveItem(-1); },
         {"a.jpg", "b.bmp", "c.gif", "d.jpg"}, 2, {}},
        {"clearing", 1, [](AlbumListModel& m, Album&) { m.Clear(); }, {}, -1,
         {"reset at index -1", "index -1", "album changed"}},
        {"clearing with nothing selected", -1, [](AlbumListModel& m, Album&) { m.Clear(); }, {}, -1,
         {"reset at index -1", "album changed"}},
        {"clearing a list of the empty entry alone", -1,
         [](AlbumListModel& m, Album& album) {
             album.names = {""};
             m.Reload();
             m.Clear();
         },
         {}, -1, {"reset at index -1", "album changed", "reset at index -1"}},
        {"replacing the album", 3,
         [](AlbumListModel& m, Album&) {
             Album other;
             other.Append("x.bmp", "/x/");
             other.Append("y.bmp", "/y/");
             m.ReplaceAlbum(other);
         },
         {"x.bmp", "y.bmp"}, -1, {"reset at index -1", "index -1", "album changed"}},
        {"reloading names changed behind its back", 0,
         [](AlbumListModel& m, Album& album) {
             album.names.pop_back();
             album.names.push_back("z.gif");
             m.Reload();
         },
         {"a.jpg", "b.bmp", "c.gif", "z.gif"}, -1, {"reset at index -1", "index -1", "album changed"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Album album = FourEntries();
        AlbumListModel model(album);
        model.SetListIndex(c.selectedBefore);
        Log log(model);
        c.operation(model, album);
        EXPECT_EQ(Names(model), c.names);
        EXPECT_EQ(album.names, c.names) << "the model lists the album's own names";
        EXPECT_EQ(model.ListCount(), static_cast<int>(c.names.size()));
        EXPECT_EQ(model.ListIndex(), c.selectedAfter);
        EXPECT_EQ(log.lines, c.log);
    }
}

TEST(AlbumListModel, ItemsReadTheirNamesAndNothingOutsideTheList)
{
    Album album = FourEntries();
    AlbumListModel model(album);
    EXPECT_EQ(model.List(0), "a.jpg");
    EXPECT_EQ(model.List(3), "d.jpg");
    // Row 4 is one past the last of four entries. The empty entry has an empty name too, so an
    // empty answer alone does not tell the two apart; ListCount() does.
    EXPECT_EQ(model.List(4), "");
    EXPECT_EQ(model.List(-1), "");
    EXPECT_FALSE(model.data(model.index(4), Qt::DisplayRole).isValid());
    // Row 1 exists, but a role the model has nothing for must give an invalid value, so views draw
    // no icon.
    EXPECT_FALSE(model.data(model.index(1), Qt::DecorationRole).isValid());
    EXPECT_EQ(model.rowCount(model.index(1)), 0) << "a list: items have no children";
}

TEST(AlbumListModel, FoldersGoToTheSlotOfTheNewItemOnlyWhenGiven)
{
    Album album = FourEntries();
    // The album has four entries, 0 to 3, yet the folder slots behind them can already hold text.
    // Slots 4 and 5 are filled beforehand to show which calls write to them.
    album.EntryFolders(4) = "/stale/";
    album.EntryFolders(5) = "/stale too/";
    AlbumListModel model(album);

    ASSERT_TRUE(model.AddItem(""));  // the book's trailing entry: slot 4 keeps its folder
    EXPECT_EQ(album.EntryFolders(4), "/stale/");
    // Takes the empty entry away again, so the next item added lands in slot 4 once more, this
    // time with a folder that must replace the stale one.
    model.RemoveItem(4);
    ASSERT_TRUE(model.AddItem("e.jpg", "/fresh/"));
    EXPECT_EQ(album.EntryFolders(4), "/fresh/");
    // The folder and the name are simply joined, so a folder has to bring its own trailing slash.
    EXPECT_EQ(album.FullPath(4), "/fresh/e.jpg");

    // Clearing leaves the folders; items added later overwrite their slots.
    model.Clear();
    EXPECT_EQ(album.EntryFolders(1), "/pictures/b/");
    // The list is empty again, so this item takes slot 0. Slot 1 keeps the folder of the former
    // "b.bmp", which no entry uses now.
    ASSERT_TRUE(model.AddItem("n.bmp", "/n/"));
    EXPECT_EQ(album.FullPath(0), "/n/n.bmp");
    EXPECT_EQ(album.EntryFolders(1), "/pictures/b/");
    // The list never held more than five entries here, so nothing had a reason to touch slot 5.
    EXPECT_EQ(album.EntryFolders(5), "/stale too/");
}

TEST(AlbumListModel, AFullAlbumTakesNoMoreItems)
{
    Album album;
    // Fills the names directly instead of through AddItem(), which leaves every folder slot empty
    // for the check below.
    album.names.assign(kMaxEntries, "n.bmp");
    AlbumListModel model(album);
    model.SetListIndex(kMaxEntries - 1);
    Log log(model);
    EXPECT_FALSE(model.AddItem("more.bmp", "/more/"));
    EXPECT_FALSE(model.AddItem(""));
    EXPECT_EQ(model.ListCount(), kMaxEntries);
    // The slot just past the last entry can still be read. It must stay empty: a refused item may
    // not leave "/more/" behind.
    EXPECT_EQ(album.EntryFolders(kMaxEntries), "");
    EXPECT_EQ(model.ListIndex(), kMaxEntries - 1);
    EXPECT_TRUE(log.lines.empty());

    // One removal makes room for exactly one item, which goes to the end, at kMaxEntries - 1, and
    // not into the freed row 0.
    model.RemoveItem(0);
    EXPECT_TRUE(model.AddItem("last.bmp", "/last/"));
    EXPECT_EQ(model.ListCount(), kMaxEntries);
    EXPECT_EQ(model.List(kMaxEntries - 1), "last.bmp");
}

}  // namespace
}  // namespace marlowen
