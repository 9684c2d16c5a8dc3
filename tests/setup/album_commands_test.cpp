// The album commands of the setups menu, with the file dialogs scripted.

#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <fstream>
#include <iterator>
#include <optional>

#include "album/album_file.h"
#include "platform/dialogs.h"
#include "platform/program_folder.h"
#include "platform/settings.h"
#include "setup_test_support.h"

namespace marlowen {
namespace {

namespace fs = std::filesystem;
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

TEST(AlbumCommands, FailedOpenLeavesAnEmptyListAndTheSettingAlone)
{
    const struct {
        const char* what;
        std::string bytes;  // empty: no file at all
    } cases[] = {
        {"missing", ""},
        {"cut short", std::string("\x01\x00\x00\x00\x05\x00/ab", 8)},
        {"count beyond a list", [] {
             Album album;
             album.names.assign(kMaxEntries + 1, "x.jpg");
             return EncodeAlbum(album);
         }()},
    };
    for (const auto& c : cases) {
        ProgramFixture f;
        Form3& s = *f.form3;
        f.MakeAlbum(2);
        const Album before = f.app.state.album;
        WriteLastAlbum("/kept.alb");
        const std::string path = f.scratch.Path("bad.alb");
        if (!c.bytes.empty())
            WriteBytes(path, c.bytes);
        ScriptedDialogs dialogs({path});
        s.Open_Album_Click();
        EXPECT_EQ(s.List1->ListCount(), 0) << c.what;
        EXPECT_EQ(f.app.state.album.EntryFolders, before.EntryFolders) << c.what;
        EXPECT_EQ(ReadLastAlbum(), "/kept.alb") << c.what;
        EXPECT_EQ(s.OpenAlbumFolder(), fs::path(path).parent_path().string()) << c.what;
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
        EXPECT_EQ(dialogs.requests.size(), 1u) << c.what;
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
