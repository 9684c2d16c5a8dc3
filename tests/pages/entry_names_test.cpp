// A name holding a NUL byte names no file, though the system would read it
// up to that byte: every reader of an entry's picture refuses it, so the
// page and the viewer show the fallback picture instead of the file the
// name begins with.

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "gif_builder.h"
#include "pages/page_picture.h"
#include "formats/picture_loader.h"
#include "pages/viewer_picture.h"
#include "photo_fixture.h"

namespace marlowen {
namespace {

using namespace phototest;

TEST(EntryNames, ANameHoldingANulIsNoPictureThoughItsStartIsOne)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string folder = dir.path().toStdString() + "/";
    ASSERT_TRUE(WritePhoto(folder + "beach.jpg", 640, 480, 1));
    giftest::GifBuilder gif;
    gif.Screen(2, 2, {giftest::Rgb{}, giftest::Rgb{255, 0, 0}}).Image({0, 0, 2, 2, false, {}, 2}, {1, 1, 1, 1}).Trailer();
    ASSERT_TRUE(WriteBytes(folder + "anim.gif", QByteArray(reinterpret_cast<const char*>(gif.bytes().data()),
                                                           static_cast<qsizetype>(gif.bytes().size()))));
    const PageLook look{QSize(200, 150), 1.0, false, 0xFFFFFFFFu};
    const ViewerScreen screen{QRect(0, 0, 1024, 768), 1.0};
    using namespace std::string_literals;
    for (const std::string& start : {folder + "beach.jpg", folder + "anim.gif"}) {
        // The readable start alone, so that what follows proves the NUL.
        ASSERT_TRUE(PictureSize(start).isValid()) << start;
        ASSERT_FALSE(RenderPage(start, look).isNull()) << start;
        for (const std::string& tail : {"\0../../etc/passwd"s, "\0"s, "\0.jpg"s}) {
            const std::string name = start + tail;
            SCOPED_TRACE(start + " followed by a NUL and " + tail.substr(1));
            EXPECT_FALSE(PictureSize(name).isValid());
            EXPECT_TRUE(ReadPicture(name).isNull());
            EXPECT_TRUE(ReadPictureScaled(name, QSize(64, 48)).isNull());
            PageSource source = PageSource::Thumbnail;
            EXPECT_TRUE(RenderPage(name, look, &source).isNull());
            EXPECT_EQ(source, PageSource::None);
            EXPECT_TRUE(PictureForViewer(name, screen).isNull());
        }
    }
}

}  // namespace
}  // namespace marlowen
