#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QWindow>

#include "album/album_model.h"
#include "platform/twips.h"
#include "setup/file_controls.h"
#include "shell/about_box.h"
#include "setup_test_support.h"
#include "../support/wait.h"

namespace marlowen {
namespace {

namespace fs = std::filesystem;
using testing::Names;
using testing::ProgramFixture;
using testing::WriteBytes;
using testing::WriteGif;
using testing::WriteJpg;

std::vector<std::string> FileNames(const FileListBox& files)
{
    std::vector<std::string> names;
    for (int i = 0; i < files.ListCount(); ++i)
        names.push_back(files.List(i));
    return names;
}

// Gives the names in row order, whatever the order in which they were selected.
std::vector<std::string> SelectedFiles(const FileListBox& files)
{
    std::vector<std::string> names;
    for (int i = 0; i < files.ListCount(); ++i)
        if (files.Selected(i))
            names.push_back(files.List(i));
    return names;
}

// Adds to the selection without clearing it, so repeated calls build a multiple selection. A name
// that is not in the list selects nothing and raises no failure here.
void SelectFile(FileListBox& files, const std::string& name)
{
    for (int i = 0; i < files.ListCount(); ++i)
        if (files.List(i) == name)
            files.SetSelected(i, true);
}

// A folder of pictures beside the fixture's album; returns its path.
std::string PictureFolder(ProgramFixture& f, const std::string& name = "pictures")
{
    const std::string folder = f.scratch.Path(name);
    fs::create_directories(folder);
    return folder;
}

// The close box: the window system asks the window to close, as a close
// event to the native window, which the widget then gets as a spontaneous
// close event. (QWindow::close() from the program is not spontaneous, as
// when the session ends.)
void ClickCloseBox(QWidget& w)
{
    // The native window exists only once the widget has been shown or otherwise created, so
    // callers show the window first. A failed assertion leaves just this helper, not the test that
    // called it.
    ASSERT_TRUE(w.windowHandle());
    QCloseEvent e;
    QApplication::sendEvent(w.windowHandle(), &e);
}

TEST(Setups, ControlsStartAsTheWindowIsDesigned)
{
    ProgramFixture f;
    Form3& s = *f.form3;
    EXPECT_EQ(s.windowTitle(), "Marlowen - Setups");
    EXPECT_EQ(s.size(), QSize(396, 326));  // 5940 x 4890 twips
    EXPECT_EQ(s.minimumSize(), s.maximumSize());  // fixed
    EXPECT_TRUE(s.windowFlags().testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(s.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(s.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    for (QCheckBox* box : s.Check1)
        EXPECT_TRUE(box->isChecked());
    EXPECT_EQ(s.Label1[0]->text(), "BMP");
    EXPECT_EQ(s.Label1[1]->text(), "JPG");
    EXPECT_EQ(s.Label1[2]->text(), "GIF");
    EXPECT_EQ(s.Label1[3]->text(), "Aspect Rate");
    EXPECT_EQ(s.Label1[4]->text(), "Roll step");
    EXPECT_EQ(s.Command4->text(), "All");
    EXPECT_EQ(s.Command2->text(), "Clear");
    EXPECT_EQ(s.Command1->text(), QString(QChar(0x21D2)));
    EXPECT_EQ(s.Command3->text(), "Ok");
    EXPECT_FALSE(s.Aspect->isChecked());
    EXPECT_EQ(s.VScroll1->minimum(), -100);
    EXPECT_EQ(s.VScroll1->maximum(), -1);
    EXPECT_EQ(s.VScroll1->value(), -5);
    EXPECT_EQ(s.Label2->text(), "5");
    EXPECT_EQ(s.File1->Pattern(), "*.bmp;*.jpg;*.gif");
    EXPECT_EQ(s.List1->ListCount(), 0);

    QStringList menu;
    for (QAction* a : s.Files->actions())
        menu << (a->isSeparator() ? "-" : a->text());
    EXPECT_EQ(s.Files->title(), "Files");
    EXPECT_EQ(menu, QStringList({"Open Album", "Save Album", "Scan", "Find Moved Pictures...", "-", "About", "-", "Exit"}));
}

TEST(Setups, ControlsStandOnWhiteInsideAGreyRoundedFrame)
{
    ProgramFixture f;
    QWidget* panel = f.form3->List1->parentWidget();
    ASSERT_NE(panel, f.form3);
    // The panel is rendered into an image, so the colours do not depend on what else is on the
    // screen.
    const QImage look = panel->grab().toImage();
    // The middle column stays clear of the rounded corners, where the frame would not be at a
    // fixed distance from the edge.
    const int middle = look.width() / 2;
    // The frame runs 3 pixels inside the panel; below the picture (280
    // pixels high) and outside the frame the panel is white.
    EXPECT_EQ(QColor(look.pixel(middle, 3)), QColor(0xC0, 0xC0, 0xC0));
    // Height minus 4 is the row with three rows below it, the mirror of row 3 at the top.
    EXPECT_EQ(QColor(look.pixel(middle, look.height() - 4)), QColor(0xC0, 0xC0, 0xC0));
    EXPECT_EQ(QColor(look.pixel(middle, look.height() - 2)), QColor(Qt::white));
}

TEST(Setups, FilePatternFollowsTheTypeBoxes)
{
    ProgramFixture f;
    Form3& s = *f.form3;
    // The last case returns to all three boxes: the pattern is rebuilt from
    // the captions, in capitals.
    const struct {
        bool bmp, jpg, gif;
        const char* pattern;
    } cases[] = {
        {false, true, true, "*.JPG;*.GIF"}, {true, false, false, "*.BMP"}, {false, false, true, "*.GIF"},
        {true, false, true, "*.BMP;*.GIF"}, {false, false, false, ""},     {true, true, true, "*.BMP;*.JPG;*.GIF"},
    };
    // Each case differs from the one before in at least one box, so a toggle happens and the
    // pattern is rebuilt every time. From no box to all three, for example, "" becomes
    // "*.BMP;*.JPG;*.GIF".
    for (const auto& c : cases) {
        s.Check1[0]->setChecked(c.bmp);
        s.Check1[1]->setChecked(c.jpg);
        s.Check1[2]->setChecked(c.gif);
        EXPECT_EQ(s.File1->Pattern(), c.pattern) << c.bmp << c.jpg << c.gif;
    }

    // A real click on a box rebuilds it too.
    QTest::mouseClick(s.Check1[1], Qt::LeftButton);
    EXPECT_EQ(s.File1->Pattern(), "*.BMP;*.GIF");
}

TEST(Setups, FileListShowsTheFolderFilesOfTheCheckedTypes)
{
    ProgramFixture f;
    Form3& s = *f.form3;
    const std::string folder = PictureFolder(f);
    // d.png and e.jpeg match none of the three patterns, and .hidden.jpg matches one but is
    // hidden. The mixed capitals check that neither matching nor sorting depends on case.
    for (const char* name : {"b.jpg", "a.BMP", "C.gif", "d.png", "e.jpeg", ".hidden.jpg", "z.JPG"})
        WriteBytes(folder + "/" + name, "x");
    // A folder whose name fits the pattern must still not be listed as a file.
    fs::create_directories(folder + "/sub.jpg");
    s.SetFolder(folder);
    EXPECT_EQ(s.Dir1->Path(), folder);
    EXPECT_EQ(s.File1->Path(), folder);
    EXPECT_EQ(FileNames(*s.File1), (std::vector<std::string>{"a.BMP", "b.jpg", "C.gif", "z.JPG"}));

    // Only the boxes change from here on. The list has to refill itself without the folder being
    // set again.
    s.Check1[0]->setChecked(false);
    s.Check1[2]->setChecked(false);
    EXPECT_EQ(FileNames(*s.File1), (std::vector<std::string>{"b.jpg", "z.JPG"}));
    s.Check1[1]->setChecked(false);
    EXPECT_TRUE(FileNames(*s.File1).empty());
}

TEST(Setups, FolderListOpensSubfoldersAndTheFileListFollows)
{
    ProgramFixture f;
    Form3& s = *f.form3;
    const std::string folder = PictureFolder(f);
    fs::create_directories(folder + "/Zoo");
    fs::create_directories(folder + "/apples");
    fs::create_directories(folder + "/.cache");
    WriteJpg(folder + "/apples/x.jpg", true);
    // The extra separators at the end must be trimmed, or the path would not compare equal to the
    // folder's plain name.
    s.SetFolder(folder + "//");
    EXPECT_EQ(s.Dir1->Path(), folder);

    // The chain from the root, then the subfolders, hidden ones left out.
    const int rows = s.Dir1->count();
    ASSERT_GE(rows, 3);
    EXPECT_EQ(s.Dir1->ItemPath(0), "/");
    // Positions are counted from the end because the number of rows above depends on how deep the
    // scratch folder lies. The last three rows are the folder and its two subfolders; apples comes
    // before Zoo, which sorting by byte value would reverse.
    EXPECT_EQ(s.Dir1->ItemPath(rows - 3), folder);
    EXPECT_EQ(s.Dir1->ItemPath(rows - 2), folder + "/apples");
    EXPECT_EQ(s.Dir1->ItemPath(rows - 1), folder + "/Zoo");

    // Emitting the signal stands for the user opening the row, so the test does not depend on
    // whether the desktop opens items by one click or two.
    emit s.Dir1->itemActivated(s.Dir1->item(rows - 2));
    EXPECT_EQ(s.Dir1->Path(), folder + "/apples");
    EXPECT_EQ(FileNames(*s.File1), std::vector<std::string>{"x.jpg"});

    // A folder that cannot be listed changes nothing.
    EXPECT_FALSE(s.Dir1->SetPath(folder + "/missing"));
    EXPECT_EQ(s.Dir1->Path(), folder + "/apples");
}

TEST(Setups, DriveThatCannotBeOpenedFallsBackToTheFirst)
{
    ProgramFixture f;
    Form3& s = *f.form3;
    s.SetFolder(PictureFolder(f));
    ASSERT_GE(s.Drive1->count(), 1);
    s.Drive1->addItem("/no/such/drive");
    // Changing the current item is enough to make the window try the drive. The attempt fails, and
    // the selection returns to item 0 within the same call.
    s.Drive1->setCurrentIndex(s.Drive1->count() - 1);
    EXPECT_EQ(s.Drive1->currentIndex(), 0);
    // The folder list must follow to the first drive and not stay in the picture folder set at the
    // start. The drive's text is normalised first because the folder list keeps its path in that
    // form.
    EXPECT_EQ(s.Dir1->Path(), NormalFolder(s.Drive1->itemText(0).toStdString()));
    EXPECT_EQ(s.File1->Path(), s.Dir1->Path());
}

TEST(Setups, ArrowAddsSelectedFilesThatPassTheCheckAndKeepsTheRefusedSelected)
{
    ProgramFixture f;
    Form3& s = *f.form3;
    f.MakeAlbum(2);
    s.List1->SetListIndex(1);
    ASSERT_EQ(f.app.state.CurrentIndex, 1);

    const std::string folder = PictureFolder(f);
    // The second argument says whether the picture is written complete. b.jpg is cut short and is
    // the one that the check refuses.
    WriteJpg(folder + "/a.jpg", true);
    WriteJpg(folder + "/b.jpg", false);
    WriteGif(folder + "/c.gif", true);
    WriteGif(folder + "/d.gif", true);
    s.SetFolder(folder);
    for (const char* name : {"a.jpg", "b.jpg", "c.gif"})
        SelectFile(*s.File1, name);

    QTest::mouseClick(s.Command1, Qt::LeftButton);
    EXPECT_EQ(Names(s), (std::vector<std::string>{"entry0.bmp", "entry1.bmp", "a.jpg", "c.gif"}));
    const EntryFolderTable& folders = f.app.state.album.EntryFolders;
    // New entries take the slots after the two old ones, each with the folder and its trailing
    // separator, while slot 1 keeps the folder it had.
    EXPECT_EQ(folders(2), folder + "/");
    EXPECT_EQ(folders(3), folder + "/");
    EXPECT_EQ(folders(1), f.scratch.Path());
    // a.jpg and c.gif lose their selection once they are in the album. b.jpg keeps it, so the user
    // can see which file was refused.
    EXPECT_EQ(SelectedFiles(*s.File1), std::vector<std::string>{"b.jpg"});
    EXPECT_EQ(s.List1->ListIndex(), 1);
    EXPECT_EQ(f.app.state.CurrentIndex, 1);
}

TEST(Setups, AllAddsEveryPassingFileEachTimeAndLeavesTheSelection)
{
    ProgramFixture f;
    Form3& s = *f.form3;
    const std::string folder = PictureFolder(f);
    WriteJpg(folder + "/a.jpg", true);
    WriteJpg(folder + "/b.jpg", false);
    WriteGif(folder + "/c.gif", true);
    s.SetFolder(folder);
    // Selects just the file that will be refused, to show that "All" neither restricts itself to
    // the selection nor changes it.
    SelectFile(*s.File1, "b.jpg");

    // The second click adds the same two files again: duplicates are allowed, and the four entries
    // are a.jpg, c.gif, a.jpg, c.gif.
    QTest::mouseClick(s.Command4, Qt::LeftButton);
    QTest::mouseClick(s.Command4, Qt::LeftButton);
    EXPECT_EQ(Names(s), (std::vector<std::string>{"a.jpg", "c.gif", "a.jpg", "c.gif"}));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(f.app.state.album.FullPath(i), folder + "/" + Names(s)[static_cast<size_t>(i)]);
    EXPECT_EQ(SelectedFiles(*s.File1), std::vector<std::string>{"b.jpg"});
    EXPECT_EQ(s.List1->ListIndex(), -1);
}

TEST(Setups, RootFolderIsStoredWithItsOneSeparator)
{
    ProgramFixture f;
    f.form3->SetFolder("/");
    EXPECT_EQ(f.form3->Dir1->Path(), "/");
    EXPECT_EQ(f.form3->File1->Path(), "/");
    // For the root the path is already its own separator, so adding one must not give "//".
    EXPECT_EQ(WithTrailingSeparator(f.form3->File1->Path()), "/");
}

// Four entries with folders /f0/ to /f3/ and a stale folder in slot 4.
void MakeFourEntries(ProgramFixture& f)
{
    Album album;
    for (const char* digit : {"0", "1", "2", "3"})
        album.Append(std::string("e") + digit, std::string("/f") + digit + "/");
    // Slot 4 lies past the last entry, 3. The leftover folder there makes visible how far a later
    // delete shifts the folder table.
    album.EntryFolders(4) = "/stale/";
    f.form3->List1->ReplaceAlbum(album);
}

TEST(Setups, DeleteKeepsEveryFolderWithItsName)
{
    // Deleting row 1 moves the folders behind it down by one: /f2/ goes to slot 1, /f3/ to slot 2,
    // the stale one to slot 3, and slot 4 becomes empty. The selection keeps its number unless
    // that row is gone, so deleting row 3 of four leaves row 2 selected.
    const struct {
        int selected;
        Qt::KeyboardModifiers modifiers;
        std::vector<std::string> names;
        std::vector<std::string> folders;  // slots 0 to 4
        int selectedAfter;
    } cases[] = {
        {3, Qt::NoModifier, {"e0", "e1", "e2"}, {"/f0/", "/f1/", "/f2/", "/stale/", ""}, 2},
        {1, Qt::NoModifier, {"e0", "e2", "e3"}, {"/f0/", "/f2/", "/f3/", "/stale/", ""}, 1},
        {0, Qt::ShiftModifier | Qt::ControlModifier, {"e1", "e2", "e3"}, {"/f1/", "/f2/", "/f3/", "/stale/", ""}, 0},
    };
    for (const auto& c : cases) {
        ProgramFixture f;
        Form3& s = *f.form3;
        MakeFourEntries(f);
        s.List1->SetListIndex(c.selected);
        // The key goes to the list itself. The third case holds Shift and Ctrl, which must make no
        // difference to Delete.
        QTest::keyClick(s.List1, Qt::Key_Delete, c.modifiers);
        EXPECT_EQ(Names(s), c.names) << c.selected;
        for (int i = 0; i <= 4; ++i)
            EXPECT_EQ(f.app.state.album.EntryFolders(i), c.folders[static_cast<size_t>(i)]) << c.selected << " " << i;
        EXPECT_EQ(s.List1->ListIndex(), c.selectedAfter) << c.selected;
        EXPECT_EQ(f.app.state.CurrentIndex, c.selectedAfter) << c.selected;
    }
}

TEST(Setups, DeleteOfTheOnlyEntryKeepsTheIndexAndOtherKeysDoNothing)
{
    ProgramFixture f;
    Form3& s = *f.form3;
    f.MakeAlbum(1);
    s.List1->SetListIndex(0);
    // A value the one-entry list could not give, so that any write to CurrentIndex during the
    // delete would show.
    f.app.state.CurrentIndex = 7;
    QTest::keyClick(s.List1, Qt::Key_Delete);
    EXPECT_EQ(s.List1->ListCount(), 0);
    EXPECT_EQ(f.app.state.CurrentIndex, 7);

    MakeFourEntries(f);
    QTest::keyClick(s.List1, Qt::Key_Delete);  // nothing selected
    s.List1->SetListIndex(2);
    QTest::keyClick(s.List1, Qt::Key_Backspace);
    QTest::keyClick(s.List1, Qt::Key_D);
    EXPECT_EQ(Names(s), (std::vector<std::string>{"e0", "e1", "e2", "e3"}));
    // Each effective delete pulls slot 4 down by one, so a stale folder still in place proves that
    // none of the three keys removed anything.
    EXPECT_EQ(f.app.state.album.EntryFolders(4), "/stale/");
}

TEST(Setups, ClearEmptiesTheListButKeepsTheFolders)
{
    ProgramFixture f;
    Form3& s = *f.form3;
    MakeFourEntries(f);
    s.List1->SetListIndex(3);
    QTest::mouseClick(s.Command2, Qt::LeftButton);
    EXPECT_EQ(s.List1->ListCount(), 0);
    EXPECT_EQ(f.app.state.CurrentIndex, 0);
    // Only the names are gone; the folder table is left as it was, to be overwritten as new
    // entries arrive.
    EXPECT_EQ(f.app.state.album.EntryFolders(2), "/f2/");

    const std::string folder = PictureFolder(f);
    WriteJpg(folder + "/a.jpg", true);
    s.SetFolder(folder);
    s.Command4_Click();
    // The new entry takes slot 0 and replaces /f0/ there, while slot 1 still holds the folder from
    // before the clear.
    EXPECT_EQ(f.app.state.album.EntryFolders(0), folder + "/");
    EXPECT_EQ(f.app.state.album.EntryFolders(1), "/f1/");
}

TEST(Setups, ActivationDropsOneTrailingEmptyEntry)
{
    // One empty name is removed, and only from the end: "a", "", "" becomes "a", "", and an empty
    // name at the front stays. A list of a single empty name becomes empty, and an empty list must
    // pass without a removal.
    const struct {
        std::vector<std::string> before, after;
    } cases[] = {
        {{"a", "b", ""}, {"a", "b"}},
        {{"a", "b"}, {"a", "b"}},
        {{"a", "", ""}, {"a", ""}},
        {{"", "b"}, {"", "b"}},
        {{""}, {}},
        {{}, {}},
    };
    for (const auto& c : cases) {
        ProgramFixture f;
        // The names are written straight into the album, past the list, so the list has to be
        // reloaded before it can act on them.
        f.app.state.album.names = c.before;
        f.form3->List1->Reload();
        f.form3->Form_Activate();
        EXPECT_EQ(Names(*f.form3), c.after) << c.before.size();
    }
}

TEST(Setups, ComingBackFromTheBookRemovesTheEntryThatOkAdded)
{
    ProgramFixture f;
    Form3& s = *f.form3;
    f.StartBook();
    f.MakeAlbum(3);
    // Waits for the window to become active and not just visible, because the trailing entry is
    // removed on activation.
    auto comeBack = [&s] {
        s.show();
        ASSERT_TRUE(testing::WaitFor([&s] { return s.isActiveWindow(); }, 5000));
    };
    comeBack();
    s.Command3_Click();
    EXPECT_FALSE(s.isVisible());
    // Three pictures and the empty entry that "Ok" appended for the book.
    EXPECT_EQ(s.List1->ListCount(), 4);
    EXPECT_TRUE(testing::WaitFor([&] { return f.form1->isActiveWindow(); }, 5000));  // the book has the focus

    comeBack();
    EXPECT_EQ(Names(s), (std::vector<std::string>{"entry0.bmp", "entry1.bmp", "entry2.bmp"}));
    s.hide();
}

TEST(Setups, RollStepStaysWithinOneToAHundred)
{
    ProgramFixture f;
    Form3& s = *f.form3;
    // Values outside the scroll bar's range are held at its ends: 0 and 5 become -1, which is step
    // 1, and -101 becomes -100, which is step 100.
    const struct {
        int value, step;
    } cases[] = {{-100, 100}, {-1, 1}, {0, 1}, {-101, 100}, {5, 1}, {-37, 37}};
    for (const auto& c : cases) {
        s.VScroll1->setValue(c.value);
        EXPECT_EQ(f.app.state.RollStep, c.step) << c.value;
        EXPECT_EQ(s.Label2->text(), QString::number(c.step)) << c.value;
    }

    // The up arrow raises the step, the down arrow lowers it.
    s.VScroll1->setValue(-5);
    // Subtracting a single step takes the value from -5 to -6, so the step goes up to 6. The two
    // additions that follow bring the value to -4.
    s.VScroll1->triggerAction(QAbstractSlider::SliderSingleStepSub);
    EXPECT_EQ(f.app.state.RollStep, 6);
    s.VScroll1->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    s.VScroll1->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(f.app.state.RollStep, 4);
    s.VScroll1->setValue(-1);
    // The value is already at its maximum of -1, so another step down has no effect and the roll
    // step cannot reach 0.
    s.VScroll1->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(f.app.state.RollStep, 1);
}

TEST(Setups, CloseBoxHidesAndKeepsEverything)
{
    ProgramFixture f;
    Form3& s = *f.form3;
    f.StartBook();  // the book takes the keyboard back once the window is left
    f.MakeAlbum(4);
    const std::string folder = PictureFolder(f);
    WriteJpg(folder + "/a.jpg", true);
    WriteJpg(folder + "/b.jpg", true);
    s.SetFolder(folder);
    SelectFile(*s.File1, "b.jpg");
    s.List1->SetListIndex(2);
    s.VScroll1->setValue(-20);
    s.Aspect->setChecked(true);

    s.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&s));
    QPointer<Form3> alive(&s);
    ClickCloseBox(s);
    QApplication::processEvents();
    ASSERT_TRUE(alive);
    EXPECT_FALSE(s.isVisible());

    // Hidden, the list ends with the book's empty entry; back in the
    // window, it is the same list as before.
    EXPECT_EQ(Names(s), (std::vector<std::string>{"entry0.bmp", "entry1.bmp", "entry2.bmp", "entry3.bmp", ""}));
    EXPECT_TRUE(QTest::qWaitForWindowActive(f.form1.get())) << "the book did not get the keyboard back";
    s.show();
    EXPECT_TRUE(testing::WaitFor([&] { return s.List1->ListCount() == 4; }))
        << "coming back to the window left the book's empty entry in the list";
    EXPECT_EQ(Names(s), (std::vector<std::string>{"entry0.bmp", "entry1.bmp", "entry2.bmp", "entry3.bmp"}));
    EXPECT_EQ(s.List1->ListIndex(), 2);
    EXPECT_EQ(s.Dir1->Path(), folder);
    EXPECT_EQ(SelectedFiles(*s.File1), std::vector<std::string>{"b.jpg"});
    EXPECT_EQ(f.app.state.RollStep, 20);
    EXPECT_EQ(s.Label2->text(), "20");
    EXPECT_TRUE(s.Aspect->isChecked());
    s.hide();
}

TEST(Setups, CloseBoxEndsTheModalShow)
{
    ProgramFixture f;
    Form3& s = *f.form3;
    bool closed = false;
    // The modal call below blocks until the window closes, so the click is queued first and runs
    // inside the modal event loop.
    QTimer::singleShot(0, &s, [&] {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&s));
        ClickCloseBox(s);
        closed = true;
    });
    // Should the close box not end the modal show, this does, and says so.
    bool failsafe = false;
    QTimer::singleShot(5000, &s, [&] {
        failsafe = true;
        s.hide();
    });
    QPointer<Form3> alive(&s);
    s.exec();
    EXPECT_TRUE(closed);
    EXPECT_FALSE(failsafe) << "the close box did not end the modal show";
    ASSERT_TRUE(alive);  // hidden, not destroyed
    EXPECT_FALSE(s.isVisible());
}

// What the setups window keeps once it is hidden, and how it was left.
struct LeftState {
    // The first three defaults are the opposite of what a good close leaves behind, so a field
    // that was not filled in cannot pass by accident.
    bool modalEnded = false;
    bool alive = false;
    bool visible = true;
    std::vector<std::string> names;
    int selected = -1;
    int16_t current = -1;
    std::string folder;
    std::vector<std::string> files;
    int16_t rollStep = 0;
    QString rollShown;
    bool aspect = false;
    std::vector<bool> types;

