// A folder named at start opens as a book of its pictures, found as the
// folder scanner finds them, on a thread of their own.

#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "../pages/file_change.h"
#include "../support/program_fixture.h"
#include "../support/wait.h"
#include "album/album_file.h"
#include "book/folder_book.h"
#include "platform/dialogs.h"
#include "platform/program_folder.h"
#include "platform/settings.h"
#include "setup/album_list_box.h"

namespace marlowen {
namespace {

namespace fs = std::filesystem;
using testing::ProgramFixture;
using testing::WaitFor;

constexpr const char* kRemembered = "/remembered/elsewhere.alb";

void WriteBytes(const fs::path& path, const std::string& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

void WritePicture(const fs::path& path, QRgb colour, const char* format)
{
    fs::create_directories(path.parent_path());
    QImage img(40, 30, QImage::Format_RGB32);
    img.fill(colour);
    ASSERT_TRUE(img.save(QString::fromStdString(path.string()), format)) << path;
}

// Every file under `root`, with its size: what a start must leave as it was.
std::vector<std::string> Listing(const fs::path& root)
{
    std::vector<std::string> out;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, fs::directory_options::skip_permission_denied, ec);
         it != fs::recursive_directory_iterator(); it.increment(ec)) {
        std::error_code sizeError;
        const auto size = it->is_regular_file(sizeError) ? it->file_size(sizeError) : 0;
        out.push_back(it->path().string() + " " + std::to_string(size));
    }
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<std::string> Names(const ProgramFixture& f)
{
    std::vector<std::string> names;
    for (int i = 0; i < f.form3->List1->ListCount(); ++i)
        names.push_back(f.form3->List1->List(i));
    return names;
}

FolderBook* WalkOf(const ProgramFixture& f)
{
    return f.form1->findChild<FolderBook*>();
}

// Starts the book with `argument` on the command line and waits until the
// folder's pictures have been found.
void StartWithFolder(ProgramFixture& f, const std::string& argument)
{
    WriteLastAlbum(kRemembered);
    f.app.arguments = {argument};
    f.StartBook();
    FolderBook* walk = WalkOf(f);
    ASSERT_NE(walk, nullptr) << "no folder walk started for " << argument;
    ASSERT_TRUE(WaitFor([walk] { return !walk->Walking(); }, 30000)) << "the walk of " << argument << " never ended";
    QCoreApplication::processEvents();
}

// A page that shows only its binding strip is white in its middle.
constexpr QRgb kBlankPage = 0xFFFFFFFFu;

TEST(FolderBook, OpensTheFoldersPicturesInTheScannersOrder)
{
    for (const bool relative : {false, true}) {
        ProgramFixture f;
        const fs::path root = f.scratch.Path("Trip");
        WritePicture(root / "zebra.bmp", testing::EntryColor(0), "BMP");
        WritePicture(root / "Holiday" / "apple.bmp", testing::EntryColor(1), "BMP");
        WritePicture(root / "cover.jpg", qRgb(200, 30, 30), "JPG");
        WritePicture(root / "Holiday" / "beach.JPG", qRgb(30, 30, 200), "JPG");
        WriteBytes(root / "anim.gif", std::string("GIF89a") + std::string(20, 'x') + std::string("\x00\x3B", 2));
        WriteBytes(root / "empty.bmp", "");             // not larger than the minimum of 0
        WriteBytes(root / "cut.jpg", "\xFF\xD8 cut");  // no end-of-image marker
        WriteBytes(root / "notes.txt", "not a picture");
        // The other formats come after the scanner's types, by name without
        // regard to case, a folder's own before its subfolders'.
        WritePicture(root / "sunset.jpeg", qRgb(200, 200, 30), "JPG");
        WritePicture(root / "Aerial.JFIF", qRgb(30, 200, 200), "JPG");
        WritePicture(root / "Holiday" / "a-scan.jpe", qRgb(200, 30, 200), "JPG");
        fs::create_directory_symlink(root, root / "loop");  // not followed
        const std::vector<std::string> before = Listing(root);
        const std::vector<std::string> albumsBefore = Listing(AlbumsFolder());

        std::string argument = root.string();
        if (relative) {
            fs::current_path(f.scratch.Path());
            argument = "Trip/";
        }
        StartWithFolder(f, argument);
        fs::current_path("/");

        const std::string at = root.string() + "/";
        const std::string holiday = root.string() + "/Holiday/";
        // The trailing empty entry is the one every shown album gets.
        EXPECT_EQ(Names(f), (std::vector<std::string>{"zebra.bmp", "apple.bmp", "cover.jpg", "beach.JPG",
                                                      "anim.gif", "Aerial.JFIF", "sunset.jpeg", "a-scan.jpe",
                                                      ""}))
            << argument;
        const std::vector<std::string> folders = {at, holiday, at, holiday, at, at, at, holiday};
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(f.app.state.album.EntryFolders(i), folders[static_cast<size_t>(i)]) << argument << " " << i;

        // The first spread, as after opening an album.
        EXPECT_EQ(f.app.state.CurrentIndex, 1);
        EXPECT_EQ(f.Counter(), "1/8");
        EXPECT_EQ(f.LeftPageCentre(), testing::EntryColor(0));
        EXPECT_EQ(f.RightPageCentre(), testing::EntryColor(1));
        EXPECT_FALSE(f.setupsShownModally);
        EXPECT_EQ(f.form1->cursor().shape(), Qt::ArrowCursor) << "the busy cursor stayed";

        // Nothing was saved and the remembered album is the old one.
        EXPECT_EQ(ReadLastAlbum(), kRemembered);
        EXPECT_EQ(Listing(root), before);
        EXPECT_EQ(Listing(AlbumsFolder()), albumsBefore);
    }
}

// Whether two colours differ by at most `tolerance` in each channel (a
// JPEG or WebP of a flat colour comes back close to it, not exactly).
bool Near(QRgb a, QRgb b, int tolerance = 10)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

TEST(FolderBook, APictureOpensTheBookOfItsFolderAtTheSpreadThatShowsIt)
{
    // What a phone's camera folder and a downloads folder hold, in the
    // order of the book: BMP, JPG, GIF as the scanner takes them, then
    // the other formats by name, without regard to case.
    struct Picture {
        const char* name;
        QRgb colour;
        const char* format;
    };
    const std::vector<Picture> pictures = {
        {"A.bmp", qRgb(220, 30, 30), "BMP"},      {"b.bmp", qRgb(30, 30, 220), "BMP"},
        {"IMG_0003.JPG", qRgb(30, 180, 30), "JPG"}, {"e.jpeg", qRgb(230, 140, 20), "JPG"},
        {"f.jfif", qRgb(140, 30, 160), "JPG"},    {"Zoo.JPE", qRgb(20, 190, 190), "JPG"},
    };
    struct Case {
        const char* named;
        int currentIndex;  // the spread's right page
        const char* counter;
    };
    const std::vector<Case> cases = {
        {"A.bmp", 1, "1/6"},         // the first: on the left of the first spread
        {"b.bmp", 2, "2/6"},         // odd: on the left page
        {"IMG_0003.JPG", 2, "2/6"},  // even: on the right page
        {"e.jpeg", 4, "4/6"},        // a format the scanner does not take
        {"f.jfif", 4, "4/6"},
        {"Zoo.JPE", 6, "6/6"},       // the last, odd: the right page is past the end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.named);
        ProgramFixture f;
        const fs::path root = f.scratch.Path("Camera");
        for (const Picture& p : pictures)
            WritePicture(root / p.name, p.colour, p.format);
        // Not in the book: a subfolder's picture, a picture cut short, no
        // picture at all.
        WritePicture(root / "Edited" / "0.bmp", qRgb(1, 2, 3), "BMP");
        WriteBytes(root / "cut.jpg", "\xFF\xD8 cut");
        WriteBytes(root / "notes.txt", "not a picture");

        WriteLastAlbum(kRemembered);
        f.app.arguments = {(root / c.named).string()};
        f.StartBook();
        FolderBook* walk = WalkOf(f);
        ASSERT_NE(walk, nullptr);
        ASSERT_TRUE(WaitFor([walk] { return !walk->Walking(); }, 30000));
        QCoreApplication::processEvents();

        std::vector<std::string> names;
        for (const Picture& p : pictures)
            names.push_back(p.name);
        names.push_back("");
        EXPECT_EQ(Names(f), names);
        EXPECT_EQ(f.app.state.CurrentIndex, c.currentIndex);
        EXPECT_EQ(f.Counter(), c.counter);
        const int left = c.currentIndex - 1, right = c.currentIndex;
        EXPECT_TRUE(Near(f.LeftPageCentre(), pictures[static_cast<size_t>(left)].colour))
            << std::hex << f.LeftPageCentre();
        if (right < static_cast<int>(pictures.size())) {
            EXPECT_TRUE(Near(f.RightPageCentre(), pictures[static_cast<size_t>(right)].colour))
                << std::hex << f.RightPageCentre();
        }
        EXPECT_EQ(ReadLastAlbum(), kRemembered);
        EXPECT_FALSE(f.setupsShownModally);
    }
}

TEST(FolderBook, APictureAloneInItsFolderIsShownNamedFromAnywhere)
{
    for (const bool relative : {false, true}) {
        SCOPED_TRACE(relative ? "relative" : "absolute");
        ProgramFixture f;
        const fs::path root = f.scratch.Path("Downloads");
        WritePicture(root / "only.jpeg", qRgb(20, 190, 190), "JPG");
        f.app.arguments = {(root / "only.jpeg").string()};
        if (relative) {
            // As typed in a terminal in the picture's folder.
            fs::current_path(root);
            f.app.arguments = {"only.jpeg"};
        }
        f.StartBook();
        fs::current_path("/");
        FolderBook* walk = WalkOf(f);
        ASSERT_NE(walk, nullptr);
        ASSERT_TRUE(WaitFor([walk] { return !walk->Walking(); }, 30000));
        QCoreApplication::processEvents();
        EXPECT_EQ(Names(f), (std::vector<std::string>{"only.jpeg", ""}));
        EXPECT_EQ(f.app.state.album.EntryFolders(0), root.string() + "/");
        EXPECT_EQ(f.Counter(), "1/1");
        EXPECT_TRUE(Near(f.LeftPageCentre(), qRgb(20, 190, 190))) << std::hex << f.LeftPageCentre();
    }
}

// Standard error, while it lives, goes to a file of its own.
class StderrCapture {
public:
    explicit StderrCapture(const std::string& file) : file_(file)
    {
        std::fflush(stderr);
        saved_ = ::dup(2);
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ::dup2(fd, 2);
        ::close(fd);
    }
    ~StderrCapture() { Restore(); }
    void Restore()
    {
        if (saved_ < 0)
            return;
        std::fflush(stderr);
        ::dup2(saved_, 2);
        ::close(saved_);
        saved_ = -1;
    }
    // The lines the program wrote that start with "marlowen: ".
    std::vector<std::string> ProgramLines()
    {
        Restore();
        std::ifstream in(file_);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) {
            if (line.rfind("marlowen: ", 0) == 0)
                lines.push_back(line);
        }
        return lines;
    }

private:
    std::string file_;
    int saved_ = -1;
};

TEST(FolderBook, ANamedAlbumFolderOrPictureThatCannotBeOpenedIsToldOnceAndTheAlbumBoxStays)
{
    enum class From { Argument, Remembered };
    struct Case {
        const char* what;
        From from;
        const char* file;  // in the scratch folder
        std::string bytes;  // written unless empty
        const char* reason;  // the line's, empty for no line
        bool box;            // the album's message box shows
    };
    const std::vector<Case> cases = {
        {"named album that does not exist", From::Argument, "gone.alb", "", "not found", true},
        {"named album that is damaged", From::Argument, "bad.alb", std::string(5000, '\xFF'),
         "cannot read the album: it is damaged or not an album", true},
        {"remembered album that does not exist", From::Remembered, "gone.alb", "", "", true},
        {"named picture that does not exist", From::Argument, "IMG_2041.jpeg", "", "not found", false},
        {"named picture cut short", From::Argument, "cut.jpg", "\xFF\xD8\xFF\xE0 cut",
         "not a complete picture: the file ends before its picture does", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProgramFixture f;
        const std::string path = f.scratch.Path(c.file);
        if (!c.bytes.empty())
            WriteBytes(path, c.bytes);
        if (c.from == From::Argument)
            f.app.arguments = {path};
        else
            WriteLastAlbum(path);
        StderrCapture capture(f.scratch.Path("stderr.txt"));
        // As at a real start: prepared while the splash shows, then opened.
        f.form1->PrepareStartSpread();
        f.StartBook();
        QCoreApplication::processEvents();
        const std::vector<std::string> lines = capture.ProgramLines();
        if (*c.reason) {
            EXPECT_EQ(lines, std::vector<std::string>{"marlowen: " + path + ": " + c.reason});
        } else {
            EXPECT_EQ(lines, std::vector<std::string>{});
        }
        EXPECT_EQ(f.form1->findChildren<QMessageBox*>("openFailure").size(), c.box ? 1 : 0);
        // The book opens as without an album.
        EXPECT_EQ(f.Counter(), "");
        EXPECT_EQ(f.LeftPageCentre(), kBlankPage);
        EXPECT_EQ(f.RightPageCentre(), kBlankPage);
        EXPECT_EQ(WalkOf(f), nullptr);
        EXPECT_FALSE(f.setupsShownModally);
    }
}

TEST(FolderBook, AFolderWithoutPicturesShowsAnEmptyBook)
{
    enum class Kind { Empty, NoPictures, Unreadable };
    for (const Kind kind : {Kind::Empty, Kind::NoPictures, Kind::Unreadable}) {
        ProgramFixture f;
        const fs::path root = f.scratch.Path("folder");
        fs::create_directories(root);
        if (kind != Kind::Empty) {
            WriteBytes(root / "notes.txt", "text");
            WriteBytes(root / "cut.jpg", "\xFF\xD8 cut");
        }
        if (kind == Kind::Unreadable)
            WritePicture(root / "hidden.bmp", testing::EntryColor(3), "BMP");
        // Root reads every folder; the hold takes that right from the test
        // thread and from the walk's thread, which starts with its rights.
        filetest::PermissionsHold hold;
        if (kind == Kind::Unreadable)
            ::chmod(root.c_str(), 0);

        StartWithFolder(f, root.string());
        ::chmod(root.c_str(), 0755);

        const int k = static_cast<int>(kind);
        EXPECT_EQ(f.form3->List1->ListCount(), 0) << k;
        EXPECT_EQ(f.Counter(), "") << k;
        EXPECT_EQ(f.LeftPageCentre(), kBlankPage) << k;
        EXPECT_EQ(f.RightPageCentre(), kBlankPage) << k;
        EXPECT_FALSE(f.setupsShownModally) << k;
        EXPECT_EQ(ReadLastAlbum(), kRemembered) << k;
        EXPECT_EQ(f.form1->cursor().shape(), Qt::ArrowCursor) << k;
    }
}

TEST(FolderBook, AFolderOfFortyThousandFilesLeavesTheBookAnswering)
{
    ProgramFixture f;
    const fs::path root = f.scratch.Path("many");
    fs::create_directories(root);
    // Each one passes the completeness check, so every file is opened.
    char name[32];
    for (int i = 0; i < 40000; ++i) {
        std::snprintf(name, sizeof name, "p%05d.jpg", i);
        WriteBytes(root / name, "x\xFF\xD9");
    }

    // Ticks of a timer on the windows' thread while the walk runs: none if
    // the walk held that thread.
    int ticksDuringWalk = 0;
    bool busyMeanwhile = true;
    QTimer ticker;
    ticker.setInterval(0);
    ticker.callOnTimeout([&] {
        if (FolderBook* walk = WalkOf(f); walk && walk->Walking()) {
            ++ticksDuringWalk;
            busyMeanwhile = busyMeanwhile && f.form1->cursor().shape() == Qt::BusyCursor;
        }
    });
    ticker.start();
    StartWithFolder(f, root.string());
    ticker.stop();
    EXPECT_GE(ticksDuringWalk, 10);
    EXPECT_TRUE(busyMeanwhile) << "no busy cursor over the book while the folder was walked";

    // The album takes what it can hold, in name order, and keeps its last
    // place for the book's trailing empty entry.
    ASSERT_EQ(f.form3->List1->ListCount(), 32767);
    EXPECT_EQ(f.form3->List1->List(0), "p00000.jpg");
    EXPECT_EQ(f.form3->List1->List(32765), "p32765.jpg");
    EXPECT_EQ(f.form3->List1->List(32766), "");
    EXPECT_EQ(f.Counter(), "1/32766");
}

// Holds the walk's thread at its first step until the test lets it go.
class Gate {
public:
    void Wait()
    {
        std::unique_lock lock(mutex_);
        reached_ = true;
        changed_.notify_all();
        changed_.wait_for(lock, std::chrono::seconds(20), [this] { return open_; });
    }
    bool Reached()
    {
        std::lock_guard lock(mutex_);
        return reached_;
    }
    void Open()
    {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool reached_ = false;
    bool open_ = false;
};

// A walk held at its first step. `finished` expires once the walk's thread
// has let go of everything it was given.
struct HeldWalk {
    std::shared_ptr<Gate> gate = std::make_shared<Gate>();
    std::weak_ptr<Gate> finished = gate;
    FolderBook* walk = nullptr;

    HeldWalk(ProgramFixture& f, const std::string& folder)
    {
        walk = new FolderBook(f.app, *f.form3, folder, f.form1.get(), [gate = gate] { gate->Wait(); });
        gate_ = gate;
        gate.reset();
    }
    [[nodiscard]] bool WaitUntilHeld() { return WaitFor([this] { return gate_->Reached(); }, 10000); }
    // Lets the walk go on and waits until its thread is done.
    [[nodiscard]] bool Release()
    {
        gate_->Open();
        gate_.reset();
        return WaitFor([this] { return finished.expired(); }, 20000);
    }

private:
    std::shared_ptr<Gate> gate_;
};

TEST(FolderBook, WhatTheUserDoesMeanwhileWins)
{
    ProgramFixture f;
    const fs::path root = f.scratch.Path("pictures");
    WritePicture(root / "a.bmp", testing::EntryColor(7), "BMP");
    WritePicture(root / "b.bmp", testing::EntryColor(8), "BMP");

    HeldWalk held(f, root.string());
    ASSERT_TRUE(held.WaitUntilHeld());
    // The user opens an album while the folder is walked.
    const std::string album = f.SaveAlbum(4);
    ASSERT_TRUE(f.form3->Cmd_Open(album));
    EXPECT_FALSE(held.walk->Walking());

    ASSERT_TRUE(held.Release());
    QCoreApplication::processEvents();
    EXPECT_EQ(Names(f), (std::vector<std::string>{"entry0.bmp", "entry1.bmp", "entry2.bmp", "entry3.bmp"}));
}

// The close box: the window system's close request, which the widget gets
// as a spontaneous close event.
void ClickCloseBox(QWidget& w)
{
    ASSERT_TRUE(w.windowHandle());
    QCloseEvent e;
    QApplication::sendEvent(w.windowHandle(), &e);
}

// The user opens the setups window while the folder is walked, maybe adds
// a picture of their own, and leaves it; the walk ends before or after.
// Leaving the window is no change of the album: the folder's pictures come
// to the book, unless the user changed the album, whose pictures then stay.
TEST(FolderBook, LeavingTheSetupsWindowDuringTheWalkKeepsTheFolderOrTheUsersPicture)
{
    enum class Leave { Ok, Esc, CloseBox };
    enum class Change { None, AddOwn, RemoveFirst };
    const struct Case {
        const char* what;
        Change change;
        bool walkEndsFirst;  // while the window is open
        Leave leave;
        std::vector<std::string> names;
        QRgb left;  // 0: the book shows no spread
        const char* counter;
    } cases[] = {
        {"Ok", Change::None, false, Leave::Ok, {"a.bmp", "b.bmp", ""}, testing::EntryColor(7), "1/2"},
        {"Esc", Change::None, false, Leave::Esc, {"a.bmp", "b.bmp", ""}, testing::EntryColor(7), "1/2"},
        {"the close box", Change::None, false, Leave::CloseBox, {"a.bmp", "b.bmp", ""}, testing::EntryColor(7), "1/2"},
        {"a picture added, Ok", Change::AddOwn, false, Leave::Ok, {"mine.bmp", ""}, testing::EntryColor(5), "1/1"},
        {"a picture added, Esc", Change::AddOwn, false, Leave::Esc, {"mine.bmp", ""}, 0, ""},
        {"a picture added, the close box", Change::AddOwn, false, Leave::CloseBox, {"mine.bmp", ""}, 0, ""},
        {"found while open, Ok", Change::None, true, Leave::Ok, {"a.bmp", "b.bmp", ""}, testing::EntryColor(7), "1/2"},
        {"found while open, Esc", Change::None, true, Leave::Esc, {"a.bmp", "b.bmp", ""}, testing::EntryColor(7), "1/2"},
        {"found while open, the close box", Change::None, true, Leave::CloseBox, {"a.bmp", "b.bmp", ""},
         testing::EntryColor(7), "1/2"},
        {"found while open, one removed, Esc", Change::RemoveFirst, true, Leave::Esc, {"b.bmp", ""}, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProgramFixture f;
        const fs::path root = f.scratch.Path("pictures");
        WritePicture(root / "a.bmp", testing::EntryColor(7), "BMP");
        WritePicture(root / "b.bmp", testing::EntryColor(8), "BMP");
        const fs::path own = f.scratch.Path("own");
        WritePicture(own / "mine.bmp", testing::EntryColor(5), "BMP");

        HeldWalk held(f, root.string());
        ASSERT_TRUE(held.WaitUntilHeld());
        Form3& s = *f.form3;
        s.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&s));
        s.Form_Activate();
        if (c.walkEndsFirst) {
            ASSERT_TRUE(held.Release());
            QCoreApplication::processEvents();
            ASSERT_EQ(Names(f), (std::vector<std::string>{"a.bmp", "b.bmp"})) << "the window does not list them";
        }
        if (c.change == Change::AddOwn) {
            s.SetFolder(own.string());
            s.Command4_Click();  // "All"
        } else if (c.change == Change::RemoveFirst) {
            s.List1->SetListIndex(0);
            s.List1_KeyDown(46, false);
        }
        switch (c.leave) {
        case Leave::Ok: QTest::mouseClick(s.Command3, Qt::LeftButton); break;
        case Leave::Esc: QTest::keyClick(&s, Qt::Key_Escape); break;
        case Leave::CloseBox: ClickCloseBox(s); break;
        }
        ASSERT_FALSE(s.isVisible());
        if (!c.walkEndsFirst) {
            EXPECT_EQ(held.walk->Walking(), c.change == Change::None) << "the walk did not follow what the user did";
            ASSERT_TRUE(held.Release());
        }
        QCoreApplication::processEvents();
        EXPECT_EQ(Names(f), c.names);
        EXPECT_EQ(f.Counter(), c.counter);
        EXPECT_EQ(f.LeftPageCentre(), c.left ? c.left : kBlankPage);
    }
}

TEST(FolderBook, TheProgramMayEndWhileTheWalkRuns)
{
    ProgramFixture f;
    const fs::path root = f.scratch.Path("pictures");
    WritePicture(root / "a.bmp", testing::EntryColor(7), "BMP");

    HeldWalk held(f, root.string());
    ASSERT_TRUE(held.WaitUntilHeld());
    // The windows go while the walk's thread still runs; what it finds
    // afterwards goes nowhere.
    f.form1.reset();
    f.form3 = nullptr;
    f.form2 = nullptr;
    ASSERT_TRUE(held.Release());
    QCoreApplication::processEvents();
}

TEST(FolderBook, SavingAsksForAFileAsForANewAlbum)
{
    ProgramFixture f;
    const fs::path root = f.scratch.Path("Trip");
    WritePicture(root / "a.bmp", testing::EntryColor(0), "BMP");
    WritePicture(root / "sub" / "b.bmp", testing::EntryColor(1), "BMP");
    StartWithFolder(f, root.string());

    std::vector<FileDialogRequest> asked;
    const std::string chosen = f.scratch.Path("trip.alb");
    Commondialog::SetRunner([&](const FileDialogRequest& request) {
        asked.push_back(request);
        return QString::fromStdString(chosen);
    });
    f.form3->Form_Activate();  // the user comes back to the setups window
    f.form3->Save_Album_Click();
    Commondialog::SetRunner({});

    ASSERT_EQ(asked.size(), 1u);
    EXPECT_TRUE(asked[0].save);
    EXPECT_EQ(asked[0].initialFolder.toStdString(), AlbumsFolder());
    Album saved;
    ASSERT_EQ(ReadAlbumFile(chosen, saved), AlbumFileError::None);
    EXPECT_EQ(saved.names, (std::vector<std::string>{"a.bmp", "b.bmp"}));
    EXPECT_EQ(saved.FullPath(1), root.string() + "/sub/b.bmp");
    EXPECT_EQ(ReadLastAlbum(), chosen);
}

}  // namespace
}  // namespace marlowen
