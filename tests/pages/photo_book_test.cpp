// Photographs in the book: upright pages, neighbouring spreads prepared
// ahead, and a viewer that fits the screen with the photograph's shape.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <filesystem>

#include "../support/program_fixture.h"
#include "../support/wait.h"
#include "pages/page_cache.h"
#include "formats/picture_loader.h"
#include "file_change.h"
#include "photo_fixture.h"
#include "platform/program_folder.h"
#include "viewer/form4.h"

namespace marlowen {
namespace {

using testing::ProgramFixture;
using testing::WaitFor;
using namespace phototest;

// Compares channel by channel, with the tolerance included, because JPEG loss and the scene's
// grain of -8 to 7 shift the colours.
bool Near(QRgb a, QRgb b, int tolerance = 40)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}
// UprightScene adds the same grain to all three channels, so these differences between channels
// survive it. Its sky keeps blue at least 56 above green, and its field keeps red at least 62
// above blue.
bool IsSky(QRgb c) { return qBlue(c) > qRed(c) + 60 && qBlue(c) > qGreen(c) + 20; }
bool IsEarth(QRgb c) { return qRed(c) > qBlue(c) + 40 && qGreen(c) > qBlue(c); }

// Photos in the scratch folder, in album order: {upright w, h, orientation}.
struct Photo {
    // Width and height are those of the upright picture. With orientation 6, a 1200 x 1800 photo
    // is stored as 1800 x 1200 pixels.
    int width, height, orientation;
};
// A failed ASSERT leaves this helper but not the calling test, and the list then keeps its former
// album.
void PhotoAlbum(ProgramFixture& f, const std::vector<Photo>& photos)
{
    Album album;
    for (size_t i = 0; i < photos.size(); ++i) {
        const std::string name = "photo" + std::to_string(i) + ".jpg";
        ASSERT_TRUE(WritePhoto(f.scratch.Path(name), photos[i].width, photos[i].height, photos[i].orientation));
        album.Append(name, f.scratch.Path());
    }
    f.form3->List1->ReplaceAlbum(album);
}


Form4* Viewer(ProgramFixture& f)
{
    // Gives null when there is no viewer or the form is of another class, so the tests assert the
    // result before using it.
    return qobject_cast<Form4*>(f.app.form4.data());
}

TEST(PhotoPages, PortraitAndLandscapePhotosStandUprightOnTheirPages)
{
    ProgramFixture f;
    // A landscape photo, and a portrait one stored sideways as phones do.
    PhotoAlbum(f, {{1800, 1200, 1}, {1200, 1800, 6}});
    // Set before the book opens, so that the pages are made with margins.
    f.form3->Aspect->setChecked(true);
    f.form3->Command3_Click();
    // Index 1 means that entry 0 is on the left page and entry 1 on the right, which the pixel
    // checks below rely on.
    ASSERT_EQ(f.app.state.CurrentIndex, 1);

    // Left page: 200 x 133.3 at (0, 8.3). Right page: 100 x 150 at (50, 0).
    const QImage left = f.form1->PagESQ->Picture();
    const QImage right = f.form1->PagDIR->Picture();
    const QRgb margin = f.form2->Img_stretch->BackColor();
    EXPECT_EQ(left.pixel(100, 4), margin);
    // The marker is 100 pixels wide in the photo and about 11 on the page, at a ratio of 1800 /
    // 200 = 9. Row 11 is just below the picture's top edge at 8.3.
    EXPECT_TRUE(Near(left.pixel(2, 11), qRgb(220, 30, 30)));  // the top-left marker
    EXPECT_TRUE(IsSky(left.pixel(100, 20)));
    EXPECT_TRUE(IsEarth(left.pixel(100, 130)));
    // The picture spans columns 50 to 149, so 30 and 170 fall in the side margins.
    EXPECT_EQ(right.pixel(30, 75), margin);
    EXPECT_EQ(right.pixel(170, 75), margin);
    EXPECT_TRUE(Near(right.pixel(52, 2), qRgb(220, 30, 30)));
    EXPECT_TRUE(IsSky(right.pixel(100, 10)));
    EXPECT_TRUE(IsEarth(right.pixel(100, 140)));
}

TEST(PhotoPages, NeighbouringSpreadsArePreparedAfterEachTurn)
{
    ProgramFixture f;
    f.MakeAlbum(9);
    f.StartBook();
    f.form3->Command3_Click();  // entries 0 and 1
    // A prepared page is found by its path and its look together, so the check must ask with the
    // look the book itself uses.
    const PageLook look = f.form2->CurrentPageLook();
    const auto ready = [&](int i) { return f.app.pages.IsReady(f.app.state.album.FullPath(i), look); };
    // Events run before the wait, so that work still queued in the event loop can reach the cache
    // before it is expected to be idle.
    const auto settle = [&] {
        QCoreApplication::processEvents();
        f.app.pages.WaitForIdle();
    };
    settle();
    EXPECT_TRUE(ready(2) && ready(3)) << "next spread";

    f.form2->Command1_Click();  // entries 2 and 3
    settle();
    EXPECT_TRUE(ready(4) && ready(5)) << "next spread";
    EXPECT_TRUE(ready(0) && ready(1)) << "previous spread";
    EXPECT_EQ(f.RightPageCentre(), testing::EntryColor(3));
    EXPECT_EQ(f.LeftPageCentre(), testing::EntryColor(2));

    // There is no settling between these two turns, so pages may still be in preparation when the
    // book turns back. The spread shown must be right all the same.
    f.form2->Command1_Click();  // entries 4 and 5
    f.form2->Command2_Click();  // back to 2 and 3
    settle();
    EXPECT_EQ(f.RightPageCentre(), testing::EntryColor(3));
    EXPECT_EQ(f.LeftPageCentre(), testing::EntryColor(2));
    EXPECT_LE(f.app.pages.Size(), f.app.pages.Capacity());
}

TEST(PhotoPages, APreparedPageIsNotShownOnceItsFileChanged)
{
    // The first round changes the file's length, while the second keeps name, length and
    // modification time, which leaves the file's change time to tell.
    for (bool sameLengthAndDate : {false, true}) {
        SCOPED_TRACE(sameLengthAndDate ? "same length, date kept" : "a larger picture");
        ProgramFixture f;
        f.MakeAlbum(4);
        f.form3->Command3_Click();
        QCoreApplication::processEvents();
        f.app.pages.WaitForIdle();
        // Entry 3 was prepared; now the file gets another picture.
        const std::string path = f.scratch.Path("entry3.bmp");
        // Without a prepared page for entry 3 the test would pass without proving anything.
        ASSERT_TRUE(f.app.pages.IsReady(path, f.form2->CurrentPageLook()));
        QImage other(sameLengthAndDate ? 40 : 50, 30, QImage::Format_RGB32);
        other.fill(qRgb(1, 2, 3));
        // The picture is encoded in memory first, so its length can be compared with the old file
        // before that is overwritten.
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(other.save(&buffer, "BMP"));
        if (sameLengthAndDate) {
            // A rewrite within the same tick of the file system's clock could keep the old change
            // time, so the clock has to move on first.
            ASSERT_TRUE(filetest::WaitForChangeClock(path));
            ASSERT_EQ(static_cast<qint64>(std::filesystem::file_size(path)), bytes.size());
            ASSERT_TRUE(filetest::RewriteKeepingDate(path, bytes));
        } else {
            ASSERT_TRUE(WriteBytes(path, bytes));
        }
        f.form2->Command1_Click();
        EXPECT_EQ(f.RightPageCentre(), qRgb(1, 2, 3));
    }
}

QRect Available()
{
    return QGuiApplication::primaryScreen()->availableGeometry();
}

TEST(PhotoViewer, APhotoOpensInsideTheScreenWithItsShape)
{
    const QRect screen = Available();
    // The window sizes and positions below are worked out for this screen and would mean nothing
    // on another.
    ASSERT_EQ(screen, QRect(0, 0, 800, 800)) << "the offscreen platform's screen";
    // The scale is the smallest of 800 / width, 800 / height and 1, with sides rounded to the
    // nearest pixel: 1000 x 3000 gives 266.7 x 800, hence 267.
    const struct {
        Photo photo;
        QSize window;
    } cases[] = {
        {{3000, 2000, 1}, {800, 533}},   // landscape, wider than the screen
        {{2000, 3000, 6}, {533, 800}},   // portrait, stored sideways
        {{1000, 3000, 8}, {267, 800}},   // tall, stored sideways the other way
        {{600, 400, 3}, {600, 400}},     // smaller than the screen: natural size
    };
    for (const auto& c : cases) {
        ProgramFixture f;
        PhotoAlbum(f, {c.photo});
        f.StartBook();
        // Leaves 300 pixels free to the left of the book, enough for the narrow window of the
        // third case alone.
        f.form1->move(300, 100);
        f.app.state.CurrentIndex = 0;
        f.form1->PagDIR_Click();
        Form4* v = Viewer(f);
        ASSERT_TRUE(v);
        const QRect g = v->frameGeometry();
        EXPECT_EQ(g.size(), c.window) << c.photo.width << " x " << c.photo.height;
        EXPECT_TRUE(screen.contains(g)) << g.x() << "," << g.y();
        // Beside the book when there is room, else in the corner.
        const QPoint at = c.window.width() <= 300 ? QPoint(300 - c.window.width(), std::min(100, 800 - c.window.height()))
                                                  : QPoint(0, 0);
        // For the 267 x 800 window this is x = 300 - 267 = 33 and y = min(100, 0) = 0.
        EXPECT_EQ(g.topLeft(), at) << c.photo.width << " x " << c.photo.height;
        // Upright, at the window's size.
        const QImage& shown = v->Drawing();
        ASSERT_EQ(shown.size(), c.window);
        EXPECT_TRUE(Near(shown.pixel(2, 2), qRgb(220, 30, 30)));
        // The horizon lies near 45 percent of the height, so a tenth down is sky and nine tenths
        // down is field.
        EXPECT_TRUE(IsSky(shown.pixel(c.window.width() / 2, c.window.height() / 10)));
        EXPECT_TRUE(IsEarth(shown.pixel(c.window.width() / 2, c.window.height() * 9 / 10)));
        EXPECT_EQ(f.app.state.ViewPath, f.scratch.Path("photo0.jpg"));
    }
}

TEST(PhotoViewer, AnEnlargedViewerReadsThePhotoAgainUpToItsNaturalSize)
{
    ProgramFixture f;
    PhotoAlbum(f, {{3000, 2000, 6}});
    f.app.state.CurrentIndex = 0;
    f.form1->PagDIR_Click();
    Form4* v = Viewer(f);
    ASSERT_TRUE(v);
    // The photo is held at the window's size at first, not at its natural 3000 x 2000.
    ASSERT_EQ(v->StillSource().size(), QSize(800, 533));
    v->resize(1600, 1000);
    EXPECT_TRUE(WaitFor([&] { return v->StillSource().size() == QSize(1600, 1000); }, 5000))
        << v->StillSource().width() << " x " << v->StillSource().height();
    // Sharper, still upright: the marker is now 1600 / 12 / 1.5 wide.
    EXPECT_TRUE(Near(v->Drawing().pixel(80, 50), qRgb(220, 30, 30)));
    // Larger than the photo on both sides, so the reading stops at the natural size.
    v->resize(4000, 2500);
    EXPECT_TRUE(WaitFor([&] { return v->StillSource().size() == QSize(3000, 2000); }, 5000))
        << v->StillSource().width() << " x " << v->StillSource().height();
    // What C copied is what the window keeps: no reading again after that.
    v->resize(300, 200);
    QTest::keyClick(v, Qt::Key_C);
    EXPECT_EQ(v->StillSource().size(), QSize(300, 200));
    v->resize(900, 600);
    // That nothing happens cannot be waited for, so the event loop runs for a while to give a late
    // reading its chance to show.
    QTest::qWait(400);
    EXPECT_EQ(v->StillSource().size(), QSize(300, 200));
}

TEST(PhotoViewer, AGifWithAHugeLogicalScreenGetsAWindowInsideTheScreen)
{
    ProgramFixture f;
    // GIF89a, logical screen 4000 x 100, one 1 x 1 red image.
    const std::string gif("GIF89a\xA0\x0F\x64\x00\x80\x00\x00\xff\x00\x00\x00\x00\x00"
                          ",\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00;",
                          35);
    // The length is passed on because the bytes contain zeros.
    WriteBytes(f.scratch.Path("wide.gif"), QByteArray(gif.data(), static_cast<qsizetype>(gif.size())));
    Album album;
    album.Append("wide.gif", f.scratch.Path());
    f.form3->List1->ReplaceAlbum(album);
    f.StartBook();
    f.app.state.CurrentIndex = 0;
    f.form1->PagDIR_Click();
    Form4* v = Viewer(f);
    ASSERT_TRUE(v);
    EXPECT_TRUE(v->IsGif());
    // The logical screen sets the shape, not the 1 x 1 image: 4000 x 100 scaled by 800 / 4000 is
    // 800 x 20.
    EXPECT_EQ(v->frameGeometry(), QRect(0, 0, 800, 20));
    EXPECT_TRUE(WaitFor([&] { return !f.app.state.LoadingGif; }, 5000));
}

TEST(PhotoViewer, AnEmptyOrBrokenEntryOpensTheFallbackPicture)
{
    ProgramFixture f;
    f.MakeAlbum(2);
    WriteBytes(f.scratch.Path("entry1.bmp"), QByteArray("BM broken", 9));
    // Index 1 is the entry whose file was just spoiled, and -1 stands for no entry at all.
    for (int index : {1, -1}) {
        f.app.state.CurrentIndex = static_cast<int16_t>(index);
        f.form1->PagDIR_Click();
        ASSERT_TRUE(Viewer(f)) << index;
        EXPECT_EQ(f.app.state.ViewPath, FallbackPicturePath()) << index;
        // The fallback opens at its natural size, as it is smaller than the screen.
        EXPECT_EQ(Viewer(f)->size(), PictureSize(FallbackPicturePath())) << index;
    }
}

}  // namespace
}  // namespace marlowen