    // Compares member by member, so a field added to the struct joins the comparison without
    // further work.
    bool operator==(const LeftState&) const = default;
};

// Lets a failed comparison print readable values in place of raw bytes. Names and files are given
// as counts to keep the message short.
std::ostream& operator<<(std::ostream& out, const LeftState& s)
{
    out << "{modal ended " << s.modalEnded << ", alive " << s.alive << ", visible " << s.visible << ", "
        << s.names.size() << " names, selected " << s.selected << ", CurrentIndex " << s.current << ", folder "
        << s.folder << ", " << s.files.size() << " files selected, roll step " << s.rollStep << " shown as "
        << s.rollShown.toStdString() << ", aspect " << s.aspect << "}";
    return out;
}

// Shows the setups window modally, as the book does, with the focus on one
// of its controls, and leaves it by the close box or by Esc.
LeftState LeaveSetups(QWidget* (*control)(Form3&), bool byEsc)
{
    ProgramFixture f;
    Form3& s = *f.form3;
    f.MakeAlbum(4);
    const std::string folder = PictureFolder(f);
    WriteJpg(folder + "/a.jpg", true);
    WriteJpg(folder + "/b.jpg", true);
    // Unchecks GIF so that the type boxes, too, are left in a state other than their starting one.
    s.Check1[2]->setChecked(false);
    s.SetFolder(folder);
    SelectFile(*s.File1, "b.jpg");
    s.List1->SetListIndex(2);
    s.VScroll1->setValue(-20);
    s.Aspect->setChecked(true);

    // The control is passed as a function because the window is created only in this call, so the
    // caller has no widget to point to.
    QWidget* target = control(s);
    QTimer::singleShot(0, &s, [&] {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&s));
        s.activateWindow();
        target->setFocus();
        // Esc goes to whichever control has the focus, so it must not be sent before the intended
        // one has it.
        ASSERT_TRUE(testing::WaitFor([&] { return target->hasFocus(); }));
        // The key is sent to the native window and not to the control, so it takes the same route
        // as a real key press through the focused widget.
        if (byEsc)
            QTest::keyClick(s.windowHandle(), Qt::Key_Escape);
        else
            ClickCloseBox(s);
    });
    QTimer failsafe;
    failsafe.setSingleShot(true);
    failsafe.callOnTimeout(&s, [&s] { s.hide(); });
    failsafe.start(5000);
    QPointer<Form3> alive(&s);
    s.exec();

    LeftState left;
    // A single-shot timer that has not fired is still active. If it is no longer active, the
    // failsafe hid the window and the key or click did not.
    left.modalEnded = failsafe.isActive();
    left.alive = !alive.isNull();
    left.visible = s.isVisible();
    left.names = Names(s);
    left.selected = s.List1->ListIndex();
    left.current = f.app.state.CurrentIndex;
    // The scratch path can differ from one fixture to the next, so the expected folder is replaced
    // by fixed words. Any other path is kept and shows up in the failure message.
    left.folder = s.Dir1->Path() == folder ? "the chosen folder" : s.Dir1->Path();
    left.files = SelectedFiles(*s.File1);
    left.rollStep = f.app.state.RollStep;
    left.rollShown = s.Label2->text();
    left.aspect = s.Aspect->isChecked();
    for (QCheckBox* box : s.Check1)
        left.types.push_back(box->isChecked());
    return left;
}

