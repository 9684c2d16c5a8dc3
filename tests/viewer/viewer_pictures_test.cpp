// Pictures from anywhere in the viewer: it reads a file as its page does, so
// the two agree. A top-down BMP stands upright, pixels a run-length BMP
// leaves unset are the same fixed colour in the window and on the
// clipboard, a decompression bomb opens the fallback picture, and a GIF too
// large for the toolkit's reader plays as its page shows it.

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QTest>
#include <cstdlib>
#include <cstring>

#include "big_gif_fixture.h"
#include "bmp_fixture.h"
#include "bomb_fixture.h"
#include "pages/page_picture.h"
#include "formats/picture_loader.h"
#include "platform/program_folder.h"
#include "viewer/form4.h"
#include "../support/program_fixture.h"
#include "../support/wait.h"

namespace marlowen {
namespace {

using testing::ProgramFixture;

void SetAlbum(ProgramFixture& f, const std::vector<std::string>& names)
{
    Album album;
    for (const std::string& name : names)
        album.Append(name, f.scratch.Path());
    f.form3->List1->ReplaceAlbum(album);
}

Form4* Viewer(ProgramFixture& f)
{
    return qobject_cast<Form4*>(f.app.form4.data());
}

// Opens entry 0 (the left page after "Ok") in the viewer.
Form4* OpenLeftPage(ProgramFixture& f)
{
    f.form3->Command3_Click();
    f.form1->PagESQ_Click();
    return Viewer(f);
}

constexpr QRgb kRed = 0xFFFF0000u, kBlue = 0xFF0000FFu;

TEST(ViewerPictures, ATopDownBmpStandsUprightOnItsPageAndInTheViewer)
{
    ProgramFixture f;
    // 40 x 20, stored top first: the upper half red, the lower half blue.
    QByteArray rows;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x)
            rows += y < 10 ? bmptest::Bytes({0, 0, 255}) : bmptest::Bytes({255, 0, 0});
    ASSERT_TRUE(bmptest::WriteFile(f.scratch.Path("topdown.bmp"), bmptest::Bmp({40, -20, 24, 0, 40, {}, {}, rows})));
    SetAlbum(f, {"topdown.bmp"});
    Form4* v = OpenLeftPage(f);
    ASSERT_TRUE(v);
    const QImage page = f.form1->PagESQ->Picture();
    EXPECT_EQ(page.pixel(page.width() / 2, 5), kRed);
    EXPECT_EQ(page.pixel(page.width() / 2, page.height() - 5), kBlue);
    EXPECT_EQ(f.app.state.ViewPath, f.scratch.Path("topdown.bmp"));
    EXPECT_EQ(v->size(), QSize(40, 20));
    EXPECT_EQ(v->Drawing().pixel(20, 2), kRed);
    EXPECT_EQ(v->Drawing().pixel(20, 17), kBlue);
}

TEST(ViewerPictures, PixelsAnRleBmpLeavesUnsetAreOneColourOnScreenAndOnTheClipboard)
{
    // 40 x 30, 8 bits, run-length coded: ten red pixels at the start of
    // the bottom row, then the end of the bitmap. Palette entry 0 is the
    // fill; every other entry differs from it.
    std::vector<std::uint32_t> palette{0x102030, 0xFF0000};
    for (int i = 2; i < 256; ++i)
        palette.push_back(static_cast<std::uint32_t>(0x808000 + i));
    const QByteArray rle = bmptest::Bmp({40, 30, 8, 1, 40, palette, {}, bmptest::Bytes({10, 1, 0, 1})});
    const QRgb fill = 0xFF102030u;
    for (int run = 0; run < 3; ++run) {
        SCOPED_TRACE(run);
        ProgramFixture f;
        ASSERT_TRUE(bmptest::WriteFile(f.scratch.Path("rle.bmp"), rle));
        SetAlbum(f, {"rle.bmp"});
        // Whatever was in memory before must not show.
        for (int pattern = 0xA5; pattern < 0xA9; ++pattern) {
            void* p = std::malloc(40 * 30 * 4);
            std::memset(p, pattern, 40 * 30 * 4);
            std::free(p);
        }
        Form4* v = OpenLeftPage(f);
        ASSERT_TRUE(v);
        ASSERT_EQ(v->size(), QSize(40, 30));
        EXPECT_EQ(v->Drawing().pixel(5, 29), kRed);
        EXPECT_EQ(v->Drawing().pixel(30, 29), fill);
        EXPECT_EQ(v->Drawing().pixel(20, 5), fill);
        const QImage page = f.form1->PagESQ->Picture();
        EXPECT_EQ(page.pixel(page.width() / 2, page.height() / 3), fill);

        QGuiApplication::clipboard()->clear();
        QTest::keyClick(v, Qt::Key_C);
        const QImage copied = QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(copied.size(), QSize(40, 30));
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x)
                ASSERT_EQ(copied.pixel(x, y), y == 29 && x < 10 ? kRed : fill) << x << ", " << y;
    }
}

TEST(ViewerPictures, ABombOpensTheFallbackPicture)
{
    for (bool progressive : {true, false}) {
        SCOPED_TRACE(progressive ? "progressive" : "baseline");
        ProgramFixture f;
        ASSERT_TRUE(bmptest::WriteFile(f.scratch.Path("bomb.jpg"), bombtest::JpegBomb(40000, 40000, progressive)));
        SetAlbum(f, {"bomb.jpg"});
        Form4* v = OpenLeftPage(f);
        ASSERT_TRUE(v);
        EXPECT_EQ(f.app.state.ViewPath, FallbackPicturePath());
        EXPECT_EQ(v->size(), PictureSize(FallbackPicturePath()));
        // The page shows the fallback picture too.
        const QImage fallbackPage = RenderPage(FallbackPicturePath(), f.form2->CurrentPageLook());
        ASSERT_FALSE(fallbackPage.isNull());
        EXPECT_EQ(f.form1->PagESQ->Picture(), fallbackPage);
    }
}

TEST(ViewerPictures, AGifTooLargeForTheToolkitPlaysAsItsPageShowsIt)
{
    ProgramFixture f;
    const QByteArray gif = giftest::BigGif();
    ASSERT_TRUE(bmptest::WriteFile(f.scratch.Path("big.gif"), gif));
    SetAlbum(f, {"big.gif"});
    f.form3->Command3_Click();
    // The page: red, with the blue square in its top-left corner.
    const QImage page = f.form1->PagESQ->Picture();
    EXPECT_EQ(page.pixel(page.width() / 2, page.height() / 2), kRed);
    EXPECT_EQ(page.pixel(3, 3), kBlue);
    f.form1->PagESQ_Click();
    Form4* v = Viewer(f);
    ASSERT_TRUE(v);
    ASSERT_TRUE(testing::WaitFor([&] { return !f.app.state.LoadingGif; }, 20000));
    EXPECT_TRUE(v->IsGif());
    EXPECT_EQ(f.app.state.ViewPath, f.scratch.Path("big.gif"));
    const QImage shown = v->Drawing();
    EXPECT_EQ(shown.pixel(shown.width() / 2, shown.height() / 2), kRed);
    EXPECT_EQ(shown.pixel(3, 3), kBlue);
}

}  // namespace
}  // namespace marlowen
