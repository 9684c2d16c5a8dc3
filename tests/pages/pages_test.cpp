#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <filesystem>
#include <fstream>

#include "formats/completeness.h"
#include "pages/page_fitting.h"
#include "formats/picture_loader.h"
#include "platform/canvas.h"
#include "platform/program_folder.h"

namespace marlowen {
namespace {

namespace fs = std::filesystem;

class TempDir {
public:
    TempDir()
    {
        // The process id keeps test programs running side by side apart, and the counter does the
        // same for several folders within one process.
        path_ = fs::temp_directory_path() / ("pages-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++));
        fs::create_directories(path_);
    }
    ~TempDir() { fs::remove_all(path_); }
    std::string File(const std::string& name, const std::string& bytes) const
    {
        const std::string p = (path_ / name).string();
        // The unnamed stream closes at the end of this statement, so the bytes are in the file
        // before its path is returned.
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }
    std::string Path(const std::string& name) const { return (path_ / name).string(); }

private:
    static inline int counter_ = 0;
    fs::path path_;
};

TEST(IsPictureComplete, DecidesByEndingAndLastBytes)
{
    TempDir dir;
    const std::string gifTail("GIF89a...\x00\x3b", 11);
    const struct {
        const char* name;
        std::string bytes;
        bool complete;
    } cases[] = {
        {"a.gif", gifTail, true},
        {"b.GIF", gifTail, true},
        {"c.Gif", std::string("GIF89a..\x01\x3b", 10), false},  // 3B without the block terminator
        {"d.gif", std::string("GIF89a..\x00\x00", 10), false},
        {"e.jpg", std::string("\xff\xd8....\xff\xd9", 8), true},
        {"f.JPG", std::string("\xff\xd8....\xff\xd9", 8), true},
        {"g.jpg", std::string("\xff\xd8....\xff", 7), false},  // cut short
        {"h.jpeg", std::string("\xff\xd8....\xff\xd9", 8), true},
        {"h2.JPE", std::string("\xff\xd8....\xff\xd9", 8), true},
        {"h3.jfif", std::string("\xff\xd8....\xff", 7), false},
        {"h4.jpeg.txt", std::string("\xff\xd8....\xff\xd9", 8), false},
        {"i.bmp", "BM broken", true},
        {"j.BmP", "xx", true},
        {"k.err", "anything", true},
        {"l.png", "\x89PNG....", false},
        {"noext", std::string("\xff\xd9", 2), false},
        {"m.bmp", "B", false},  // shorter than two bytes
        {"n.gif", "", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsPictureComplete(dir.File(c.name, c.bytes)), c.complete) << c.name;
}

TEST(IsPictureComplete, UnreadableFilesAnswerFalse)
{
    TempDir dir;
    EXPECT_FALSE(IsPictureComplete(dir.Path("missing.bmp")));
    fs::create_directories(dir.Path("folder.jpg"));
    EXPECT_FALSE(IsPictureComplete(dir.Path("folder.jpg")));
    EXPECT_FALSE(IsPictureComplete(""));
}

// Each side is divided by the larger of rx = sw / 200 and ry = sh / 150. For 50 x 30 these are
// 0.25 and 0.2, so the picture becomes 200 x 120 and the spare 30 rows are split into 15 above and
// 15 below.
TEST(FitPicture, KeepsAspectCentredWithTheLargerRatio)
{
    const struct {
        int sw, sh;
        FitRect want;
    } cases[] = {
        {400, 100, {0, 50, 200, 50}},    // rx = 2 wins
        {100, 300, {75, 0, 50, 150}},    // ry = 2 wins
        {200, 150, {0, 0, 200, 150}},    // equal ratios: width's
        {50, 30, {0, 15, 200, 120}},     // enlarged: rx = 0.25 wins
    };
    for (const auto& c : cases) {
        const FitRect r = FitPicture(c.sw, c.sh, 200, 150, true);
        EXPECT_FLOAT_EQ(r.x, c.want.x) << c.sw << "x" << c.sh;
        EXPECT_FLOAT_EQ(r.y, c.want.y) << c.sw << "x" << c.sh;
        EXPECT_FLOAT_EQ(r.w, c.want.w) << c.sw << "x" << c.sh;
        EXPECT_FLOAT_EQ(r.h, c.want.h) << c.sw << "x" << c.sh;
    }
}

TEST(FitPicture, WithoutAspectFillsThePage)
{
    const FitRect r = FitPicture(400, 100, 200, 150, false);
    EXPECT_EQ(r.x, 0);
    EXPECT_EQ(r.y, 0);
    EXPECT_EQ(r.w, 200);
    EXPECT_EQ(r.h, 150);
}

TEST(DrawFitted, AspectLeavesMarginsInTheBackground)
{
    QImage picture(400, 100, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QImage page(200, 150, QImage::Format_RGB32);
    page.fill(Qt::white);
    // The picture covers rows 50 to 99, and the rows outside keep the white that was filled in
    // beforehand.
    ASSERT_TRUE(DrawFitted(page, picture, true));
    EXPECT_EQ(page.pixel(100, 20), qRgb(255, 255, 255));  // top margin
    EXPECT_EQ(page.pixel(100, 75), qRgb(255, 0, 0));
    EXPECT_EQ(page.pixel(100, 130), qRgb(255, 255, 255));  // bottom margin

    page.fill(Qt::white);
    ASSERT_TRUE(DrawFitted(page, picture, false));
    // Row 2 lay in the margin before, so red here shows that the picture now fills the height.
    EXPECT_EQ(page.pixel(100, 2), qRgb(255, 0, 0));
    EXPECT_FALSE(DrawFitted(page, QImage(), false));
}

TEST(LoadImageFile, LoadsBmpJpegAndGifFirstFrame)
{
    TempDir dir;
    QImage img(30, 20, QImage::Format_RGB32);
    img.fill(qRgb(0, 128, 255));
    for (const char* name : {"p.bmp", "p.jpg"}) {
        ASSERT_TRUE(img.save(QString::fromStdString(dir.Path(name))));
        Canvas target;
        target.SetAutoSize(true);
        // The path is a variable because LoadImageFile may change it; a successful load must leave
        // it as it was.
        std::string path = dir.Path(name);
        EXPECT_TRUE(LoadImageFile(target, path)) << name;
        EXPECT_EQ(path, dir.Path(name)) << name;
        EXPECT_EQ(target.Picture().size(), QSize(30, 20)) << name;
        EXPECT_EQ(target.size(), QSize(30, 20)) << name;  // auto-size
    }
    // A one-pixel GIF89a, built byte by byte.
    const std::string gif("GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\x00\x00\x00\x00\x00"
                          ",\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00;",
                          35);
    std::string path = dir.File("one.gif", gif);
    Canvas target;
    ASSERT_TRUE(LoadImageFile(target, path));
    EXPECT_EQ(target.Picture().pixel(0, 0), qRgb(255, 0, 0));
}

TEST(LoadImageFile, FailureSwitchesThePathToTheFallbackPicture)
{
    TempDir dir;
    std::string path = dir.File("broken.jpg", "not a picture");
    Canvas target;
    const QString none = QCoreApplication::applicationDirPath() + "/none.err";
    // The result is true although the file is broken, since the fallback loaded. A caller learns
    // of the failure from the changed path.
    EXPECT_TRUE(LoadImageFile(target, path));
    EXPECT_EQ(QString::fromStdString(path), none);
    // The picture is the fallback file's, pixel for pixel.
    const QImage expected = QImage(none, "PNG").convertToFormat(QImage::Format_RGB32);
    // Stops here if the fallback file is missing, as a null image has no size.
    ASSERT_EQ(expected.size(), QSize(200, 150));
    EXPECT_EQ(target.Picture().convertToFormat(QImage::Format_RGB32), expected);

    std::string empty;
    // The canvas holds a picture before the call, so an empty one afterwards shows that an empty
    // path clears it.
    target.SetPicture(QImage(5, 5, QImage::Format_RGB32));
    EXPECT_FALSE(LoadImageFile(target, empty));
    EXPECT_TRUE(empty.empty());  // an empty path is no failure
    EXPECT_FALSE(target.HasPicture());
}

}  // namespace
}  // namespace marlowen
