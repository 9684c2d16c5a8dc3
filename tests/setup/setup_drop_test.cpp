// Pictures and folders dropped on the setups window's album list.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QMimeData>
#include <QUrl>
#include <filesystem>

#include "album/album_model.h"
#include "setup/album_drop.h"
#include "setup/file_controls.h"
#include "setup_test_support.h"
#include "../support/drop_events.h"
#include "../support/made_pictures.h"

namespace marlowen {
namespace {

namespace fs = std::filesystem;
using testing::DragAndDrop;
using testing::FileDrag;
using testing::Made;
using testing::MakePicture;
using testing::Names;
using testing::ProgramFixture;
using testing::WriteBytes;
using testing::WriteGif;
using testing::WriteJpg;

// Shows the setups window and makes an empty folder "drops" in the scratch folder. `folder` has no
// trailing separator, while the album stores folders with one, so the tests add it where they
// compare.
class SetupsDrop : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = f.scratch.Path("drops");
        fs::create_directories(folder);
        f.form3->show();
        ASSERT_TRUE(f.form3->windowHandle());
    }

    std::string At(const std::string& name) const { return folder + "/" + name; }

    // The events go to the list's viewport, since that is the widget in a Qt item view that
    // receives drags.
    testing::DropOutcome Drop(const std::vector<std::string>& paths)
    {
        return DragAndDrop(f.form3->List1->viewport(), *FileDrag(paths));
    }

    // Reads one folder for each row of the list, so a name and its folder can be compared by the
    // same index.
    std::vector<std::string> Folders() const
    {
        std::vector<std::string> out;
        for (int i = 0; i < f.form3->List1->ListCount(); ++i)
            out.push_back(f.app.state.album.EntryFolders(i));
        return out;
    }

    ProgramFixture f;
    std::string folder;
};

TEST_F(SetupsDrop, FilesJoinInTheOrderOfTheDropWhenTheyMatchAndAreComplete)
{
    f.MakeAlbum(2);
    // Selects a row other than the default, so that a drop which moved the selection or the
    // current entry would be noticed.
    f.form3->List1->SetListIndex(1);
    WriteJpg(At("z.jpg"), true);
    WriteJpg(At("cut.jpg"), false);  // fails the completeness check
    WriteGif(At("A.GIF"), true);     // the pattern ignores case
    WriteBytes(At("none.err"), "BM");  // passes the check, but is no picture type
    WriteJpg(At("b.jpg"), true);

    // Five paths go in and three come out: cut.jpg fails the check and none.err fails the pattern.
    // The rest keep the order of the drop, not the alphabetical one, so z.jpg stays ahead of
    // A.GIF.
    const auto outcome = Drop({At("z.jpg"), At("cut.jpg"), At("none.err"), At("A.GIF"), At("b.jpg")});
    EXPECT_TRUE(outcome.enterAccepted);
    EXPECT_TRUE(outcome.dropAccepted);
    EXPECT_EQ(Names(*f.form3), (std::vector<std::string>{"entry0.bmp", "entry1.bmp", "z.jpg", "A.GIF", "b.jpg"}));
    const std::string stored = folder + "/";
    EXPECT_EQ(Folders(), (std::vector<std::string>{f.scratch.Path(), f.scratch.Path(), stored, stored, stored}));
    // The selection and the current entry stay where they were.
    EXPECT_EQ(f.form3->List1->ListIndex(), 1);
    EXPECT_EQ(f.app.state.CurrentIndex, 1);
}

