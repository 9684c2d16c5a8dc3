// The program's start: while the splash shows, the first spread of the
// album the book will open is decoded on the page workers, with nothing of
// the book drawn or opened before it shows; once the splash closes, the
// book shows that spread.

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <filesystem>
#include <fstream>
#include <string>

#include "../support/program_fixture.h"
#include "../support/wait.h"
#include "album/album_file.h"
#include "pages/viewer_picture.h"
#include "shell/start.h"

namespace marlowen {
namespace {

using testing::EntryColor;
using testing::ProgramFixture;
using testing::ScratchFolder;
using testing::WaitFor;

// Writes `count` pictures (entry i filled with EntryColor(i)) and an album
// of them, without opening it; answers the album's path.
std::string WriteAlbum(const ScratchFolder& folder, int count)
{
    Album album;
    for (int i = 0; i < count; ++i) {
        const std::string name = "start" + std::to_string(i) + ".bmp";
        QImage img(40, 30, QImage::Format_RGB32);
        img.fill(EntryColor(i));
        img.save(QString::fromStdString(folder.Path(name)));
        album.Append(name, folder.Path());
    }
    const std::string path = folder.Path("start.alb");
    WriteAlbumFile(path, album);
    return path;
}

bool AllWhite(const QImage& page)
{
    QImage white(page.size(), page.format());
    white.setDevicePixelRatio(page.devicePixelRatio());
    white.fill(0xFFFFFFFFu);
    return page == white;
}

struct Start {
    ProgramFixture f;
    bool ended = false;
    std::unique_ptr<frmSplash> splash;
    std::string entry0, entry1;

    Start(const ScratchFolder& folder, const std::string& album)
    {
        f.app.arguments = {album};
        splash = OpenSplash(*f.form1, [this] { ended = true; });
        // The splash closes when the test says, not after its seconds.
        splash->Timer2->SetEnabled(false);
        entry0 = folder.Path("start0.bmp");
        entry1 = folder.Path("start1.bmp");
    }
    bool PageReady(const std::string& path) const
    {
        return f.app.pages.IsReady(path, f.form2->CurrentPageLook());
    }
    bool ViewerReady(const std::string& path) const
    {
        return f.app.viewerPictures.IsReady(path, ViewerScreenOf(f.form1.get()));
    }
};

TEST(Start, TheFirstSpreadIsDecodedWhileTheSplashShowsAndNothingOfTheBookBeforeItShows)
{
    ScratchFolder pictures;
    Start start(pictures, WriteAlbum(pictures, 5));
    ASSERT_TRUE(start.splash->isVisible());
    ASSERT_TRUE(WaitFor([&] { return start.PageReady(start.entry0) && start.PageReady(start.entry1); }, 5000))
        << "the first spread's pages are decoded while the splash shows";
    ASSERT_TRUE(WaitFor([&] { return start.ViewerReady(start.entry0) && start.ViewerReady(start.entry1); }, 5000))
        << "and then the viewer's pictures of them";
    EXPECT_FALSE(start.PageReady(pictures.Path("start2.bmp"))) << "only the first spread";

    // Nothing of it shows yet, and nothing is opened.
    EXPECT_TRUE(start.splash->isVisible());
    EXPECT_FALSE(start.f.form1->isVisible());
    EXPECT_FALSE(start.f.form2->isVisible());
    EXPECT_TRUE(AllWhite(start.f.form1->PagESQ->Drawing())) << "no picture, no binding strip";
    EXPECT_TRUE(AllWhite(start.f.form1->PagDIR->Drawing()));
    EXPECT_TRUE(start.f.form1->Label3->text().isEmpty());
    EXPECT_EQ(start.f.app.state.albumList.ListCount(), 0);
    EXPECT_FALSE(start.f.form1->ShowsSpread());
    EXPECT_FALSE(start.ended);

    // "Close": the book shows the spread that was prepared.
    start.splash->Command1->click();
    ASSERT_TRUE(WaitFor([&] { return start.f.form1->StartupDone(); }, 5000));
    EXPECT_TRUE(start.f.form1->isVisible());
    EXPECT_EQ(start.f.Counter(), "1/5");
    EXPECT_EQ(start.f.LeftPageCentre(), EntryColor(0));
    EXPECT_EQ(start.f.RightPageCentre(), EntryColor(1));
    EXPECT_FALSE(start.ended);
}

// Once the workers are done: `count` pages and viewer pictures were
// prepared while the splash shows, and the book is not shown.
void ExpectPrepared(Start& start, int count)
{
    QCoreApplication::processEvents();
    start.f.app.pages.WaitForIdle();
    EXPECT_EQ(start.f.app.pages.Size(), count);
    EXPECT_EQ(start.f.app.viewerPictures.Size(), count);
    EXPECT_FALSE(start.f.form1->isVisible());
}

TEST(Start, NoAlbumToOpenPreparesNothing)
{
    ScratchFolder writer;
    const std::string folder = writer.Path("folder");
    std::filesystem::create_directories(folder);
    const std::string damaged = writer.Path("damaged.alb");
    std::ofstream(damaged) << "not an album";
    const std::string cut = writer.Path("cut.jpg");
    std::ofstream(cut) << "\xFF\xD8 cut short";
    for (const std::string& album : {writer.Path("missing.alb"), folder, damaged, cut}) {
        SCOPED_TRACE(album);
        Start start(writer, album);
        ExpectPrepared(start, 0);
    }
}

TEST(Start, APictureNamedAtStartIsPreparedForItsSpreadAndTheViewer)
{
    ScratchFolder writer;
    const std::string picture = writer.Path("picture.bmp");
    QImage img(40, 30, QImage::Format_RGB32);
    img.fill(qRgb(9, 9, 9));
    ASSERT_TRUE(img.save(QString::fromStdString(picture)));
    Start start(writer, picture);
    ExpectPrepared(start, 1);
}

// The process's resident memory, in KiB.
long ResidentKiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

TEST(Start, ThePhotographsBuffersLetGoAreGivenBackToTheSystem)
{
    GiveBigBuffersBack();
    const long before = ResidentKiB();
    ASSERT_GT(before, 0);
    // A 24-megapixel photograph decoded at half its size, one after the
    // other, as the workers decode them.
    for (int i = 0; i < 4; ++i) {
        QImage picture(3000, 2000, QImage::Format_RGB32);
        picture.fill(qRgb(i, i, i));
        ASSERT_GT(ResidentKiB() - before, 20000) << "the picture is in memory while it is used";
    }
    EXPECT_LT(ResidentKiB() - before, 4096) << "and gone once let go";
}

}  // namespace
}  // namespace marlowen
