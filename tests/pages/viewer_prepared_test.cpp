// The viewer's pictures prepared ahead on the page workers: the same pixels
// a click would decode, never decoded twice, dropped with their spread, and
// never used once their file changed.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QThreadPool>
#include <future>

#include "file_change.h"
#include "pages/viewer_picture.h"
#include "pages/viewer_pictures.h"
#include "photo_fixture.h"

namespace marlowen {
namespace {

using namespace phototest;

// The screen shared by these tests: 800 by 800 at ratio 1.0. A 3000x2000 picture fits it at
// 800x533, since 2000 * 800 / 3000 is 533.3.
const ViewerScreen kScreen{QRect(0, 0, 800, 800), 1.0};

// Encodes a picture of one colour in memory. BMP keeps pixels without loss, so a test can compare
// a decoded pixel with the exact colour written.
QByteArray BmpOf(QSize size, QRgb colour)
{
    QImage img(size, QImage::Format_RGB32);
    img.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "BMP");
    return bytes;
}

// Workers that start nothing until released: what is asked of them waits
// in their queue.
struct HeldWorkers {
    QThreadPool pool;
    std::promise<void> release;
    HeldWorkers()
    {
        // One thread, so the blocking task below takes up the whole pool.
        pool.setMaxThreadCount(1);
        pool.start([held = release.get_future().share()] { held.wait(); });
    }
    // A failed ASSERT can leave a test early. Without this release the pool's own destructor would
    // wait for ever on the blocked task.
    ~HeldWorkers() { Release(); }
    void Release()
    {
        // set_value throws on a second call, and the destructor calls Release again after a test
        // has done so.
        if (!released) {
            release.set_value();
            released = true;
        }
        // Waits on a repeated call too, so the decode counter has settled when a test reads it
        // after Release.
        pool.waitForDone();
    }
    bool released = false;
};

TEST(ViewerPictures, APreparedPictureIsThePictureAClickWouldDecode)
{
    ScratchDir dir;
    ASSERT_TRUE(WritePhoto(dir.Path("landscape.jpg"), 3000, 2000, 1));
    ASSERT_TRUE(WritePhoto(dir.Path("portrait.jpg"), 2000, 3000, 6));  // stored sideways
    ASSERT_TRUE(WritePhoto(dir.Path("small.jpg"), 600, 400, 1));
    ASSERT_TRUE(WriteBytes(dir.Path("tiny.bmp"), BmpOf({40, 30}, qRgb(10, 200, 30))));
    const struct {
        const char* name;
        ViewerScreen screen;
        // The expected size in device pixels. At ratio 2.0 the portrait is 1066 wide, twice 533,
        // although 1600 * 2 / 3 is 1066.7. small.jpg already fits and is not enlarged, while
        // tiny.bmp grows with the ratio alone: 40 * 1.5 = 60.
        QSize device;
    } cases[] = {
        {"landscape.jpg", kScreen, {800, 533}},
        {"portrait.jpg", kScreen, {533, 800}},
        {"portrait.jpg", {QRect(0, 0, 800, 800), 2.0}, {1066, 1600}},
        {"small.jpg", kScreen, {600, 400}},
        {"tiny.bmp", {QRect(0, 0, 800, 800), 1.5}, {60, 45}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " at ratio " + std::to_string(c.screen.ratio));
        // Declared before the pictures that refer to it, so it is destroyed after them.
        QThreadPool workers;
        ViewerPictures pictures(workers);
        const std::string path = dir.Path(c.name);
        pictures.Prepare({path}, c.screen);
        pictures.WaitForIdle();
        ASSERT_TRUE(pictures.IsReady(path, c.screen));

        // The counter is shared by the whole program, so tests compare differences. This reading
        // comes after the preparation, whose decode must not count against Take.
        const std::uint64_t decoded = ViewerPicturesDecoded();
        const QImage prepared = pictures.Take(path, c.screen);
        EXPECT_EQ(ViewerPicturesDecoded(), decoded) << "taken without decoding again";
        EXPECT_EQ(prepared.size(), c.device);

        const QImage clicked = PictureForViewer(path, c.screen);
        // Two null images compare equal, so without this check a decode that failed both ways
        // would pass as a match.
        ASSERT_FALSE(clicked.isNull());
        EXPECT_EQ(prepared, clicked) << "pixel for pixel";
        // QImage equality covers the pixels but not the device pixel ratio, which therefore needs
        // its own check.
        EXPECT_EQ(prepared.devicePixelRatio(), clicked.devicePixelRatio());
    }
}

TEST(ViewerPictures, APictureAskedForWhileItIsPreparedIsMadeOnce)
{
    ScratchDir dir;
    ASSERT_TRUE(WritePhoto(dir.Path("photo.jpg"), 2400, 1600, 1));
    const std::string path = dir.Path("photo.jpg");
    // Decoded before the counter is read in the loop, so the reference picture does not add to the
    // count.
    const QImage expected = PictureForViewer(path, kScreen);
    for (bool held : {true, false}) {
        // Held: the workers have not reached it, and the click makes it at
        // once. Free: the workers may be making it, and the click waits.
        SCOPED_TRACE(held ? "still queued" : "just asked for");
        HeldWorkers workers;
        if (!held)
            workers.Release();
        ViewerPictures pictures(workers.pool);
        const std::uint64_t decoded = ViewerPicturesDecoded();
        pictures.Prepare({path}, kScreen);
        // In the held case the pool's single thread is blocked, so a Take that waited for the
        // workers would hang here.
        EXPECT_EQ(pictures.Take(path, kScreen), expected);
        // Lets a leftover job run before the count is read: a second decode of the same picture
        // would then show as two.
        workers.Release();
        EXPECT_EQ(ViewerPicturesDecoded(), decoded + 1);
        EXPECT_TRUE(pictures.IsReady(path, kScreen));
    }
}

TEST(ViewerPictures, PicturesOfAnotherSpreadAreDroppedAndThoseQueuedNeverMade)
{
    ScratchDir dir;
    // The red value is the letter of the file name, 97 for a.bmp, so one pixel tells which file a
    // picture came from.
    for (const char* name : {"a.bmp", "b.bmp", "c.bmp", "d.bmp"})
        ASSERT_TRUE(WriteBytes(dir.Path(name), BmpOf({40, 30}, qRgb(name[0], 0, 0))));
    const std::string a = dir.Path("a.bmp"), b = dir.Path("b.bmp"), c = dir.Path("c.bmp"), d = dir.Path("d.bmp");

    HeldWorkers workers;
    ViewerPictures pictures(workers.pool);
    const std::uint64_t decoded = ViewerPicturesDecoded();
    pictures.Prepare({a, b}, kScreen);
    pictures.Prepare({c, d}, kScreen);
    // The second Prepare replaces the first instead of adding to it: two pictures, not four. The
    // held workers guarantee that a and b had not been started.
    EXPECT_EQ(pictures.Size(), 2);
    workers.Release();
    EXPECT_EQ(ViewerPicturesDecoded(), decoded + 2) << "a and b were never made";
    EXPECT_TRUE(pictures.IsReady(c, kScreen) && pictures.IsReady(d, kScreen));
    EXPECT_FALSE(pictures.IsReady(a, kScreen) || pictures.IsReady(b, kScreen));

    // The same spread again keeps what is made.
    pictures.Prepare({d, c}, kScreen);
    pictures.WaitForIdle();
    // The order of the paths differs from the earlier call, yet c and d are not decoded again.
    EXPECT_EQ(ViewerPicturesDecoded(), decoded + 2);
    EXPECT_EQ(pictures.Take(c, kScreen).pixel(5, 5), qRgb('c', 0, 0));

    // A picture that was dropped is decoded at the click, and not kept.
    EXPECT_EQ(pictures.Take(a, kScreen).pixel(5, 5), qRgb('a', 0, 0));
    EXPECT_EQ(ViewerPicturesDecoded(), decoded + 3);
    EXPECT_FALSE(pictures.IsReady(a, kScreen));

    pictures.Drop();
    EXPECT_EQ(pictures.Size(), 0);
    EXPECT_FALSE(pictures.IsReady(c, kScreen));
}

TEST(ViewerPictures, APictureWhoseFileChangedIsDecodedAgain)
{
    // In the first case both BMPs are 40x30 in one format, so the files have equal length and a
    // check of size and date would miss the change. In the second the width differs as well.
    for (bool sameLengthAndDate : {true, false}) {
        SCOPED_TRACE(sameLengthAndDate ? "same length, date kept" : "a larger picture");
        ScratchDir dir;
        const std::string path = dir.Path("page.bmp");
        ASSERT_TRUE(WriteBytes(path, BmpOf({40, 30}, qRgb(200, 0, 0))));
        QThreadPool workers;
        ViewerPictures pictures(workers);
        pictures.Prepare({path}, kScreen);
        pictures.WaitForIdle();
        ASSERT_TRUE(pictures.IsReady(path, kScreen));

        if (sameLengthAndDate) {
            ASSERT_TRUE(filetest::WaitForChangeClock(path));
            ASSERT_TRUE(filetest::RewriteKeepingDate(path, BmpOf({40, 30}, qRgb(0, 0, 200))));
        } else {
            ASSERT_TRUE(WriteBytes(path, BmpOf({50, 30}, qRgb(0, 0, 200))));
        }
        // IsReady notices the change by itself, before Take is called.
        EXPECT_FALSE(pictures.IsReady(path, kScreen));
        const std::uint64_t decoded = ViewerPicturesDecoded();
        const QImage taken = pictures.Take(path, kScreen);
        EXPECT_EQ(ViewerPicturesDecoded(), decoded + 1);
        EXPECT_EQ(taken.pixel(5, 5), qRgb(0, 0, 200));
        EXPECT_EQ(taken.width(), sameLengthAndDate ? 40 : 50);
        EXPECT_EQ(pictures.Size(), 0) << "the stale picture is let go";
    }
}

TEST(ViewerPictures, GifsEmptyPathsAndBrokenFilesAreHandledAsAtAClick)
{
    ScratchDir dir;
    // The capital extension checks that a GIF is recognised whatever the case of its name.
    const std::string gif = dir.Path("anim.GIF"), broken = dir.Path("broken.jpg");
    ASSERT_TRUE(WriteBytes(gif, QByteArray("GIF89a", 6)));
    ASSERT_TRUE(WriteBytes(broken, QByteArray("\xFF\xD8 not a picture", 17)));
    QThreadPool workers;
    ViewerPictures pictures(workers);
    pictures.Prepare({gif, "", broken}, kScreen);
    EXPECT_EQ(pictures.Size(), 1) << "only the broken JPEG is prepared";
    pictures.WaitForIdle();
    const std::uint64_t decoded = ViewerPicturesDecoded();
    // The failed preparation is remembered as a null picture, and Take hands that back.
    EXPECT_TRUE(pictures.Take(broken, kScreen).isNull());
    EXPECT_EQ(ViewerPicturesDecoded(), decoded) << "a picture that could not be read is not read again";
}

TEST(ViewerPictures, AnotherScreenGetsAPictureOfItsOwn)
{
    ScratchDir dir;
    const std::string path = dir.Path("photo.jpg");
    ASSERT_TRUE(WritePhoto(path, 2400, 1600, 1));
    QThreadPool workers;
    ViewerPictures pictures(workers);
    pictures.Prepare({path}, kScreen);
    pictures.WaitForIdle();
    const ViewerScreen wide{QRect(0, 0, 1200, 1200), 1.0};
    const std::uint64_t decoded = ViewerPicturesDecoded();
    // The prepared picture is 800x533, so a result of 1200x800 shows that the screen counts in the
    // lookup and not just the path.
    EXPECT_EQ(pictures.Take(path, wide).size(), QSize(1200, 800));
    EXPECT_EQ(ViewerPicturesDecoded(), decoded + 1);
}

TEST(ViewerPictures, WorkersThatDropTheirQueueLeaveNoClickWaiting)
{
    ScratchDir dir;
    const std::string path = dir.Path("page.bmp");
    ASSERT_TRUE(WriteBytes(path, BmpOf({40, 30}, qRgb(0, 150, 0))));
    HeldWorkers workers;
    ViewerPictures pictures(workers.pool);
    pictures.Prepare({path}, kScreen);
    // Removes the queued job while the blocking task still holds the thread. The job will not run,
    // so WaitForIdle must not wait for it, and Take has to decode on the calling thread.
    workers.pool.clear();  // what the page cache does when it forgets everything
    pictures.WaitForIdle();
    EXPECT_EQ(pictures.Take(path, kScreen).pixel(5, 5), qRgb(0, 150, 0));
}

}  // namespace
}  // namespace marlowen