TEST_F(SetupsDrop, FolderAddsItsOwnMatchingFilesInTheFileListsOrder)
{
    WriteJpg(At("b.jpg"), true);
    WriteGif(At("A.gif"), true);
    WriteJpg(At("C.JPG"), true);
    WriteJpg(At("cut.jpg"), false);
    WriteJpg(At(".hidden.jpg"), true);
    WriteBytes(At("readme.txt"), "text");
    fs::create_directories(At("sub"));
    // A matching picture one level down; the drop must not descend into subfolders.
    WriteJpg(At("sub/deeper.jpg"), true);
    const std::string single = f.scratch.Path("single.gif");
    WriteGif(single, true);

    // A folder given with a trailing separator, then a file beside it.
    Drop({folder + "/", single});
    // The folder's files are sorted without regard to case, so b.jpg stands between A.gif and
    // C.JPG. The single file follows because it came second in the drop.
    EXPECT_EQ(Names(*f.form3), (std::vector<std::string>{"A.gif", "b.jpg", "C.JPG", "single.gif"}));
    // The folder was dropped with its separator already there, and the stored form must still have
    // just one.
    const std::string stored = folder + "/";
    EXPECT_EQ(Folders(), (std::vector<std::string>{stored, stored, stored, f.scratch.Path()}));

    // What the file list shows of the same folder, in the same order.
    f.form3->SetFolder(folder);
    // The file list filters by pattern only and so still shows cut.jpg, which the drop refused for
    // being incomplete. It is left out here to make the two orders comparable.
    std::vector<std::string> listed;
    for (int i = 0; i < f.form3->File1->ListCount(); ++i)
        if (f.form3->File1->List(i) != "cut.jpg")
            listed.push_back(f.form3->File1->List(i));
    EXPECT_EQ(listed, (std::vector<std::string>{"A.gif", "b.jpg", "C.JPG"}));
}

TEST_F(SetupsDrop, TheTypeBoxesChooseWhatADropAdds)
{
    WriteJpg(At("a.jpg"), true);
    WriteGif(At("b.gif"), true);
    f.form3->Check1[1]->setChecked(false);  // no JPG
    // a.jpg is offered twice, by itself and through its folder, and the unchecked type must stop
    // it both ways. b.gif arrives only through the folder.
    Drop({At("a.jpg"), folder});
    EXPECT_EQ(Names(*f.form3), std::vector<std::string>{"b.gif"});

    for (QCheckBox* box : f.form3->Check1)
        box->setChecked(false);  // no type at all: nothing matches
    Drop({At("a.jpg"), At("b.gif"), folder});
    EXPECT_EQ(Names(*f.form3), std::vector<std::string>{"b.gif"});
}

// A drop takes every format the program reads, by any of its names, each
// only when it passes its own format's completeness check.
TEST_F(SetupsDrop, EveryFormatTheProgramReadsJoinsWhenComplete)
{
    const struct {
        std::string name;
        Made kind;
        bool joins;
    } cases[] = {
        {"photo.jpeg", Made::Jpeg, true},
        {"photo.JPE", Made::Jpeg, true},
        {"photo.jfif", Made::Jpeg, true},
        {"cut.jpeg", Made::JpegCutShort, false},  // no end-of-image marker
        {"Shot.PNG", Made::Png, true},
        {"cut.png", Made::PngCutBeforeIend, false},
        {"download.webp", Made::Webp, true},
        {"riff.webp", Made::WebpWrongRiffLength, false},
        {"IMG_2041.HEIC", Made::Heic, true},
        {"phone.heif", Made::Heic, true},
        {"sticker.avif", Made::Avif, true},
        {"photo.txt", Made::Jpeg, false},  // a JPEG, but no picture's name
        {"photo.jpeg.part", Made::Jpeg, false},
        {"b.jpg", Made::Jpeg, true},
    };
    std::vector<std::string> dropped, joined;
    for (const auto& c : cases) {
        dropped.push_back(MakePicture(c.kind, At(c.name)));
        if (c.joins)
            joined.push_back(c.name);
    }

    const auto outcome = Drop(dropped);
    EXPECT_TRUE(outcome.dropAccepted);
    EXPECT_EQ(Names(*f.form3), joined);
    EXPECT_EQ(Folders(), std::vector<std::string>(joined.size(), folder + "/"));
}