TEST(Setups, EscInAnyControlIsTheCloseBox)
{
    const struct {
        const char* name;
        QWidget* (*control)(Form3&);
    } controls[] = {
        {"album list", [](Form3& s) -> QWidget* { return s.List1; }},
        {"file list", [](Form3& s) -> QWidget* { return s.File1; }},
        {"folder list", [](Form3& s) -> QWidget* { return s.Dir1; }},
        {"drive list", [](Form3& s) -> QWidget* { return s.Drive1; }},
        {"roll step", [](Form3& s) -> QWidget* { return s.VScroll1; }},
        {"Aspect Rate", [](Form3& s) -> QWidget* { return s.Aspect; }},
        {"a type box", [](Form3& s) -> QWidget* { return s.Check1[0]; }},
        {"Ok", [](Form3& s) -> QWidget* { return s.Command3; }},
        {"All", [](Form3& s) -> QWidget* { return s.Command4; }},
    };
    LeftState expected;
    expected.modalEnded = true;
    expected.alive = true;
    expected.visible = false;
    // The book's empty entry is back at the end, as after "Ok".
    expected.names = {"entry0.bmp", "entry1.bmp", "entry2.bmp", "entry3.bmp", ""};
    expected.selected = 2;
    expected.current = 2;
    expected.files = {"b.jpg"};
    expected.rollStep = 20;
    expected.rollShown = "20";
    expected.aspect = true;
    expected.types = {true, true, false};
    expected.folder = "the chosen folder";
    for (const auto& c : controls) {
        SCOPED_TRACE(c.name);
        const LeftState closeBox = LeaveSetups(c.control, false);
        EXPECT_EQ(closeBox, expected);
        EXPECT_EQ(LeaveSetups(c.control, true), closeBox) << "Esc did not leave the window as the close box does";
    }
}

