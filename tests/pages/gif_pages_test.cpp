// Pages of GIF files come from the program's own decoder's first frame, the
// frame the viewer starts from, under the same budget: a GIF larger than the
// toolkit's reader takes shows on its page as in the viewer, and a GIF whose
// header promises too much shows on neither.

#include <gtest/gtest.h>


#include "big_gif_fixture.h"
#include "formats/gif_first_frame.h"
#include "pages/page_picture.h"
#include "formats/picture_loader.h"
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

TEST(GifPages, TheBudgetHoldsAGifToEightBytesAPixelOfItsScreen)
{
    // The screen (3 bytes a pixel), the colour indices of a first frame as
    // large (1) and the picture handed on (4): 11585 x 11585 fits in 1 GiB,
    // 11586 x 11586 does not.
    const PictureBudget budget;  // 1 GiB
    for (const auto& [side, fits] : {std::pair{11585, true}, std::pair{11586, false}, std::pair{12000, false}}) {
        const Bytes gif = GifBuilder().Screen(side, side, {Rgb{}, Rgb{}}).Trailer().bytes();
        MemoryByteSource source(gif.data(), gif.size());
        const PictureHeader header = ReadPictureHeader(source, budget);
        EXPECT_EQ(WithinBudget(header, budget), fits) << side;
    }
}

TEST(GifPages, AGifWithinTheBudgetShowsWhateverItsSizeAndOneBeyondItNowhere)
{
    // A 10000 x 10000 screen takes 300 MB of screen and 800 MB in all,
    // within 1 GiB; 12000 x 12000 takes 1,152 MB. One red pixel each.
    Dir d;
    const PictureBudget budget;  // 1 GiB
    const std::vector<Rgb> lut = {Rgb{}, Rgb{255, 0, 0}};
    const std::string big = d.Path("big.gif"), over = d.Path("over.gif");
    ASSERT_TRUE(phototest::WriteBytes(big, ToBytes(GifBuilder().Screen(10000, 10000, lut).Image({0, 0, 1, 1, false, {}, 2}, {1}).Trailer().bytes())));
    ASSERT_TRUE(phototest::WriteBytes(over, ToBytes(GifBuilder().Screen(12000, 12000, lut).Image({0, 0, 1, 1, false, {}, 2}, {1}).Trailer().bytes())));
    const std::unique_ptr<GifFirstFrame> first = ComposeGifFirstFrame(big, budget);
    ASSERT_TRUE(first);
    ASSERT_EQ(first->picture.size(), QSize(10000, 10000));
    EXPECT_EQ(first->picture.pixel(0, 0) | 0xFF000000u, qRgb(255, 0, 0));
    EXPECT_EQ(first->picture.pixel(9999, 9999) | 0xFF000000u, qRgb(0, 0, 0));
    EXPECT_FALSE(ComposeGifFirstFrame(over, budget));
}

}  // namespace
}  // namespace marlowen
