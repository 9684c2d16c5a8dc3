// The unsaved album of the setups window is kept in the state folder while
// it differs from the album last opened or saved, and offered back at the
// next start.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QMessageBox>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>

#include "album/album_file.h"
#include "platform/dialogs.h"
#include "setup/kept_album.h"
#include "shell/kept_album_offer.h"
#include "setup_test_support.h"
#include "../support/wait.h"

namespace marlowen {
namespace {

namespace fs = std::filesystem;
using testing::ProgramFixture;
using testing::WaitFor;

// A state folder of the test's own, set before the program is made.
class StateHome {
public:
    StateHome()
    {
        std::string pattern = (fs::temp_directory_path() / "marlowen-state-XXXXXX").string();
        root_ = ::mkdtemp(pattern.data());
        old_ = std::getenv("XDG_STATE_HOME") ? std::getenv("XDG_STATE_HOME") : "";
        ::setenv("XDG_STATE_HOME", root_.c_str(), 1);
    }
    ~StateHome()
    {
        ::setenv("XDG_STATE_HOME", old_.c_str(), 1);
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    std::string Folder() const { return root_ + "/marlowen"; }
    std::string Album() const { return Folder() + "/unsaved.alb"; }
    std::vector<std::string> KeptNames() const
    {
        marlowen::Album a;
        EXPECT_EQ(ReadAlbumFile(Album(), a), AlbumFileError::None);
        return a.names;
    }

private:
    std::string root_, old_;
};

const std::vector<std::string> kThree = {"entry0.bmp", "entry1.bmp", "entry2.bmp"};

TEST(KeptAlbum, AChangedAlbumIsKeptWithinASecond)
{
    StateHome home;
    ProgramFixture f;
    f.MakeAlbum(3);
    // Kept after the keeper's short wait, without a save or a flush; the
    // limit leaves room for a loaded machine's disk.
    ASSERT_TRUE(WaitFor([&] { return fs::exists(home.Album()); }, 3000));
    EXPECT_EQ(home.KeptNames(), kThree);
    struct stat st {};
    ASSERT_EQ(::stat(home.Folder().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // Each later change is kept too: Delete on the first entry.
    f.form3->List1->SetListIndex(0);
    f.form3->List1_KeyDown(46, false);
    ASSERT_TRUE(WaitFor([&] { return home.KeptNames().size() == 2; }, 3000));
    EXPECT_EQ(home.KeptNames(), (std::vector<std::string>{"entry1.bmp", "entry2.bmp"}));
}

TEST(KeptAlbum, EndingRightAfterAChangeKeepsIt)
{
    StateHome home;
    {
        ProgramFixture f;
        f.MakeAlbum(3);
        // The program ends (the "X") before the keeper's wait is over.
    }
    EXPECT_EQ(home.KeptNames(), kThree);
}

TEST(KeptAlbum, ASaveRemovesItAndALaterChangeKeepsItUnderTheSavedName)
{
    StateHome home;
    ProgramFixture f;
    f.MakeAlbum(3);
    f.form3->Keeper().Flush();
    ASSERT_TRUE(fs::exists(home.Album()));

    const std::string path = f.scratch.Path("saved.alb");
    Commondialog::SetRunner([path](const FileDialogRequest&) { return QString::fromStdString(path); });
    f.form3->Save_Album_Click();
    Commondialog::SetRunner({});
    ASSERT_TRUE(fs::exists(path));
    f.form3->Keeper().Flush();
    EXPECT_FALSE(fs::exists(home.Album()));

    f.form3->List1->SetListIndex(2);
    f.form3->List1_KeyDown(46, false);
    f.form3->Keeper().Flush();
    ASSERT_TRUE(fs::exists(home.Album()));
    const std::optional<KeptAlbum> kept = ReadKeptAlbum(home.Folder());
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->fileName, path);
    EXPECT_EQ(kept->album.names, (std::vector<std::string>{"entry0.bmp", "entry1.bmp"}));

    // Opening the saved album again leaves nothing unsaved.
    ASSERT_TRUE(f.form3->Cmd_Open(path));
    f.form3->Keeper().Flush();
    EXPECT_FALSE(fs::exists(home.Album()));
}

TEST(KeptAlbum, TheBooksEmptyEntryIsNeverKept)
{
    StateHome home;
    ProgramFixture f;
    const std::string path = f.SaveAlbum(3);
    // A new album, shown with "Ok": kept without the book's entry.
    f.form3->Command3_Click();
    ASSERT_TRUE(f.form3->List1->Model().HasTrailingEntry());
    f.form3->Keeper().Flush();
    EXPECT_EQ(home.KeptNames(), kThree);

    // An opened album shown with "Ok" and left is no change.
    ASSERT_TRUE(f.form3->Cmd_Open(path));
    f.form3->Command3_Click();
    f.form3->show();
    f.form3->Form_Activate();
    QTest::keyClick(f.form3->List1, Qt::Key_Escape);
    f.form3->Keeper().Flush();
    EXPECT_FALSE(fs::exists(home.Album()));
}

TEST(KeptAlbum, AFolderOfPicturesIsNoChangeAndLeavesTheKeptAlbum)
{
    StateHome home;
    ProgramFixture f;
    Album folder;
    folder.Append("found0.jpg", "/photos/");
    f.form3->TakeAlbum(folder);
    f.form3->Keeper().Flush();
    EXPECT_FALSE(fs::exists(home.Album()));

    // Unsaved work, then a folder's pictures in its place: the work stays
    // kept until the new list is changed.
    f.MakeAlbum(3);
    f.form3->Keeper().Flush();
    f.form3->TakeAlbum(folder);
    f.form3->Keeper().Flush();
    EXPECT_EQ(home.KeptNames(), kThree);
    f.form3->List1->AddItem("more.jpg", "/photos/");
    f.form3->Keeper().Flush();
    EXPECT_EQ(home.KeptNames(), (std::vector<std::string>{"found0.jpg", "more.jpg"}));
}

QMessageBox* Offer(ProgramFixture& f)
{
    for (QMessageBox* box : f.form1->findChildren<QMessageBox*>("keptAlbumOffer"))
        if (box->isVisible())
            return box;
    for (QMessageBox* box : f.form3->findChildren<QMessageBox*>("keptAlbumOffer"))
        if (box->isVisible())
            return box;
    return nullptr;
}

void Answer(QMessageBox* box, const char* button)
{
    for (QAbstractButton* b : box->buttons())
        if (b->text() == button) {
            b->click();
            return;
        }
    FAIL() << "no button " << button;
}

Album TwoPictures(const std::string& folder)
{
    Album a;
    a.Append("kept0.jpg", folder);
    a.Append("kept1.jpg", folder);
    return a;
}

TEST(KeptAlbum, TheNextStartOffersItBackToTakeUp)
{
    StateHome home;
    ASSERT_TRUE(KeepAlbumIn(home.Folder(), TwoPictures("/photos/"), "/albums/trip.alb"));
    ProgramFixture f;
    // Changes before the answer never touch the kept album.
    f.MakeAlbum(3);
    f.StartBook();
    f.form3->Keeper().Flush();
    ASSERT_EQ(home.KeptNames(), (std::vector<std::string>{"kept0.jpg", "kept1.jpg"}));

    OfferKeptAlbum(*f.form1);
    ASSERT_TRUE(WaitFor([&] { return Offer(f) != nullptr; }));
    EXPECT_TRUE(Offer(f)->text().contains("2 pictures"));
    EXPECT_TRUE(Offer(f)->text().contains("/albums/trip.alb"));
    Answer(Offer(f), "Take it up");
    ASSERT_TRUE(WaitFor([&] { return Offer(f) == nullptr; }));

    EXPECT_EQ(f.form3->List1->List(0), "kept0.jpg");
    EXPECT_EQ(f.form3->List1->Model().EntryCount(), 2);
    EXPECT_EQ(f.app.state.album.FullPath(1), "/photos/kept1.jpg");
    EXPECT_TRUE(f.form1->isVisible());
    // Still unsaved, and kept so, with its name; "Save" proposes the name.
    f.form3->Keeper().Flush();
    const std::optional<KeptAlbum> kept = ReadKeptAlbum(home.Folder());
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->album.names, (std::vector<std::string>{"kept0.jpg", "kept1.jpg"}));
    EXPECT_EQ(kept->fileName, "/albums/trip.alb");
    std::string proposed;
    Commondialog::SetRunner([&](const FileDialogRequest& r) {
        proposed = r.initialFolder.toStdString();
        return QString();
    });
    f.form3->Save_Album_Click();
    Commondialog::SetRunner({});
    EXPECT_EQ(proposed, "/albums/trip.alb");
}

TEST(KeptAlbum, TheNextStartOffersItBackToLetGo)
{
    StateHome home;
    ASSERT_TRUE(KeepAlbumIn(home.Folder(), TwoPictures("/photos/"), ""));
    ProgramFixture f;
    f.StartBook();
    OfferKeptAlbum(*f.form1);
    ASSERT_TRUE(WaitFor([&] { return Offer(f) != nullptr; }));
    EXPECT_FALSE(Offer(f)->text().contains(" from "));
    Answer(Offer(f), "Let it go");
    ASSERT_TRUE(WaitFor([&] { return Offer(f) == nullptr; }));
    f.form3->Keeper().Flush();
    EXPECT_FALSE(fs::exists(home.Album()));
    EXPECT_EQ(f.form3->List1->Model().EntryCount(), 0);
    // Keeping goes on afterwards.
    f.MakeAlbum(3);
    f.form3->Keeper().Flush();
    EXPECT_EQ(home.KeptNames(), kThree);
}

TEST(KeptAlbum, NothingIsAskedWithoutAWholeKeptAlbum)
{
    const struct {
        const char* what;
        std::string bytes;  // of unsaved.alb; "-" for none
    } cases[] = {
        {"none", "-"},
        {"cut in its last name", EncodeAlbum(TwoPictures("/p/")).substr(0, 65540 + 2 + 11 + 5)},
        {"cut in its folders", EncodeAlbum(TwoPictures("/p/")).substr(0, 3000)},
        {"empty file", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        StateHome home;
        if (c.bytes != "-") {
            fs::create_directories(home.Folder());
            std::ofstream(home.Album(), std::ios::binary) << c.bytes;
        }
        ProgramFixture f;
        f.StartBook();
        OfferKeptAlbum(*f.form1);
        EXPECT_EQ(Offer(f), nullptr);
        EXPECT_FALSE(fs::exists(home.Album()));
        // Keeping works as ever afterwards.
        f.MakeAlbum(3);
        f.form3->Keeper().Flush();
        EXPECT_EQ(home.KeptNames(), kThree);
    }
}

}  // namespace
}  // namespace marlowen
