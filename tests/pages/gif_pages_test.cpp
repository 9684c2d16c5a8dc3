// Pages of GIF files come from the program's own decoder's first frame, the
// frame the viewer starts from, under the same budget: a GIF larger than the
// toolkit's reader takes shows on its page as in the viewer, and a GIF whose
// header promises too much shows on neither.

#include <gtest/gtest.h>


#include "big_gif_fixture.h"
#include "pages/gif_first_frame.h"
#include "pages/page_picture.h"
#include "pages/picture_loader.h"
#include "photo_fixture.h"

namespace marlowen {
namespace {

using namespace giftest;

using Dir = phototest::ScratchDir;

QByteArray ToBytes(const Bytes& bytes)
{
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

TEST(GifPages, An8000SquareGifShowsItsFirstFrameOnItsPage)
{
    Dir d;
    const std::string path = d.Path("big.gif");
    ASSERT_TRUE(phototest::WriteBytes(path, BigGif()));
    EXPECT_EQ(PictureSize(path), QSize(8000, 8000));
    // Without "Aspect Rate" the frame fills the 200 x 150 page; the blue
    // square covers 25 x 18.75 of it.
    const QImage page = RenderPage(path, {QSize(200, 150), 1.0, false, 0xFFFFFFFFu});
    ASSERT_FALSE(page.isNull());
    EXPECT_EQ(page.pixel(5, 5), qRgb(0, 0, 255));
    EXPECT_EQ(page.pixel(100, 75), qRgb(255, 0, 0));
    EXPECT_EQ(page.pixel(199, 149), qRgb(255, 0, 0));
}

TEST(GifPages, TheFirstFrameIsComposedAsTheViewerComposesIt)
{
    Dir d;
    // A 4 x 2 screen; the first frame covers its right half and makes its
    // index 0 transparent: the rest of the screen, and the transparent
    // pixel, are black, as the viewer's decoder composes them.
    GifBuilder gif;
    gif.Screen(4, 2, {Rgb{0, 255, 0}, Rgb{255, 0, 0}}, 0);
    gif.Control(0, 10, 0).Image({2, 0, 2, 2, false, {}, 2}, {1, 0, 1, 1}).Trailer();
    const std::string path = d.Path("small.gif");
    ASSERT_TRUE(phototest::WriteBytes(path, ToBytes(gif.bytes())));
    const QImage picture = ReadPicture(path);
    ASSERT_EQ(picture.size(), QSize(4, 2));
    const QRgb k = qRgb(0, 0, 0), r = qRgb(255, 0, 0);
    EXPECT_EQ(picture.pixel(0, 0), k);
    EXPECT_EQ(picture.pixel(1, 1), k);
    EXPECT_EQ(picture.pixel(2, 0), r);
    EXPECT_EQ(picture.pixel(3, 0), k);
    EXPECT_EQ(picture.pixel(2, 1), r);
    EXPECT_EQ(picture.pixel(3, 1), r);
    const std::unique_ptr<GifFirstFrame> first = ComposeGifFirstFrame(path, DefaultPictureBudget());
    ASSERT_TRUE(first);
    EXPECT_EQ(first->picture.convertToFormat(QImage::Format_RGB32), picture);
    EXPECT_EQ(first->delay, 10);
}

TEST(GifPages, GifsPromisingMoreThanTheBudgetShowNowhere)
{
    Dir d;
    const struct {
        const char* name;
        Bytes bytes;
    } cases[] = {
        // 4 gigapixels of screen.
        {"65535 x 65535 screen",
         GifBuilder().Screen(65535, 65535, {Rgb{255, 0, 0}, Rgb{0, 0, 255}}).Image({0, 0, 1, 1, false, {}, 2}, {1}).Trailer().bytes()},
        // A frame of 400 megapixels on a screen of one pixel.
        {"20000 x 20000 frame",
         GifBuilder().Screen(1, 1, {Rgb{255, 0, 0}, Rgb{0, 0, 255}}).Descriptor({0, 0, 20000, 20000, false, {}, 2}).Raw({2, 2, 0x4C, 0x01, 0, 0x3B}).bytes()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = d.Path("bomb.gif");
        ASSERT_TRUE(phototest::WriteBytes(path, ToBytes(c.bytes)));
        EXPECT_TRUE(RenderPage(path, {QSize(200, 150), 1.0, false, 0xFFFFFFFFu}).isNull());
        EXPECT_FALSE(ComposeGifFirstFrame(path, DefaultPictureBudget()));
    }
    // The budget is the one given: the big GIF needs about 512 MB.
    const std::string big = d.Path("big.gif");
    ASSERT_TRUE(phototest::WriteBytes(big, BigGif()));
    PictureBudget small = DefaultPictureBudget();
    small.bytes = 256u << 20;
    EXPECT_FALSE(ComposeGifFirstFrame(big, small));
    small.bytes = 512u << 20;
    EXPECT_TRUE(ComposeGifFirstFrame(big, small));
}

}  // namespace
}  // namespace marlowen