// The type boxes choose among the three types they name, JPG standing for
// JPEG by any of its names; the formats without a box always join.
TEST_F(SetupsDrop, TheTypeBoxesChooseAmongTheirTypesAndLeaveTheOthersIn)
{
    WriteJpg(At("a.jpg"), true);
    WriteGif(At("b.gif"), true);
    MakePicture(Made::Jpeg, At("c.jpeg"));
    MakePicture(Made::Jpeg, At("d.JFIF"));
    MakePicture(Made::Png, At("e.png"));
    MakePicture(Made::Webp, At("f.webp"));
    MakePicture(Made::Heic, At("g.heic"));
    MakePicture(Made::Avif, At("h.avif"));
    const std::vector<std::string> all = {At("a.jpg"), At("b.gif"), At("c.jpeg"), At("d.JFIF"),
                                          At("e.png"), At("f.webp"), At("g.heic"), At("h.avif")};

    f.form3->Check1[1]->setChecked(false);  // no JPG
    Drop(all);
    EXPECT_EQ(Names(*f.form3), (std::vector<std::string>{"b.gif", "e.png", "f.webp", "g.heic", "h.avif"}));

    f.form3->Command2_Click();
    f.form3->Check1[2]->setChecked(false);  // nothing but BMP
    Drop(all);
    EXPECT_EQ(Names(*f.form3), (std::vector<std::string>{"e.png", "f.webp", "g.heic", "h.avif"}));

    f.form3->Command2_Click();
    f.form3->Check1[1]->setChecked(true);  // BMP and JPG
    Drop(all);
    EXPECT_EQ(Names(*f.form3),
              (std::vector<std::string>{"a.jpg", "c.jpeg", "d.JFIF", "e.png", "f.webp", "g.heic", "h.avif"}));

    // The file list itself keeps its one type.
    f.form3->SetFolder(folder);
    std::vector<std::string> listed;
    for (int i = 0; i < f.form3->File1->ListCount(); ++i)
        listed.push_back(f.form3->File1->List(i));
    EXPECT_EQ(listed, std::vector<std::string>{"a.jpg"});
}

// A dropped folder gives its own pictures of every format, in the file
// list's order of names, and nothing of its subfolders.
TEST_F(SetupsDrop, AFolderGivesItsPicturesOfEveryFormatInNameOrder)
{
    MakePicture(Made::Png, At("Screenshot.png"));
    MakePicture(Made::Heic, At("IMG_0002.HEIC"));
    WriteJpg(At("img_0001.jpg"), true);
    MakePicture(Made::Jpeg, At("img_0003.jfif"));
    MakePicture(Made::Avif, At("avatar.avif"));
    MakePicture(Made::Webp, At("meme.webp"));
    MakePicture(Made::PngCutBeforeIend, At("cut.png"));
    WriteGif(At("Anim.gif"), true);
    MakePicture(Made::JpegCutShort, At("cut.jpeg"));
    MakePicture(Made::Jpeg, At(".hidden.jpeg"));
    WriteBytes(At("readme.txt"), "text");
    fs::create_directories(At("sub"));
    MakePicture(Made::Jpeg, At("sub/deeper.jpeg"));

    Drop({folder});
    EXPECT_EQ(Names(*f.form3), (std::vector<std::string>{"Anim.gif", "avatar.avif", "img_0001.jpg", "IMG_0002.HEIC",
                                                          "img_0003.jfif", "meme.webp", "Screenshot.png"}));
}

