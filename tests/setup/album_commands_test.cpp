// The album commands of the setups menu, with the file dialogs scripted.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QLabel>
#include <QMessageBox>
#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

#include "album/album_file.h"
#include "platform/canvas.h"
#include "platform/dialogs.h"
#include "platform/program_folder.h"
#include "platform/settings.h"
#include "setup_test_support.h"
#include "../support/wait.h"

namespace marlowen {
namespace {

namespace fs = std::filesystem;
using testing::EntryColor;
using testing::Names;
using testing::ProgramFixture;
using testing::WriteBytes;

std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Answers each dialog with the next scripted path ("" is cancel) and keeps
// what the dialogs were asked to show.
class ScriptedDialogs {
public:
    explicit ScriptedDialogs(std::vector<std::string> answers) : answers_(std::move(answers))
    {
        Commondialog::SetRunner([this](const FileDialogRequest& r) {
            requests.push_back(r);
            if (next_ >= answers_.size())
                return QString();
            return QString::fromStdString(answers_[next_++]);
        });
    }
    ~ScriptedDialogs() { Commondialog::SetRunner({}); }

    std::vector<FileDialogRequest> requests;

private:
    std::vector<std::string> answers_;
    size_t next_ = 0;
};

TEST(Commondialog, FiltersBecomeQtNameFilters)
{
    const struct {
        const char* filter;
        const char* nameFilter;
    } cases[] = {
        {"Album files|*.alb", "Album files (*.alb)"},
        {"Album of images|*.alb|", "Album of images (*.alb)"},
        {"Pictures|*.bmp;*.jpg|All files|*.*", "Pictures (*.bmp *.jpg);;All files (*.*)"},
        {"Albums", "Albums (*)"},
        {"|*.alb", "*.alb"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Commondialog::NameFilter(c.filter), c.nameFilter) << c.filter;
}

TEST(AlbumCommands, OpenReadsTheAlbumRemembersItAndStartsTheNextDialogBeside)
{
    ProgramFixture f;
    Form3& s = *f.form3;
    const std::string album = f.SaveAlbum(3);
    s.List1->Clear();
    f.app.state.album.EntryFolders.ClearAll();
    f.app.state.CurrentIndex = 5;

    ScriptedDialogs dialogs({album, album});
    s.Open_Album->trigger();
    ASSERT_EQ(dialogs.requests.size(), 1u);
    const FileDialogRequest& r = dialogs.requests[0];
    EXPECT_FALSE(r.save);
    EXPECT_EQ(r.owner, &s);
    EXPECT_EQ(r.title, "Brisvane");
    EXPECT_EQ(r.nameFilter, "Album of images (*.alb)");
    EXPECT_EQ(r.initialFolder, "");  // the dialog's own default the first time
    EXPECT_TRUE(r.fileMustExist);

    EXPECT_EQ(Names(s), (std::vector<std::string>{"entry0.bmp", "entry1.bmp", "entry2.bmp"}));
    EXPECT_EQ(f.app.state.album.EntryFolders(2), f.scratch.Path());
    EXPECT_EQ(f.app.state.CurrentIndex, 0);
    EXPECT_EQ(s.List1->ListIndex(), 0);
    EXPECT_EQ(ReadLastAlbum(), album);
    EXPECT_FALSE(f.form1->Label3->text().contains('/'));  // opening does not show the album

    s.Open_Album_Click();
    ASSERT_EQ(dialogs.requests.size(), 2u);
    EXPECT_EQ(dialogs.requests[1].initialFolder.toStdString(), fs::path(album).parent_path().string());
}

TEST(AlbumCommands, CancelledOpenChangesNothing)
{
    ProgramFixture f;
    Form3& s = *f.form3;
    f.MakeAlbum(2);
    s.List1->SetListIndex(1);
    WriteLastAlbum("/kept.alb");
    ScriptedDialogs dialogs({""});
    s.Open_Album_Click();
    EXPECT_EQ(s.List1->ListCount(), 2);
    EXPECT_EQ(f.app.state.CurrentIndex, 1);
    EXPECT_EQ(ReadLastAlbum(), "/kept.alb");
    EXPECT_EQ(s.OpenAlbumFolder(), "");
}

// Bytes that are no album: a fixed pseudo-random run, the same on every run.
std::string RandomBytes(size_t n)
{
    std::string bytes(n, '\0');
    uint32_t x = 2463534242u;
    for (auto& b : bytes) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b = static_cast<char>(x & 0xFF);
    }
    return bytes;
}

// Files that cannot be opened as albums, and what the user is told.
struct BadAlbum {
    const char* what;
    std::optional<std::string> bytes;  // none: no file at all
    const char* reason;
};

const std::vector<BadAlbum>& BadAlbums()
{
    static const std::vector<BadAlbum> cases = {
        {"missing", std::nullopt, "Cannot read the album: no such file."},
        {"empty", std::string(), "Cannot read the album: it is damaged or not an album."},
        {"cut short", std::string("\x01\x00\x00\x00\x05\x00/ab", 8),
         "Cannot read the album: it is damaged or not an album."},
        {"random bytes", RandomBytes(70000), "Cannot read the album: it is damaged or not an album."},
        {"count beyond a list",
         [] {
             Album album;
             album.names.assign(kMaxEntries + 1, "x.jpg");
             return EncodeAlbum(album);
         }(),
         "Cannot read the album: it is damaged or not an album."},
    };
    return cases;
}

QMessageBox* OpenFailureBox(QWidget& owner)
{
    return owner.findChild<QMessageBox*>("openFailure");
}

// The user's album in memory is worth more than a file that cannot be read:
// it stays whole, in place, and the user is told why nothing was opened.
TEST(AlbumCommands, AFailedOpenKeepsTheAlbumAndSaysWhy)
{
    for (const auto& c : BadAlbums()) {
        SCOPED_TRACE(c.what);
        ProgramFixture f;
        Form3& s = *f.form3;
        f.MakeAlbum(4);
        f.app.state.album.EntryFolders(40) = "/stale/";
        s.List1->SetListIndex(3);
        const Album before = f.app.state.album;
        WriteLastAlbum("/kept.alb");
        const std::string path = f.scratch.Path("bad.alb");
        if (c.bytes)
            WriteBytes(path, *c.bytes);
        ScriptedDialogs dialogs({path});

        s.Open_Album_Click();

        EXPECT_EQ(Names(s), (std::vector<std::string>{"entry0.bmp", "entry1.bmp", "entry2.bmp", "entry3.bmp"}));
        EXPECT_EQ(f.app.state.album, before);
        EXPECT_EQ(f.app.state.album.EntryFolders(40), "/stale/");
        EXPECT_EQ(f.app.state.CurrentIndex, 3);
        EXPECT_EQ(s.List1->ListIndex(), 3);
        EXPECT_EQ(ReadLastAlbum(), "/kept.alb");
        // The next open dialog starts where this one ended, as after any choice.
        EXPECT_EQ(s.OpenAlbumFolder(), fs::path(path).parent_path().string());

        QMessageBox* box = OpenFailureBox(s);
        ASSERT_NE(box, nullptr) << "no message after a failed open";
        EXPECT_TRUE(QTest::qWaitForWindowExposed(box, 5000));
        EXPECT_EQ(box->windowTitle(), "Brisvane");
        EXPECT_EQ(box->icon(), QMessageBox::Warning);
        EXPECT_EQ(box->text().toStdString(), "The album was not opened from " + path + ".\n\n" + c.reason);
        box->button(QMessageBox::Ok)->click();
        EXPECT_TRUE(testing::WaitFor([&] { return OpenFailureBox(s) == nullptr; }, 5000));

        // "Ok" then shows the album the user still has, where they were.
        s.Command3_Click();
        EXPECT_EQ(f.Counter(), "4/4");
        EXPECT_EQ(f.LeftPageCentre(), EntryColor(3));
    }
}

// At start-up a remembered or given album that cannot be read leaves the
// book as a missing one does: empty pages, no counter, no setups window.
TEST(AlbumCommands, ADamagedStartAlbumLeavesTheBookAsWithoutOne)
{
    QImage withoutAlbum;
    {
        ProgramFixture f;
        WriteLastAlbum(f.scratch.Path("deleted.alb"));
        f.StartBook();
        withoutAlbum = f.form1->PagDIR->Drawing();
    }
    for (const bool onCommandLine : {false, true}) {
        for (const auto& c : BadAlbums()) {
            if (!c.bytes)
                continue;  // the missing album is the reference above
            SCOPED_TRACE(std::string(c.what) + (onCommandLine ? ", on the command line" : ", remembered"));
            ProgramFixture f;
            const std::string path = f.scratch.Path("bad.alb");
            WriteBytes(path, *c.bytes);
            if (onCommandLine)
                f.app.arguments = {path};
            else
                WriteLastAlbum(path);
            f.StartBook();
            EXPECT_FALSE(f.setupsShownModally);
            EXPECT_EQ(f.form3->List1->ListCount(), 0);
            EXPECT_EQ(f.Counter(), "");
            EXPECT_EQ(f.form1->PagDIR->Drawing(), withoutAlbum);
            // Told once, as a failed open is.
            const QList<QMessageBox*> boxes = f.form1->findChildren<QMessageBox*>();
            ASSERT_EQ(boxes.size(), 1);
            EXPECT_EQ(boxes.front()->objectName(), "openFailure");
            EXPECT_EQ(boxes.front()->text(),
                      QString::fromStdString("The album was not opened from " + path + ".\n\n" + c.reason));
            EXPECT_EQ(ReadLastAlbum(), onCommandLine ? "" : path);
        }
    }
}

// An album without pictures, opened at start or shown with "Ok", gives the
// pages of a book without an album (as an empty folder does): blank but for
// their strips, with no counter.
TEST(AlbumCommands, AnAlbumWithoutPicturesShowsBlankPagesAndNoCounter)
{
    QImage blankLeft, blankRight;
    {
        ProgramFixture f;
        WriteLastAlbum(f.scratch.Path("deleted.alb"));
        f.StartBook();
        blankLeft = f.form1->PagESQ->Drawing();
        blankRight = f.form1->PagDIR->Drawing();
    }
    enum class Way { FileAtStart, OkAfterClear };
    for (const Way way : {Way::FileAtStart, Way::OkAfterClear}) {
        SCOPED_TRACE(way == Way::FileAtStart ? "an empty album file at start" : "\"Ok\" after \"Clear\"");
        ProgramFixture f;
        if (way == Way::FileAtStart) {
            // The count field -1, every folder slot empty, no names.
            std::string bytes = "\xFF\xFF";
            bytes.append(2 * kFolderSlotCount, '\0');
            const std::string path = f.scratch.Path("empty.alb");
            WriteBytes(path, bytes);
            f.app.arguments = {path};
            f.StartBook();
            EXPECT_FALSE(f.setupsShownModally);
        } else {
            f.MakeAlbum(3);
            f.StartBook();
            f.form3->Command3_Click();
            ASSERT_EQ(f.LeftPageCentre(), EntryColor(0));
            f.form3->Form_Activate();
            f.form3->Command2_Click();  // "Clear"
            f.form3->Command3_Click();
        }
        EXPECT_EQ(f.form3->List1->Model().EntryCount(), 0);
        EXPECT_EQ(f.Counter(), "");
        EXPECT_EQ(f.form1->PagESQ->Drawing(), blankLeft);
        EXPECT_EQ(f.form1->PagDIR->Drawing(), blankRight);
        // Nothing to turn to either way.
        f.form2->Command1_Click();
        f.form2->Command2_Click();
        EXPECT_EQ(f.Counter(), "");
        EXPECT_EQ(f.form1->PagDIR->Drawing(), blankRight);
    }
}

TEST(AlbumCommands, SaveWritesTheAlbumInTheAlbumsFolderAndRemembersIt)
{
    ProgramFixture f;
    Form3& s = *f.form3;
    f.MakeAlbum(3);
    f.app.state.album.EntryFolders(40) = "/stale/";  // saved like every slot
    const std::string path = f.scratch.Path("saved.alb");
    ScriptedDialogs dialogs({path});
    s.Save_Album->trigger();

    ASSERT_EQ(dialogs.requests.size(), 1u);
    const FileDialogRequest& r = dialogs.requests[0];
    EXPECT_TRUE(r.save);
    EXPECT_EQ(r.owner, &s);
    EXPECT_EQ(r.title, "Brisvane");
    EXPECT_EQ(r.nameFilter, "Album files (*.alb)");
    EXPECT_EQ(r.defaultSuffix, "alb");
    EXPECT_TRUE(r.confirmOverwrite);
    // The build tree is a portable program folder, with its own Albums.
    EXPECT_EQ(r.initialFolder.toStdString(), ProgramFolder() + "/Albums");

    // The file, byte by byte: the count less one, the folder records of
    // slots -1 to 32768, then the names; each record a 16-bit length (low
    // byte first) and the text.
    auto record = [](const std::string& text) {
        return std::string{static_cast<char>(text.size() & 0xFF), static_cast<char>(text.size() >> 8)} + text;
    };
    std::string expected("\x02\x00", 2);
    expected += record("");  // slot -1
    for (int slot = 0; slot <= 32768; ++slot)
        expected += record(slot < 3 ? f.scratch.Path() : slot == 40 ? "/stale/" : "");
    expected += record("entry0.bmp") + record("entry1.bmp") + record("entry2.bmp");
    EXPECT_EQ(ReadBytes(path), expected);
    EXPECT_EQ(ReadLastAlbum(), path);

    // Reading it back gives the same album.
    const Album saved = f.app.state.album;
    s.Command2_Click();
    f.app.state.album.EntryFolders.ClearAll();
    EXPECT_TRUE(s.Cmd_Open(path));
    EXPECT_EQ(f.app.state.album, saved);
}

TEST(AlbumCommands, ShorterAlbumSavedOverALongerOneReadsBackShort)
{
    ProgramFixture f;
    Form3& s = *f.form3;
    f.MakeAlbum(6);
    const std::string path = f.scratch.Path("album.alb");
    ScriptedDialogs dialogs({path, path});
    s.Save_Album_Click();
    const auto longSize = fs::file_size(path);
    QTest::keyClick(s.List1, Qt::Key_Delete);  // nothing selected: nothing happens
    s.List1->SetListIndex(5);
    QTest::keyClick(s.List1, Qt::Key_Delete);
    s.Save_Album_Click();
    EXPECT_LT(fs::file_size(path), longSize);
    s.Command2_Click();
    ASSERT_TRUE(s.Cmd_Open(path));
    EXPECT_EQ(s.List1->ListCount(), 5);
}

TEST(AlbumCommands, SaveThatCannotHappenWritesNothingAndKeepsTheSetting)
{
    const struct {
        const char* what;
        int entries;
        std::string answer;  // relative to the scratch folder; "" is cancel
    } cases[] = {
        {"cancel", 3, ""},
        {"empty list", 0, "empty.alb"},
        {"folder missing", 3, "no/such/folder/x.alb"},
    };
    for (const auto& c : cases) {
        ProgramFixture f;
        f.MakeAlbum(c.entries);
        WriteLastAlbum("/kept.alb");
        const std::string answer = c.answer.empty() ? "" : f.scratch.Path(c.answer);
        ScriptedDialogs dialogs({answer});
        f.form3->Save_Album_Click();
        // An empty album asks for no file: there is nothing to save.
        EXPECT_EQ(dialogs.requests.size(), c.entries == 0 ? 0u : 1u) << c.what;
        if (!answer.empty()) {
            EXPECT_FALSE(fs::exists(answer)) << c.what;
        }
        EXPECT_EQ(ReadLastAlbum(), "/kept.alb") << c.what;
        // No temporary file is left beside the album either.
        size_t files = 0;
        for (const auto& e : fs::directory_iterator(f.scratch.Path()))
            files += e.path().extension() != ".bmp" && e.path().filename() != "settings";
        EXPECT_EQ(files, 0u) << c.what;
    }
}

TEST(AlbumCommands, FailedSaveKeepsTheOldAlbum)
{
    ProgramFixture f;
    Form3& s = *f.form3;
    f.MakeAlbum(2);
    const std::string path = f.scratch.Path("album.alb");
    ScriptedDialogs dialogs({path, path});
    s.Save_Album_Click();
    const std::string before = ReadBytes(path);
    // A name too long for its record cannot be written; the old file stays.
    f.app.state.album.names[1] = std::string(70000, 'n');
    s.List1->Reload();
    WriteLastAlbum("/kept.alb");
    s.Save_Album_Click();
    EXPECT_EQ(ReadBytes(path), before);
    EXPECT_EQ(ReadLastAlbum(), "/kept.alb");
}

}  // namespace
}  // namespace marlowen
