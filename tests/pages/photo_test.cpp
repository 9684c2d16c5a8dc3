// Photographs on pages: upright by their EXIF orientation, decoded at the
// size they are shown, shrunk by area averaging, and prepared ahead.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QImageReader>
#include <QTemporaryDir>
#include <QThread>
#include <cmath>

#include "pages/page_cache.h"
#include "pages/page_fitting.h"
#include "pages/page_picture.h"
#include "formats/picture_loader.h"
#include "file_change.h"
#include "photo_fixture.h"

namespace marlowen {
namespace {

using namespace phototest;

struct Dir {
    QTemporaryDir dir;
    std::string Path(const char* name) const { return QDir(dir.path()).filePath(name).toStdString(); }
};

bool Near(QRgb a, QRgb b, int tolerance = 40)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

// Stored pixels in four quadrants: red, green / blue, white.
QImage Quadrants(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool right = x >= w / 2, bottom = y >= h / 2;
            img.setPixel(x, y, bottom ? (right ? qRgb(255, 255, 255) : qRgb(0, 0, 255))
                                      : (right ? qRgb(0, 255, 0) : qRgb(255, 0, 0)));
        }
    return img;
}

constexpr QRgb kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u, kBlue = 0xFF0000FFu, kWhite = 0xFFFFFFFFu;

// What a viewer shows in its top-left and top-right corners for each
// orientation of a 256 x 128 picture stored as Quadrants.
struct OrientationCase {
    int orientation;
    int width, height;  // upright
    QRgb topLeft, topRight;
};
const OrientationCase kOrientations[] = {
    {1, 256, 128, kRed, kGreen},   {2, 256, 128, kGreen, kRed},  {3, 256, 128, kWhite, kBlue},
    {4, 256, 128, kBlue, kWhite},  {5, 128, 256, kRed, kBlue},   {6, 128, 256, kBlue, kRed},
    {7, 128, 256, kWhite, kGreen}, {8, 128, 256, kGreen, kWhite},
};

TEST(Orientation, EveryExifOrientationIsShownUprightEverywhere)
{
    Dir d;
    const QImage stored = Quadrants(256, 128);
    for (const OrientationCase& c : kOrientations) {
        const std::string path = d.Path(("o" + std::to_string(c.orientation) + ".jpg").c_str());
        ASSERT_TRUE(WriteBytes(path, Jpeg(stored, c.orientation, 95)));
        SCOPED_TRACE("orientation " + std::to_string(c.orientation));

        // The natural size comes upright from the header.
        EXPECT_EQ(PictureSize(path), QSize(c.width, c.height));

        const QImage full = ReadPicture(path);
        ASSERT_EQ(full.size(), QSize(c.width, c.height));
        EXPECT_TRUE(Near(full.pixel(8, 8), c.topLeft));
        EXPECT_TRUE(Near(full.pixel(c.width - 9, 8), c.topRight));

        // A quarter size goes through the decoder's own scaling.
        const QImage small = ReadPictureScaled(path, QSize(c.width / 4, c.height / 4));
        ASSERT_EQ(small.size(), QSize(c.width / 4, c.height / 4));
        EXPECT_TRUE(Near(small.pixel(3, 3), c.topLeft));
        EXPECT_TRUE(Near(small.pixel(c.width / 4 - 4, 3), c.topRight));

        // A page with "Aspect Rate": the picture is centred in its upright shape.
        const QImage page = RenderPage(path, {QSize(200, 150), 1.0, true, 0xFF808080u});
        ASSERT_EQ(page.size(), QSize(200, 150));
        if (c.width > c.height) {
            // 200 x 100 at (0, 25): grey above and below.
            EXPECT_EQ(page.pixel(100, 10), 0xFF808080u);
            EXPECT_TRUE(Near(page.pixel(5, 30), c.topLeft));
            EXPECT_TRUE(Near(page.pixel(194, 30), c.topRight));
        } else {
            // 75 x 150 at (62.5, 0): grey left and right.
            EXPECT_EQ(page.pixel(30, 75), 0xFF808080u);
            EXPECT_TRUE(Near(page.pixel(68, 5), c.topLeft));
            EXPECT_TRUE(Near(page.pixel(131, 5), c.topRight));
        }
    }
}

// The mean of each block of the full picture: what the page should show.
QImage AreaAverage(const QImage& src, int w, int h)
{
    const int bx = src.width() / w, by = src.height() / h;
    QImage out(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            long r = 0, g = 0, b = 0;
            for (int yy = y * by; yy < (y + 1) * by; ++yy) {
                const auto* line = reinterpret_cast<const QRgb*>(src.constScanLine(yy));
                for (int xx = x * bx; xx < (x + 1) * bx; ++xx) {
                    r += qRed(line[xx]), g += qGreen(line[xx]), b += qBlue(line[xx]);
                }
            }
            const long n = static_cast<long>(bx) * by;
            out.setPixel(x, y, qRgb(static_cast<int>((r + n / 2) / n), static_cast<int>((g + n / 2) / n),
                                    static_cast<int>((b + n / 2) / n)));
        }
    return out;
}

// Circles whose frequency rises to the pixel grid's limit at the corners.
QImage ZonePlate(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    const double rmax2 = (w / 2.0) * (w / 2.0) + (h / 2.0) * (h / 2.0);
    const double k = M_PI / (2 * std::sqrt(rmax2));  // half a cycle per pixel at the corners
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const double dx = x - w / 2.0, dy = y - h / 2.0;
            const int v = static_cast<int>(127.5 + 127.5 * std::cos(k * (dx * dx + dy * dy)));
            line[x] = qRgb(v, v, v);
        }
    }
    return img;
}