TEST(Setups, FullAlbumTakesNoMoreEntries)
{
    // Adding stops at 32766 entries, so that the book's trailing empty
    // entry always fits in the list's 32767.
    ProgramFixture f;
    Form3& s = *f.form3;
    // Fills the names directly, which is quicker than adding files one by one and leaves the
    // folder slots unset. Rows 0 to 32763 are taken, and two more may be added.
    f.app.state.album.names.assign(32764, "n.bmp");
    s.List1->Reload();

    const std::string folder = PictureFolder(f);
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg", "d.jpg"}) {
        WriteJpg(folder + "/" + name, true);
    }
    s.SetFolder(folder);
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg", "d.jpg"})
        SelectFile(*s.File1, name);

    // Four files are selected and two places are free: a.jpg and b.jpg go to rows 32764 and 32765,
    // and the other two stay selected as refused.
    s.Command1_Click();
    EXPECT_EQ(s.List1->ListCount(), 32766);
    EXPECT_EQ(s.List1->List(32765), "b.jpg");
    EXPECT_EQ(SelectedFiles(*s.File1), (std::vector<std::string>{"c.jpg", "d.jpg"}));
    // The slot after the last entry must stay empty, since a folder left there would later belong
    // to the trailing entry.
    EXPECT_EQ(f.app.state.album.EntryFolders(32766), "");

    s.Command4_Click();
    EXPECT_EQ(s.List1->ListCount(), 32766);

    // "Ok" adds the trailing entry: the last spread shows the last entry
    // on its left page and the trailing entry on its right.
    f.app.state.CurrentIndex = 32765;
    // Row 32765 is a left page, so "Ok" moves the current index on to the right page of that
    // spread, 32766.
    s.Command3_Click();
    EXPECT_EQ(s.List1->ListCount(), 32767);
    EXPECT_EQ(s.List1->List(32766), "");
    EXPECT_EQ(f.app.state.CurrentIndex, 32766);
    // The total leaves out the trailing empty entry, so it is one less than the list's count of
    // 32767.
    EXPECT_EQ(f.Counter(), "32766/32766");
}