TEST_F(SetupsDrop, AnythingButLocalFilesIsRefusedAndChangesNothing)
{
    f.MakeAlbum(3);
    f.form3->List1->SetListIndex(2);
    WriteJpg(At("a.jpg"), true);
    // A copy taken before the drops, so that names and folders can be compared with it after each
    // refusal.
    const Album before = f.app.state.album;

    // Four kinds of data without a local file: a path given as plain text, a web address, a file
    // URL that names another host, and nothing at all.
    QMimeData text;
    text.setText(QString::fromStdString(At("a.jpg")));
    QMimeData web;
    web.setUrls({QUrl("https://example.com/a.jpg")});
    QMimeData remote;
    remote.setUrls({QUrl("file://otherhost" + QString::fromStdString(At("a.jpg")))});
    QMimeData empty;
    for (const QMimeData* data : {&text, &web, &remote, &empty}) {
        const auto outcome = DragAndDrop(f.form3->List1->viewport(), *data);
        EXPECT_FALSE(outcome.enterAccepted) << data->formats().join(",").toStdString();
        EXPECT_FALSE(outcome.dropAccepted);
        EXPECT_EQ(f.app.state.album, before);
        EXPECT_EQ(f.form3->List1->ListIndex(), 2);
    }
}

TEST_F(SetupsDrop, AFileManagersMoveIsTakenAsACopy)
{
    WriteJpg(At("a.jpg"), true);
    // Shift asks for a move while the source offers both actions. The answer must be a copy,
    // because a source that is told "move" may delete its file afterwards.
    const auto outcome = DragAndDrop(f.form3->List1->viewport(), *FileDrag({At("a.jpg")}),
                                     Qt::MoveAction | Qt::CopyAction, Qt::ShiftModifier);
    EXPECT_TRUE(outcome.dropAccepted);
    EXPECT_EQ(outcome.action, Qt::CopyAction);
    EXPECT_TRUE(fs::exists(At("a.jpg")));
    EXPECT_EQ(Names(*f.form3), std::vector<std::string>{"a.jpg"});

    // A drag that can only be moved is refused.
    const auto moveOnly = DragAndDrop(f.form3->List1->viewport(), *FileDrag({At("a.jpg")}), Qt::MoveAction);
    // The source does not offer a copy here, so there is no action the list could accept.
    EXPECT_FALSE(moveOnly.dropAccepted);
    EXPECT_EQ(Names(*f.form3), std::vector<std::string>{"a.jpg"});
}

TEST_F(SetupsDrop, AddingStopsOneShortOfTheListsLimit)
{
    // Two places below the limit, then a drop of three pictures.
    Album album;
    // Leaves 32764 entries, rows 0 to 32763. The drop can fill rows 32764 and 32765, and its third
    // picture finds no place.
    for (int i = 0; i < kMaxAddedEntries - 2; ++i)
        album.Append("old.jpg", "/old/");
    f.form3->List1->ReplaceAlbum(std::move(album));
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
        WriteJpg(At(name), true);
    Drop({At("a.jpg"), At("b.jpg"), At("c.jpg")});
    ASSERT_EQ(f.form3->List1->ListCount(), 32766);
    EXPECT_EQ(f.form3->List1->List(32764), "a.jpg");
    EXPECT_EQ(f.form3->List1->List(32765), "b.jpg");
    EXPECT_EQ(f.app.state.album.EntryFolders(32766), "");  // c.jpg left no folder behind
}

TEST(DroppedPaths, LocalFileUrlsKeepTheirBytes)
{
    QMimeData data;
    // Percent codes are decoded to raw bytes: %20 becomes a space and %FF the single byte 0xFF,
    // which is not valid UTF-8 and would be lost in a conversion through text. "localhost" counts
    // as this machine; the http URL and the one naming another host are skipped without disturbing
    // the order of the rest.
    data.setUrls({QUrl("file:///tmp/a%20b.jpg"), QUrl("file://localhost/tmp/c.jpg"), QUrl("file:///tmp/%FF.jpg"),
                  QUrl("http://example.com/d.jpg"), QUrl("file://server/share/e.jpg")});
    EXPECT_EQ(DroppedPaths(&data), (std::vector<std::string>{"/tmp/a b.jpg", "/tmp/c.jpg", "/tmp/\xFF.jpg"}));
}

}  // namespace
}  // namespace marlowen