TEST(PageQuality, FineDetailMatchesAnAreaAveragedShrink)
{
    Dir d;
    // 20 x 20 picture pixels behind each page pixel.
    const std::string zone = d.Path("zone.jpg"), photo = d.Path("photo.jpg");
    ASSERT_TRUE(WriteBytes(zone, Jpeg(ZonePlate(4000, 3000), 0, 95)));
    ASSERT_TRUE(WriteBytes(photo, Jpeg(UprightScene(4000, 3000), 1, 95)));
    for (const std::string& path : {zone, photo}) {
        QImageReader full(QString::fromStdString(path));
        const QImage reference = AreaAverage(full.read().convertToFormat(QImage::Format_RGB32), 200, 150);
        const QImage page = RenderPage(path, {QSize(200, 150), 1.0, false, 0xFFFFFFFFu});
        ASSERT_EQ(page.size(), QSize(200, 150));
        const double psnr = Psnr(page, reference);
        EXPECT_GE(psnr, 32.0) << path;
        RecordProperty(path == zone ? "zone_plate_psnr" : "photo_psnr", std::to_string(psnr));
    }
}

TEST(PageQuality, HighResolutionPagesGetTheirDevicePixels)
{
    Dir d;
    const std::string path = d.Path("wide.jpg");
    ASSERT_TRUE(WritePhoto(path, 1600, 800, 1));
    // "Aspect Rate" on a 200 x 150 page at twice the pixels: 400 x 200 at (0, 50).
    const QImage page = RenderPage(path, {QSize(200, 150), 2.0, true, 0xFF000000u});
    ASSERT_EQ(page.size(), QSize(400, 300));
    EXPECT_EQ(page.devicePixelRatio(), 2.0);
    EXPECT_EQ(page.pixel(200, 49), 0xFF000000u);
    EXPECT_NE(page.pixel(200, 50), 0xFF000000u);
    EXPECT_NE(page.pixel(200, 249), 0xFF000000u);
    EXPECT_EQ(page.pixel(200, 250), 0xFF000000u);
    EXPECT_TRUE(Near(page.pixel(4, 54), qRgb(220, 30, 30)));  // the marker, top left
}

TEST(PageQuality, UnreadablePicturesGiveNoPage)
{
    Dir d;
    const std::string broken = d.Path("broken.jpg");
    ASSERT_TRUE(WriteBytes(broken, QByteArray("\xFF\xD8\xFF\xE0 not really", 15)));
    const PageLook look{QSize(200, 150), 1.0, false, 0xFFFFFFFFu};
    for (const std::string& path : {broken, d.Path("missing.jpg"), std::string()}) {
        EXPECT_TRUE(RenderPage(path, look).isNull()) << path;
        EXPECT_FALSE(PictureSize(path).isValid()) << path;
        EXPECT_TRUE(ReadPictureScaled(path, QSize(20, 10)).isNull()) << path;
    }
}

PageLook Look() { return {QSize(200, 150), 1.0, true, 0xFFFFFFFFu}; }

TEST(PageCache, PreparesPagesOnAWorkerAndServesThemReady)
{
    Dir d;
    std::vector<std::string> paths;
    for (int i = 0; i < 4; ++i) {
        paths.push_back(d.Path(("p" + std::to_string(i) + ".jpg").c_str()));
        ASSERT_TRUE(WritePhoto(paths.back(), 800 + 40 * i, 600, 1));
    }
    // The pages as they are decoded together with the thumbnails the
    // desktop lacks: once the cache has decoded them, the thumbnails of the
    // photos are written, and later pages come from those.
    std::vector<QImage> decoded;
    for (const std::string& p : paths) {
        ThumbnailImages unsaved;
        decoded.push_back(RenderPage(p, Look(), nullptr, &unsaved));
        EXPECT_FALSE(unsaved.empty()) << p;
    }
    PageCache cache;
    cache.Prefetch(paths, Look());
    cache.WaitForIdle();
    for (size_t i = 0; i < paths.size(); ++i) {
        EXPECT_TRUE(cache.IsReady(paths[i], Look())) << paths[i];
        EXPECT_EQ(cache.Take(paths[i], Look()), decoded[i]) << paths[i];
    }
    // Another look is another page.
    PageLook other = Look();
    other.aspect = false;
    EXPECT_FALSE(cache.IsReady(paths[0], other));
    EXPECT_EQ(cache.Take(paths[0], other), RenderPage(paths[0], other));
}