// Shows the window, runs `open` (a menu command that opens a modal window),
// and answers what opened over the setups window, closing it again.
struct Opened {
    // Stays empty when no window was opened, which the callers check before they look at the rest.
    QString className;
    QRect frame;
};

Opened OpenFromMenu(Form3& s, const std::function<void()>& open)
{
    // A fixed place, so that the position of a window opened relative to this one can be given in
    // numbers.
    s.move(120, 90);
    s.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&s));
    Opened opened;
    QTimer watcher;
    watcher.setInterval(20);
    // The command does not return until its window closes, so that window is caught from a timer
    // that runs in its event loop. The setups window itself is passed over, and class and frame
    // are noted before closing because the window may be gone afterwards.
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && modal != &s && modal->isVisible()) {
            opened = {modal->metaObject()->className(), modal->frameGeometry()};
            modal->close();
        }
    });
    watcher.start();
    // Polling ends after three seconds, whether or not a window has turned up.
    QTimer::singleShot(3000, &s, [&] { watcher.stop(); });
    open();
    watcher.stop();
    s.hide();
    return opened;
}

TEST(Setups, ScanOpensTheScannerBelowAndRightOfTheWindow)
{
    ProgramFixture f;
    Form3& s = *f.form3;
    s.SetFolder(PictureFolder(f));
    const QPoint corner = s.frameGeometry().topLeft();
    const Opened opened = OpenFromMenu(s, [&s] { s.Scan_view->trigger(); });
    ASSERT_FALSE(opened.className.isEmpty()) << "Scan opened no window";
    EXPECT_EQ(opened.className, "marlowen::Form5");
    // 1000 twips right of and below (120, 90): 1800 + 1000 twips is 186.7
    // pixels, 1350 + 1000 twips 156.7 pixels.
    EXPECT_EQ(opened.frame.topLeft(), QPoint(187, 157)) << corner.x() << "," << corner.y();
}

