// Why a picture cannot be shown: the reason the reader finds on its way
// through the file, and the words the user is told.

#include <gtest/gtest.h>

#include <QByteArray>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "bmp_fixture.h"
#include "bomb_fixture.h"
#include "file_change.h"
#include "pages/page_cache.h"
#include "pages/page_picture.h"
#include "formats/picture_loader.h"

namespace marlowen {
namespace {

using Kind = PictureFailure::Kind;
using Limit = PictureFailure::Limit;

class Scratch {
public:
    Scratch()
    {
        char name[] = "/tmp/marlowen-failure-XXXXXX";
        dir_ = ::mkdtemp(name);
    }
    ~Scratch() { std::system(("rm -rf '" + dir_ + "'").c_str()); }
    std::string Path(const std::string& name) const { return dir_ + "/" + name; }

private:
    std::string dir_;
};

std::string Write(const Scratch& scratch, const std::string& name, const QByteArray& bytes)
{
    const std::string path = scratch.Path(name);
    EXPECT_TRUE(bmptest::WriteFile(path, bytes)) << path;
    return path;
}

// A file of `length` bytes that starts with `start` and is a hole after it.
std::string Sparse(const Scratch& scratch, const std::string& name, const QByteArray& start, off_t length)
{
    const std::string path = Write(scratch, name, start);
    EXPECT_EQ(::truncate(path.c_str(), length), 0) << path;
    return path;
}

// Where the first scan of a JPEG starts (its FF DA marker), or -1.
qsizetype FirstScanAt(const QByteArray& jpeg)
{
    for (qsizetype i = 2; i + 3 < jpeg.size();) {
        if (static_cast<unsigned char>(jpeg[i]) != 0xFF)
            return -1;
        if (static_cast<unsigned char>(jpeg[i + 1]) == 0xDA)
            return i;
        i += 2 + (static_cast<unsigned char>(jpeg[i + 2]) << 8 | static_cast<unsigned char>(jpeg[i + 3]));
    }
    return -1;
}

// A progressive JPEG whose last scan is repeated until it holds `scans`.
QByteArray WithScans(int scans)
{
    const QByteArray jpeg = bombtest::SmallJpeg(true);
    const qsizetype last = jpeg.lastIndexOf(QByteArray("\xFF\xDA", 2));
    const qsizetype end = jpeg.lastIndexOf(QByteArray("\xFF\xD9", 2));
    const QByteArray scan = jpeg.mid(last, end - last);
    QByteArray out = jpeg.left(end);
    for (int n = static_cast<int>(jpeg.count(QByteArray("\xFF\xDA", 2))); n < scans; ++n)
        out += scan;
    return out + jpeg.mid(end);
}

// A baseline JPEG with `count` empty comments before its frame.
QByteArray WithComments(int count)
{
    const QByteArray jpeg = bombtest::SmallJpeg(false);
    QByteArray out = jpeg.left(2);
    for (int i = 0; i < count; ++i)
        out += QByteArray("\xFF\xFE\x00\x02", 4);
    return out + jpeg.mid(2);
}

// A progressive JPEG of width x height whose components are all sampled
// 1 x 1, so that its coefficients take 6 bytes a pixel.
QByteArray FullColourBomb(int width, int height)
{
    QByteArray jpeg = bombtest::JpegBomb(width, height, true);
    const qsizetype sof = bombtest::FrameHeaderAt(jpeg);
    const int count = static_cast<unsigned char>(jpeg[sof + 9]);
    for (int c = 0; c < count; ++c)
        jpeg[sof + 11 + 3 * c] = 0x11;
    return jpeg;
}

struct Case {
    const char* what;
    std::string path;
    Kind kind;
    Limit limit;
    std::int64_t width, height;
    std::string words;  // what the user reads, in full
};

TEST(PictureFailure, EachRefusedPictureSaysWhy)
{
    Scratch s;
    ASSERT_FALSE(s.Path("").empty());
    const QByteArray jpeg = bombtest::SmallJpeg(false);
    const std::string unreadable = Write(s, "locked.jpg", jpeg);
    ASSERT_EQ(::chmod(unreadable.c_str(), 0), 0);
    ASSERT_EQ(::mkdir(s.Path("folder.jpg").c_str(), 0755), 0);
    const std::string sof0 = Write(s, "zero-height.jpg", bombtest::WithFrameSize(jpeg, 64, 0));
    const std::string over = "over the picture budget: ";
    const Case cases[] = {
        {"missing", s.Path("gone.jpg"), Kind::NotFound, Limit::None, 0, 0, "not found: there is no file by this name"},
        {"missing folder on the way", s.Path("gone/x.jpg"), Kind::NotFound, Limit::None, 0, 0,
         "not found: there is no file by this name"},
        {"unreadable", unreadable, Kind::NotAllowed, Limit::None, 0, 0, "not allowed to read it"},
        {"a folder", s.Path("folder.jpg"), Kind::NotAFile, Limit::None, 0, 0,
         "not a file: a folder, a device or a pipe has this name"},
        {"a NUL byte in the name", Write(s, "a.jpg", jpeg) + std::string("\0/../a.jpg", 10), Kind::BadName,
         Limit::None, 0, 0, "no file can have this name: it holds a NUL character"},
        {"JPEG cut before its first scan", Write(s, "cut.jpg", jpeg.left(FirstScanAt(jpeg))), Kind::Incomplete,
         Limit::None, 0, 0, "not complete: the file ends before its picture does"},
        {"GIF cut in its header", Write(s, "cut.gif", QByteArray("GIF89a\x10\x00", 8)), Kind::Incomplete,
         Limit::None, 0, 0, "not complete: the file ends before its picture does"},
        {"JPEG frame of no height", sof0, Kind::Damaged, Limit::None, 0, 0,
         "damaged: what the file holds makes no picture"},
        {"BMP header of nonsense", Write(s, "junk.bmp", QByteArray("BM\x01\x02\x03\x04\x05\x06", 8)), Kind::Damaged,
         Limit::None, 0, 0, "damaged: what the file holds makes no picture"},
        {"text under a picture's name", Write(s, "text.png", "not a picture at all"), Kind::Damaged, Limit::None, 0,
         0, "damaged: what the file holds makes no picture"},
        {"JPEG promising 40000 x 40000", Write(s, "bomb.jpg", bombtest::JpegBomb(40000, 40000, false)),
         Kind::OverBudget, Limit::Pixels, 40000, 40000,
         over + "it promises 40000 \u00d7 40000 pixels, more than the 256 megapixels a picture may have"},
        {"progressive JPEG of too little data", Write(s, "thin.jpg", bombtest::JpegBomb(8000, 8000, true)),
         Kind::OverBudget, Limit::CodedData, 8000, 8000, ""},
        {"progressive JPEG of 16000 x 16000 at full colour", Write(s, "fat.jpg", FullColourBomb(16000, 16000)),
         Kind::OverBudget, Limit::Memory, 16000, 16000, ""},
        {"65 scans", Write(s, "scans.jpg", WithScans(65)), Kind::OverBudget, Limit::Scans, 64, 64,
         over + "it promises 64 \u00d7 64 pixels, and it is coded in more than 64 scans, each a pass over them"},
        {"1025 segments before the frame", Write(s, "segments.jpg", WithComments(1025)), Kind::OverBudget,
         Limit::Segments, 0, 0, over + "it holds more than 1024 segments before its first pixel"},
        {"65 MiB hole before the frame", Sparse(s, "hole.jpg", QByteArray("\xFF\xD8", 2), off_t{65} << 20),
         Kind::OverBudget, Limit::BytesBeforePixels, 0, 0,
         over + "it holds more than 64 MiB of metadata or empty space before its first pixel"},
        {"file over 1 GiB", Sparse(s, "long.jpg", jpeg, (off_t{1} << 30) + 1), Kind::OverBudget, Limit::FileLength,
         0, 0, over + "the file is 1073741825 bytes long, more than the 1 GiB a picture file may be"},
    };
    const filetest::PermissionsHold hold;
    ASSERT_FALSE(filetest::Readable(unreadable)) << "the test cannot make a file it may not read";
    for (const Case& c : cases) {
        PictureFailure failure;
        failure.kind = Kind::Damaged;  // cleared or set by every read
        EXPECT_TRUE(ReadPicture(c.path, &failure).isNull()) << c.what;
        EXPECT_EQ(failure.kind, c.kind) << c.what;
        EXPECT_EQ(failure.limit, c.limit) << c.what;
        EXPECT_EQ(failure.width, c.width) << c.what;
        EXPECT_EQ(failure.height, c.height) << c.what;
        if (!c.words.empty()) {
            EXPECT_EQ(DescribePictureFailure(failure), c.words) << c.what;
        }
        // The page says the same, found on its way through the file.
        PictureFailure page;
        EXPECT_TRUE(RenderPage(c.path, PageLook{QSize(300, 200)}, nullptr, nullptr, &page).isNull()) << c.what;
        EXPECT_EQ(page, failure) << c.what;
    }
}

TEST(PictureFailure, OverBudgetNamesTheAmounts)
{
    Scratch s;
    PictureFailure thin, fat, longFile;
    ReadPicture(Write(s, "thin.jpg", bombtest::JpegBomb(8000, 8000, true)), &thin);
    const std::string text = DescribePictureFailure(thin);
    EXPECT_EQ(text.rfind("over the picture budget: it promises 8000 \u00d7 8000 pixels, and its data (", 0), 0u) << text;
    EXPECT_NE(text.find(" bytes) is too short to code them"), std::string::npos) << text;

    // 16000 x 16000 at three components of 2 bytes a coefficient: 1.4 GiB.
    ReadPicture(Write(s, "fat.jpg", FullColourBomb(16000, 16000)), &fat);
    EXPECT_EQ(fat.amount, 1536000000u);
    EXPECT_EQ(DescribePictureFailure(fat).rfind(
                  "over the picture budget: it promises 16000 \u00d7 16000 pixels, and its decoder would need 1.4 GiB, "
                  "more than the ",
                  0),
              0u)
        << DescribePictureFailure(fat);

    ReadPicture(Sparse(s, "long.jpg", bombtest::SmallJpeg(false), off_t{3} << 29), &longFile);
    EXPECT_EQ(longFile.amount, 3u << 29);
    EXPECT_EQ(DescribePictureFailure(longFile),
              "over the picture budget: the file is 1610612736 bytes long, more than the 1 GiB a picture file may be");
}

TEST(PictureFailure, APictureReadClearsTheReason)
{
    Scratch s;
    const std::string path = Write(s, "fine.jpg", bombtest::SmallJpeg(false));
    PictureFailure failure;
    failure.kind = Kind::NotFound;
    EXPECT_FALSE(ReadPicture(path, &failure).isNull());
    EXPECT_FALSE(failure.Failed());
    failure.kind = Kind::NotFound;
    EXPECT_FALSE(RenderPage(path, PageLook{QSize(300, 200)}, nullptr, nullptr, &failure).isNull());
    EXPECT_FALSE(failure.Failed());
    EXPECT_EQ(DescribePictureFailure(failure), "");
}

// The reason travels with the page its worker made: the user-interface
// thread reads it from the cache, never from the file.
TEST(PictureFailure, TheCacheKeepsTheReasonItsWorkerFound)
{
    Scratch s;
    const PageLook look{QSize(300, 200)};
    const std::string missing = s.Path("gone.jpg");
    const std::string bomb = Write(s, "bomb.jpg", bombtest::JpegBomb(40000, 30000, false));
    const std::string fine = Write(s, "fine.jpg", bombtest::SmallJpeg(false));
    PageCache cache;
    EXPECT_FALSE(cache.FailureOf(missing).Failed());  // nothing made yet
    cache.Prefetch({missing, bomb, fine}, look);
    cache.WaitForIdle();
    EXPECT_EQ(cache.FailureOf(missing).kind, Kind::NotFound);
    const PictureFailure over = cache.FailureOf(bomb);
    EXPECT_EQ(over.kind, Kind::OverBudget);
    EXPECT_EQ(over.limit, Limit::Pixels);
    EXPECT_EQ(over.width, 40000);
    EXPECT_EQ(over.height, 30000);
    EXPECT_FALSE(cache.FailureOf(fine).Failed());

    // The file appears: the reason stays that of the page made, until the
    // page is made again.
    Write(s, "gone.jpg", bombtest::SmallJpeg(false));
    EXPECT_EQ(cache.FailureOf(missing).kind, Kind::NotFound);
    EXPECT_FALSE(cache.Take(missing, look).isNull());
    EXPECT_FALSE(cache.FailureOf(missing).Failed());
}

}  // namespace
}  // namespace marlowen