TEST(PageCache, KeepsAtMostItsCapacityDroppingTheLeastRecentlyUsed)
{
    Dir d;
    std::vector<std::string> paths;
    for (int i = 0; i < 11; ++i) {
        paths.push_back(d.Path(("p" + std::to_string(i) + ".bmp").c_str()));
        QImage img(40, 30, QImage::Format_RGB32);
        img.fill(qRgb(20 * i, 0, 0));
        ASSERT_TRUE(img.save(QString::fromStdString(paths.back())));
    }
    PageCache cache(8);
    cache.Prefetch({paths.begin(), paths.begin() + 8}, Look());
    cache.WaitForIdle();
    cache.Take(paths[0], Look());  // used again: kept
    cache.Prefetch({paths.begin() + 8, paths.end()}, Look());
    cache.WaitForIdle();
    EXPECT_EQ(cache.Size(), 8);
    EXPECT_TRUE(cache.IsReady(paths[0], Look()));
    for (int i : {1, 2, 3})
        EXPECT_FALSE(cache.IsReady(paths[i], Look())) << i;
    for (int i : {4, 5, 6, 7, 8, 9, 10})
        EXPECT_TRUE(cache.IsReady(paths[i], Look())) << i;
}

TEST(PageCache, AChangedFileIsReadAgain)
{
    Dir d;
    const std::string path = d.Path("p.bmp");
    QImage img(40, 30, QImage::Format_RGB32);
    img.fill(qRgb(200, 0, 0));
    ASSERT_TRUE(img.save(QString::fromStdString(path)));
    PageCache cache;
    EXPECT_EQ(cache.Take(path, Look()).pixel(100, 75), qRgb(200, 0, 0));
    // The same name, another picture (and another length).
    QImage wider(60, 30, QImage::Format_RGB32);
    wider.fill(qRgb(0, 0, 200));
    ASSERT_TRUE(wider.save(QString::fromStdString(path)));
    EXPECT_EQ(cache.Take(path, Look()).pixel(100, 75), qRgb(0, 0, 200));
}

QByteArray BmpOf(QRgb color)
{
    QImage img(40, 30, QImage::Format_RGB32);
    img.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "BMP");
    return bytes;
}

// Changes that keep the file's name, length and modification time: only
// the change time (and for a replacement, the inode) tells them.
TEST(PageCache, AFileChangedWithItsLengthAndDateKeptIsReadAgain)
{
    using namespace filetest;
    const QRgb red = qRgb(200, 0, 0), blue = qRgb(0, 0, 200);
    enum class Change { Rewritten, Replaced, MadeReadable };
    for (Change change : {Change::Rewritten, Change::Replaced, Change::MadeReadable}) {
        SCOPED_TRACE(static_cast<int>(change));
        Dir d;
        const std::string path = d.Path("p.bmp");
        ASSERT_TRUE(WriteBytes(path, BmpOf(red)));
        PageCache cache;
        PermissionsHold permissions;
        if (change == Change::MadeReadable) {
            ASSERT_EQ(::chmod(path.c_str(), 0), 0);
            ASSERT_FALSE(Readable(path)) << "the test cannot make the file unreadable";
            EXPECT_TRUE(cache.Take(path, Look()).isNull());
        } else {
            EXPECT_EQ(cache.Take(path, Look()).pixel(100, 75), red);
        }
        ASSERT_TRUE(WaitForChangeClock(path));
        struct stat before {};
        ASSERT_EQ(::stat(path.c_str(), &before), 0);
        switch (change) {
        case Change::Rewritten:
            ASSERT_TRUE(RewriteKeepingDate(path, BmpOf(blue)));
            break;
        case Change::Replaced: {
            // Saved beside it and renamed over it, as editors save.
            const std::string other = d.Path("p.bmp.new");
            ASSERT_TRUE(WriteBytes(other, BmpOf(blue)));
            const timespec times[2] = {before.st_atim, before.st_mtim};
            ASSERT_EQ(::utimensat(AT_FDCWD, other.c_str(), times, 0), 0);
            ASSERT_EQ(::rename(other.c_str(), path.c_str()), 0);
            break;
        }
        case Change::MadeReadable:
            ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
            break;
        }
        struct stat after {};
        ASSERT_EQ(::stat(path.c_str(), &after), 0);
        ASSERT_EQ(after.st_size, before.st_size);
        ASSERT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
        ASSERT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
        const QImage page = cache.Take(path, Look());
        ASSERT_FALSE(page.isNull());
        EXPECT_EQ(page.pixel(100, 75), change == Change::MadeReadable ? red : blue);
    }
}

}  // namespace
}  // namespace marlowen
