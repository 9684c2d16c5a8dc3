// The viewer's pictures of the spread on show and of the next one are
// prepared while the user looks at it: a click on a page then reads no
// file, even as the turn to the next spread ends, and shows exactly what a
// click that decodes shows. They are asked for only once the spread's pages
// are on show, behind the next spread's pages, go when their spread is
// neither on show nor next, skip GIF files and are not used once their file
// changed.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDeadlineTimer>
#include <QPointer>
#include <QThreadPool>
#include <future>

#include "../support/program_fixture.h"
#include "../support/wait.h"
#include "file_change.h"
#include "gif_builder.h"
#include "pages/viewer_picture.h"
#include "photo_fixture.h"
#include "viewer/form4.h"

namespace marlowen {
namespace {

using testing::ProgramFixture;
using testing::WaitFor;

Form4* Viewer(ProgramFixture& f)
{
    return qobject_cast<Form4*>(f.app.form4.data());
}

// Whether the viewer's picture of entry i is prepared for the book's screen.
bool Prepared(ProgramFixture& f, int i)
{
    return f.app.viewerPictures.IsReady(f.app.state.album.FullPath(i), ViewerScreenOf(f.form1.get()));
}

bool PreparedBoth(ProgramFixture& f, int right)
{
    return Prepared(f, right) && Prepared(f, right - 1);
}

// A landscape photo on the left page, a portrait one stored sideways on
// the right, as phones make them; the book shows them.
bool ShowTwoPhotos(ProgramFixture& f)
{
    Album album;
    const struct {
        const char* name;
        int width, height, orientation;
    } photos[] = {{"left.jpg", 1800, 1200, 1}, {"right.jpg", 1200, 1800, 6}};
    for (const auto& p : photos) {
        if (!phototest::WritePhoto(f.scratch.Path(p.name), p.width, p.height, p.orientation))
            return false;
        album.Append(p.name, f.scratch.Path());
    }
    f.form3->List1->ReplaceAlbum(album);
    f.StartBook();
    f.form3->Command3_Click();  // entries 0 and 1
    return true;
}

TEST(PreparedViewer, AClickOnAPreparedPageReadsNoFileAndShowsWhatADecodingClickShows)
{
    ProgramFixture f;
    ASSERT_TRUE(ShowTwoPhotos(f));
    EXPECT_EQ(f.app.viewerPictures.Size(), 0) << "asked for only once the spread is on show";
    ASSERT_TRUE(WaitFor([&] { return PreparedBoth(f, 1); }, 20000));

    QImage prepared[2];
    for (int right : {1, 0}) {
        SCOPED_TRACE(right ? "right page" : "left page");
        const std::uint64_t read = ViewerPicturesDecoded();
        right ? f.form1->PagDIR_Click() : f.form1->PagESQ_Click();
        ASSERT_TRUE(Viewer(f));
        EXPECT_EQ(ViewerPicturesDecoded(), read) << "no file read at the click";
        prepared[right] = Viewer(f)->StillSource();
    }
    EXPECT_EQ(prepared[1].size(), QSize(533, 800));
    EXPECT_EQ(prepared[0].size(), QSize(800, 533));

    // The same clicks with nothing prepared read the photos, and show the
    // same pixels.
    f.app.viewerPictures.SetEnabled(false);
    for (int right : {1, 0}) {
        SCOPED_TRACE(right ? "right page, decoded" : "left page, decoded");
        const std::uint64_t read = ViewerPicturesDecoded();
        right ? f.form1->PagDIR_Click() : f.form1->PagESQ_Click();
        ASSERT_TRUE(Viewer(f));
        EXPECT_EQ(ViewerPicturesDecoded(), read + 1);
        EXPECT_EQ(Viewer(f)->StillSource(), prepared[right]);
    }
}

TEST(PreparedViewer, ATurnKeepsOnlyThePicturesOfTheSpreadItGoesToAndReadsNoneWhileItIsDrawn)
{
    for (bool forward : {true, false}) {
        SCOPED_TRACE(forward ? "forward" : "back");
        ProgramFixture f;
        f.MakeAlbum(8);
        f.StartBook();
        f.app.state.CurrentIndex = forward ? 2 : 4;
        f.form3->Command3_Click();
        const int from = f.app.state.CurrentIndex, to = forward ? from + 2 : from - 2;
        // The spread on show and the next one, before any turn.
        ASSERT_TRUE(WaitFor([&] { return PreparedBoth(f, from) && PreparedBoth(f, from + 2); }, 5000));
        EXPECT_EQ(f.app.viewerPictures.Size(), 4);

        // At every frame of the turn: what is kept, what is made, and
        // whether any picture was read.
        int fewestKept = 100, mostKept = -1, frames = 0, framesWithNewMade = 0;
        const std::uint64_t read = ViewerPicturesDecoded();
        std::uint64_t readDuringTurn = read;
        const auto look = [&] {
            ++frames;
            fewestKept = std::min(fewestKept, f.app.viewerPictures.Size());
            mostKept = std::max(mostKept, f.app.viewerPictures.Size());
            framesWithNewMade += PreparedBoth(f, to) ? 1 : 0;
            readDuringTurn = std::max(readDuringTurn, ViewerPicturesDecoded());
        };
        for (Canvas* c : f.form2->picDST)
            QObject::connect(c, &Canvas::Refreshed, &f.app.state, look);
        forward ? f.form2->Command1_Click() : f.form2->Command2_Click();
        ASSERT_EQ(f.app.state.CurrentIndex, to);
        ASSERT_GT(frames, 0);
        EXPECT_EQ(readDuringTurn, read) << "nothing is read for the viewer during a turn";
        if (forward) {
            // The new spread was the next one: its pictures stay and are made
            // from the first frame to the last; the last spread's go.
            EXPECT_EQ(fewestKept, 2);
            EXPECT_EQ(mostKept, 2);
            EXPECT_EQ(framesWithNewMade, frames);
        } else {
            EXPECT_EQ(mostKept, 0) << "the last spread's pictures go as the turn starts";
        }
        EXPECT_FALSE(Prepared(f, from) || Prepared(f, from - 1));

        // Once the turn is over: the new spread's and the one after it.
        ASSERT_TRUE(WaitFor([&] { return PreparedBoth(f, to) && PreparedBoth(f, to + 2); }, 5000));
        EXPECT_EQ(f.app.viewerPictures.Size(), 4);
    }
}

TEST(PreparedViewer, TheNextSpreadsPicturesAreAskedForBehindItsPagesAndNoneBeyondTheAlbumsEnd)
{
    ProgramFixture f;
    // Photographs, so that each page takes a while to decode.
    Album album;
    for (int i = 0; i < 4; ++i) {
        const std::string name = "photo" + std::to_string(i) + ".jpg";
        ASSERT_TRUE(phototest::WritePhoto(f.scratch.Path(name), 1800, 1200, 1));
        album.Append(name, f.scratch.Path());
    }
    f.form3->List1->ReplaceAlbum(album);
    f.StartBook();
    QThreadPool& workers = f.app.pages.Workers();
    workers.setMaxThreadCount(1);
    f.form3->Command3_Click();  // entries 0 and 1; the next spread is 2 and 3
    // The one worker is held before the spread asks for anything more:
    // what it asks for waits in the worker's queue, in the order asked.
    std::promise<void> release;
    workers.start([held = release.get_future().share()] { held.wait(); });
    QCoreApplication::processEvents();
    EXPECT_EQ(f.app.viewerPictures.Size(), 4) << "this spread's and the next one's, asked for before any turn";
    release.set_value();

    const PageLook look = f.form2->CurrentPageLook();
    const auto pageReady = [&](int i) { return f.app.pages.IsReady(f.app.state.album.FullPath(i), look); };
    // Watched from here without a pause: the moment a picture of the next
    // spread is made, the next spread's pages must be done.
    QDeadlineTimer deadline(20000);
    while (!Prepared(f, 3) && !Prepared(f, 2) && !deadline.hasExpired()) {
    }
    ASSERT_TRUE(Prepared(f, 3) || Prepared(f, 2));
    EXPECT_TRUE(pageReady(3) && pageReady(2)) << "the next spread's pages come before its viewer's pictures";
    f.app.viewerPictures.WaitForIdle();
    EXPECT_TRUE(PreparedBoth(f, 1) && PreparedBoth(f, 3));

    // At the album's last spread (entry 3 and the empty page after it)
    // there is no next one.
    f.app.state.CurrentIndex = 4;
    f.form3->Command3_Click();
    ASSERT_TRUE(WaitFor([&] { return Prepared(f, 3); }, 20000));
    QCoreApplication::processEvents();
    EXPECT_EQ(f.app.viewerPictures.Size(), 1);
}

TEST(PreparedViewer, TheViewersPictureIsLetGoOnceTheViewerHasGoneAndNoOtherIsOpen)
{
    ProgramFixture f;
    ASSERT_TRUE(ShowTwoPhotos(f));
    Canvas& orig = *f.form2->Img_Orig;

    // One viewer after the other: the first goes while the second shows,
    // and the second's picture stays where the viewer reads it.
    f.form1->PagESQ_Click();
    ASSERT_TRUE(Viewer(f));
    QPointer<QWidget> first = f.app.form4.data();
    f.form1->PagDIR_Click();
    ASSERT_TRUE(WaitFor([&] { return first.isNull(); }, 5000));
    ASSERT_TRUE(Viewer(f));
    EXPECT_TRUE(orig.HasPicture());
    EXPECT_EQ(orig.Picture().size(), QSize(533, 800));

    // Closed: nothing of its picture is kept.
    f.form1->CloseViewer();
    ASSERT_TRUE(WaitFor([&] { return f.app.form4.isNull(); }, 5000));
    EXPECT_FALSE(orig.HasPicture());
    EXPECT_LE(orig.Drawing().width() * orig.Drawing().height(), 4);

    // And the next click shows its picture as ever.
    f.form1->PagESQ_Click();
    ASSERT_TRUE(Viewer(f));
    EXPECT_EQ(Viewer(f)->StillSource().size(), QSize(800, 533));
    EXPECT_EQ(Viewer(f)->size(), QSize(800, 533));
}

TEST(PreparedViewer, AGifPageOpensThroughTheViewersDecoderAsBefore)
{
    ProgramFixture f;
    using namespace giftest;
    GifBuilder gif;
    gif.Screen(40, 30, RampLut(4));
    for (std::uint8_t colour : {1, 3})
        gif.Control(1, 10).Image({0, 0, 40, 30, false, {}, 2}, Bytes(40 * 30, colour));
    const Bytes bytes = gif.Trailer().bytes();
    ASSERT_TRUE(phototest::WriteBytes(f.scratch.Path("anim.gif"),
                                      QByteArray(reinterpret_cast<const char*>(bytes.data()),
                                                 static_cast<qsizetype>(bytes.size()))));
    QImage still(40, 30, QImage::Format_RGB32);
    still.fill(qRgb(0, 120, 0));
    ASSERT_TRUE(still.save(QString::fromStdString(f.scratch.Path("still.bmp"))));
    Album album;
    album.Append("anim.gif", f.scratch.Path());
    album.Append("still.bmp", f.scratch.Path());
    f.form3->List1->ReplaceAlbum(album);
    f.StartBook();
    f.form3->Command3_Click();  // the GIF on the left page
    ASSERT_TRUE(WaitFor([&] { return Prepared(f, 1); }, 5000));
    EXPECT_FALSE(Prepared(f, 0));
    EXPECT_EQ(f.app.viewerPictures.Size(), 1);

    const std::uint64_t read = ViewerPicturesDecoded();
    f.form1->PagESQ_Click();
    Form4* v = Viewer(f);
    ASSERT_TRUE(v);
    EXPECT_TRUE(v->IsGif());
    ASSERT_TRUE(WaitFor([&] { return !f.app.state.LoadingGif; }, 5000));
    EXPECT_EQ(v->FrameCount(), 2);
    EXPECT_EQ(ViewerPicturesDecoded(), read);
}

TEST(PreparedViewer, APageWhoseFileChangedSinceItWasPreparedIsReadAgain)
{
    ProgramFixture f;
    f.MakeAlbum(2);
    f.StartBook();
    f.form3->Command3_Click();
    ASSERT_TRUE(WaitFor([&] { return PreparedBoth(f, 1); }, 5000));

    // Another picture in the right page's file, of the same length and
    // with the same date.
    const std::string path = f.scratch.Path("entry1.bmp");
    QImage other(40, 30, QImage::Format_RGB32);
    other.fill(qRgb(1, 2, 3));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(other.save(&buffer, "BMP"));
    ASSERT_TRUE(filetest::WaitForChangeClock(path));
    ASSERT_TRUE(filetest::RewriteKeepingDate(path, bytes));

    const std::uint64_t read = ViewerPicturesDecoded();
    f.form1->PagDIR_Click();
    ASSERT_TRUE(Viewer(f));
    EXPECT_EQ(ViewerPicturesDecoded(), read + 1);
    EXPECT_EQ(Viewer(f)->StillSource().pixel(20, 15), qRgb(1, 2, 3));
}

}  // namespace
}  // namespace marlowen
