// Ctrl+Z and Ctrl+Shift+Z in the setups window, and finding moved pictures.

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QPushButton>
#include <QMessageBox>
#include <QTest>
#include <filesystem>
#include <vector>

#include "platform/dialogs.h"
#include "scan/form5.h"
#include "setup/album_drop.h"
#include "setup/album_list_box.h"
#include "setup/file_controls.h"
#include "setup_test_support.h"
#include "../support/wait.h"

namespace marlowen {
namespace {

namespace fs = std::filesystem;
using testing::Names;
using testing::ProgramFixture;
using Strings = std::vector<std::string>;

void ShowSetups(Form3& s)
{
    s.show();
    ASSERT_TRUE(testing::WaitFor([&s] { return s.isActiveWindow(); }, 5000));
}

void Undo(Form3& s)
{
    QTest::keyClick(s.List1, Qt::Key_Z, Qt::ControlModifier);
}

void Redo(Form3& s)
{
    QTest::keyClick(s.List1, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
}

const Strings kFour{"entry0.bmp", "entry1.bmp", "entry2.bmp", "entry3.bmp"};

TEST(SetupsUndo, TheKeysTakeEachChangeBackAndAgain)
{
    ProgramFixture f;
    Form3& s = *f.form3;
    f.StartBook();
    f.MakeAlbum(4);
    ShowSetups(s);

    s.List1->SetListIndex(1);
    QTest::keyClick(s.List1, Qt::Key_Delete);
    s.Command2_Click();  // "Clear"
    ASSERT_EQ(s.List1->ListCount(), 0);

    Undo(s);
    EXPECT_EQ(Names(s), (Strings{"entry0.bmp", "entry2.bmp", "entry3.bmp"}));
    EXPECT_EQ(s.List1->ListIndex(), 0);
    Undo(s);
    EXPECT_EQ(Names(s), kFour);
    EXPECT_EQ(s.List1->ListIndex(), 1);  // where the deleted entry was
    EXPECT_EQ(f.app.state.CurrentIndex, 1);
    EXPECT_EQ(f.app.state.album.FullPath(1), f.scratch.Path("entry1.bmp"));
    EXPECT_EQ(f.app.state.album.FullPath(3), f.scratch.Path("entry3.bmp"));
    Undo(s);  // nothing left to take back
    EXPECT_EQ(Names(s), kFour);

    Redo(s);
    EXPECT_EQ(Names(s), (Strings{"entry0.bmp", "entry2.bmp", "entry3.bmp"}));
    EXPECT_EQ(f.app.state.album.FullPath(1), f.scratch.Path("entry2.bmp"));
    Redo(s);
    EXPECT_EQ(s.List1->ListCount(), 0);
    EXPECT_EQ(f.app.state.CurrentIndex, 0);
    s.hide();
}

TEST(SetupsUndo, AllIsOneStep)
{
    ProgramFixture f;
    Form3& s = *f.form3;
    f.StartBook();
    f.MakeAlbum(4);
    ShowSetups(s);
    s.SetFolder(f.scratch.Path());
    ASSERT_EQ(s.File1->ListCount(), 4);
    s.Command4_Click();  // "All"
    ASSERT_EQ(s.List1->ListCount(), 8);
    Undo(s);
    EXPECT_EQ(Names(s), kFour);
    s.hide();
}

TEST(SetupsUndo, TheBooksEmptyEntryNeverComesBack)
{
    ProgramFixture f;
    Form3& s = *f.form3;
    f.StartBook();
    f.MakeAlbum(4);
    ShowSetups(s);
    s.List1->SetListIndex(3);
    QTest::keyClick(s.List1, Qt::Key_Delete);
    s.Command3_Click();  // "Ok": the book's empty entry goes on the end
    ASSERT_EQ(s.List1->ListCount(), 4);
    ShowSetups(s);  // and comes off again
    ASSERT_EQ(s.List1->ListCount(), 3);
    Undo(s);
    EXPECT_EQ(Names(s), kFour);
    Redo(s);
    EXPECT_EQ(Names(s), (Strings{"entry0.bmp", "entry1.bmp", "entry2.bmp"}));
    s.hide();
}

TEST(SetupsUndo, AScanAnOpenedAlbumAndADropOnTheBookAreStepsEach)
{
    ProgramFixture f;
    Form3& s = *f.form3;
    f.StartBook();
    const std::string path = f.SaveAlbum(2);  // entry0.bmp, entry1.bmp
    const std::string other = f.scratch.Path("other");
    fs::create_directory(other);
    for (const char* name : {"x.bmp", "y.bmp", "z.bmp"})
        fs::copy_file(f.scratch.Path("entry0.bmp"), other + "/" + name);
    s.Command2_Click();
    ShowSetups(s);

    ASSERT_TRUE(s.Cmd_Open(path));
    {
        Form5 scanner(&s, f.app.state, other);
        scanner.Check2->setChecked(false);  // the scan replaces the album
        scanner.Scan->click();
    }
    ASSERT_EQ(Names(s), (Strings{"x.bmp", "y.bmp", "z.bmp"}));
    s.Command3_Click();  // "Ok", then a drop on the book
    DropOnBook(f.app, s, {f.scratch.Path("entry1.bmp")});
    ShowSetups(s);
    ASSERT_EQ(s.List1->ListCount(), 4);

    Undo(s);
    EXPECT_EQ(Names(s), (Strings{"x.bmp", "y.bmp", "z.bmp"}));
    Undo(s);
    EXPECT_EQ(Names(s), (Strings{"entry0.bmp", "entry1.bmp"}));
    EXPECT_EQ(f.app.state.album.FullPath(1), f.scratch.Path("entry1.bmp"));
    Undo(s);
    EXPECT_EQ(s.List1->ListCount(), 0);
    s.hide();
}

// Answers the folder dialog with `answer` and notes what it was asked.
struct FolderAnswer {
    explicit FolderAnswer(std::string answer)
    {
        Commondialog::SetRunner([this, answer](const FileDialogRequest& r) {
            requests.push_back(r);
            return QString::fromStdString(answer);
        });
    }
    ~FolderAnswer() { Commondialog::SetRunner({}); }
    std::vector<FileDialogRequest> requests;
};

// The text of the note the last finding left, closing it.
std::string TakeNote(Form3& s)
{
    QMessageBox* box = nullptr;
    EXPECT_TRUE(testing::WaitFor([&] { return (box = s.findChild<QMessageBox*>("relinkResult")) != nullptr; }, 5000));
    if (!box)
        return {};
    const std::string text = box->text().toStdString();
    box->setObjectName("read");
    box->done(0);
    return text;
}

TEST(SetupsFindMoved, RepointsTheEntriesFoundInTheNewPlaceInOneStep)
{
    ProgramFixture f;
    Form3& s = *f.form3;
    f.StartBook();
    f.MakeAlbum(3);
    ShowSetups(s);
    const std::string moved = f.scratch.Path("moved");
    fs::create_directory(moved);
    for (const char* name : {"entry0.bmp", "entry2.bmp"})
        fs::rename(f.scratch.Path(name), moved + "/" + name);
    const Album before = f.app.state.album;

    FolderAnswer dialog(moved);
    s.Find_Moved->trigger();
    ASSERT_EQ(dialog.requests.size(), 1u);
    EXPECT_TRUE(dialog.requests[0].folder);
    EXPECT_NE(dialog.requests[0].title.toStdString().find(f.scratch.Path()), std::string::npos);
    EXPECT_EQ(TakeNote(s), "2 pictures now point to " + moved + "/. Save the album to keep it; Ctrl+Z takes it back.");
    const Album& album = f.app.state.album;
    EXPECT_EQ(album.FullPath(0), moved + "/entry0.bmp");
    EXPECT_EQ(album.FullPath(1), f.scratch.Path("entry1.bmp"));
    EXPECT_EQ(album.FullPath(2), moved + "/entry2.bmp");

    Undo(s);
    EXPECT_EQ(album, before);
    Redo(s);
    EXPECT_EQ(album.FullPath(2), moved + "/entry2.bmp");
    s.hide();
}

TEST(SetupsFindMoved, AsksForTheSelectedEntrysFolderWhenItIsMissingElseTheFirstMissing)
{
    ProgramFixture f;
    Form3& s = *f.form3;
    f.StartBook();
    f.MakeAlbum(1);  // entry0.bmp, where it is
    Album album = f.app.state.album;
    album.Append("gone.bmp", f.scratch.Path("a") + "/");
    album.Append("gone.bmp", f.scratch.Path("b") + "/");
    s.TakeAlbum(album);
    ShowSetups(s);
    const struct {
        int selected;
        std::string asked;
    } cases[] = {
        {2, f.scratch.Path("b") + "/"},
        {1, f.scratch.Path("a") + "/"},
        {0, f.scratch.Path("a") + "/"},  // its picture is there: the first missing
        {-1, f.scratch.Path("a") + "/"},
    };
    for (const auto& c : cases) {
        s.List1->SetListIndex(c.selected);
        FolderAnswer cancel("");
        s.Find_Moved->trigger();
        ASSERT_EQ(cancel.requests.size(), 1u) << c.selected;
        EXPECT_EQ(cancel.requests[0].title.toStdString(), "Where is " + c.asked + " now?") << c.selected;
    }
    s.hide();
}

TEST(SetupsFindMoved, SaysSoWhenNothingIsMissingOrNothingWasFound)
{
    ProgramFixture f;
    Form3& s = *f.form3;
    f.StartBook();
    f.MakeAlbum(2);
    ShowSetups(s);
    {
        FolderAnswer dialog(f.scratch.Path());
        s.Find_Moved->trigger();
        EXPECT_TRUE(dialog.requests.empty());  // nothing to ask
        EXPECT_EQ(TakeNote(s), "Every picture of the album is where the album says.");
    }
    fs::remove(f.scratch.Path("entry1.bmp"));
    const std::string empty = f.scratch.Path("empty");
    fs::create_directory(empty);
    const Album before = f.app.state.album;
    {
        FolderAnswer dialog(empty);
        s.Find_Moved->trigger();
        EXPECT_EQ(dialog.requests.size(), 1u);
        EXPECT_EQ(TakeNote(s), "No missing picture of " + f.scratch.Path() + " was found in " + empty +
                                   ". The album is as it was.");
    }
    EXPECT_EQ(f.app.state.album, before);
    {
        FolderAnswer cancel("");
        s.Find_Moved->trigger();
        EXPECT_EQ(f.app.state.album, before);
        EXPECT_EQ(s.findChild<QMessageBox*>("relinkResult"), nullptr);
    }
    s.hide();
}

}  // namespace
}  // namespace marlowen