// The window has no minimise box: a window manager that minimises it all
// the same gets it back at once, with the book that went with it.
TEST(Setups, MinimisedByTheWindowManagerItComesBackWithTheBook)
{
    ProgramFixture f;
    f.StartBook();
    Form3& s = *f.form3;
    s.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&s));

    f.form1->setWindowState(Qt::WindowMinimized);
    s.setWindowState(Qt::WindowMinimized);

    ASSERT_TRUE(testing::WaitFor([&] { return !s.isMinimized() && !f.form1->isMinimized(); }, 5000))
        << "setups minimised: " << s.isMinimized() << ", book minimised: " << f.form1->isMinimized();
    EXPECT_TRUE(s.isVisible());
    s.hide();
}

TEST(Setups, AboutShowsTheAboutBoxModally)
{
    ProgramFixture f;
    // Puts the real about box behind the program's hook, so the menu command opens an actual
    // window here.
    f.app.ShowAbout = [](QWidget* owner) { frmAbout::ShowModal(owner); };
    const Opened opened = OpenFromMenu(*f.form3, [&f] { f.form3->About->trigger(); });
    ASSERT_FALSE(opened.className.isEmpty()) << "About opened no window";
    EXPECT_EQ(opened.className, "marlowen::frmAbout");
}

TEST(Setups, ExitEndsTheProgramFromInsideTheModalWindow)
{
    ProgramFixture f;
    bool modalReturned = false;
    // The modal call starts inside the program's main event loop, so two loops are nested when
    // Exit is triggered at 100 milliseconds. Both have to end.
    QTimer::singleShot(0, f.form3, [&] {
        f.form3->exec();
        modalReturned = true;
    });
    QTimer::singleShot(100, f.form3, [&] { f.form3->Exit->trigger(); });
    QTimer failsafe;
    failsafe.setSingleShot(true);
    // Exit code 3 marks the failsafe. The expected 0 can therefore come only from the Exit command
    // ending the main loop.
    QObject::connect(&failsafe, &QTimer::timeout, [] { QCoreApplication::exit(3); });
    failsafe.start(5000);
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_TRUE(modalReturned);
}

}  // namespace
}  // namespace marlowen
