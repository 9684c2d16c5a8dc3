// Pages from the desktop's shared thumbnails: the names the standard gives
// them, which thumbnails a page may use, which it must ignore, and the
// thumbnails written after a picture was decoded.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QTemporaryDir>
#include <array>
#include <cmath>
#include <map>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include "pages/page_cache.h"
#include "pages/page_picture.h"
#include "formats/picture_loader.h"
#include "pages/thumbnails.h"
#include "photo_fixture.h"
#include "../support/wait.h"

namespace marlowen {
namespace {

using namespace phototest;

TEST(ThumbnailNames, AreTheMd5OfTheFileUriWithThePathPercentEncoded)
{
    struct Case {
        const char* path;
        const char* uri;
        const char* name;
    };
    const Case cases[] = {
        // The standard's own example.
        {"/home/jens/photos/me.png", "file:///home/jens/photos/me.png", "c6ee772d9e49320e97ec29a7eb5b1697.png"},
        {"/home/ana/Pictures/beach.jpg", "file:///home/ana/Pictures/beach.jpg",
         "83be537083b7a35da801cb74334555e2.png"},
        // Blanks and letters beyond ASCII, byte by byte of their UTF-8.
        {"/home/ana/My Photos/D\xC3\xAD" "a de playa.jpg", "file:///home/ana/My%20Photos/D%C3%ADa%20de%20playa.jpg",
         "3dc2e63b3454821f05e725c2a5989efb.png"},
        // What a URI path may hold stays; "[", "]", "#", "%" do not.
        {"/srv/album/IMG_0001 (1)+[copy]#2 50%.jpg", "file:///srv/album/IMG_0001%20(1)+%5Bcopy%5D%232%2050%25.jpg",
         "733e2d191d0a874016c115d4b83fee7e.png"},
        {"/x/it's~mine!$&*,;=:@.jpg", "file:///x/it's~mine!$&*,;=:@.jpg", "88e41c2ebbeb30b999134e4731f75163.png"},
        // "." and ".." and doubled slashes are taken out first.
        {"/a//b/./c/../\xE5\x86\x99\xE7\x9C\x9F \"\xC3\x9C" "ber\"?.jpg",
         "file:///a/b/%E5%86%99%E7%9C%9F%20%22%C3%9Cber%22%3F.jpg", "a03816d9f9ae3e5c00b71668539bc24b.png"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ThumbnailUri(c.path), c.uri) << c.path;
        EXPECT_EQ(ThumbnailFileName(c.uri), c.name) << c.uri;
    }
    // A relative path is taken from the working folder.
    const std::string here = QDir::currentPath().toStdString();
    ASSERT_EQ(here.find_first_of(" %#?[]"), std::string::npos) << "the test needs a plain working folder";
    EXPECT_EQ(ThumbnailUri("pics/../a.jpg"), "file://" + here + "/a.jpg");
}

// Sets an environment variable for the life of the object.
class EnvironmentHold {
public:
    EnvironmentHold(const char* name, const QByteArray& value) : name_(name), had_(qEnvironmentVariableIsSet(name))
    {
        old_ = qgetenv(name);
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~EnvironmentHold()
    {
        if (had_)
            qputenv(name_, old_);
        else
            qunsetenv(name_);
    }

private:
    const char* name_;
    bool had_;
    QByteArray old_;
};

TEST(ThumbnailNames, TheFolderIsTheCacheHomesOrTheHomesCache)
{
    EnvironmentHold home("HOME", "/home/ana");
    {
        EnvironmentHold cache("XDG_CACHE_HOME", "/var/cache/ana/");
        EXPECT_EQ(ThumbnailsRoot(), "/var/cache/ana/thumbnails");
    }
    for (const QByteArray& unusable : {QByteArray(), QByteArray(""), QByteArray("relative/cache")}) {
        EnvironmentHold cache("XDG_CACHE_HOME", unusable);
        EXPECT_EQ(ThumbnailsRoot(), "/home/ana/.cache/thumbnails") << unusable.constData();
    }
}

TEST(ThumbnailNames, SizesKeepTheShapeAndNeverEnlarge)
{
    EXPECT_EQ(ThumbnailSize(QSize(6000, 4000), 256), QSize(256, 171));
    EXPECT_EQ(ThumbnailSize(QSize(6000, 4000), 512), QSize(512, 341));
    EXPECT_EQ(ThumbnailSize(QSize(3000, 4000), 256), QSize(192, 256));
    EXPECT_EQ(ThumbnailSize(QSize(10000, 10), 128), QSize(128, 1));
    EXPECT_EQ(ThumbnailSize(QSize(200, 150), 256), QSize(200, 150));
}

// PNG bytes of `img`, with `keys` in text chunks, as a thumbnail writer
// makes them.
QByteArray Png(QImage img, const std::map<QString, QString>& keys)
{
    for (const auto& [key, value] : keys)
        img.setText(key, value);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "PNG");
    return bytes;
}

std::uint32_t Crc32(const QByteArray& data)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const char ch : data) {
        crc ^= static_cast<unsigned char>(ch);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A PNG chunk: its length, type, body and CRC.
QByteArray Chunk(const QByteArray& type, const QByteArray& body)
{
    QByteArray chunk;
    const int length = static_cast<int>(body.size());
    for (int shift : {24, 16, 8, 0})
        chunk += static_cast<char>((length >> shift) & 0xFF);
    const std::uint32_t crc = Crc32(type + body);
    chunk += type + body;
    for (int shift : {24, 16, 8, 0})
        chunk += static_cast<char>((crc >> shift) & 0xFF);
    return chunk;
}

// The zlib stream of `text`, as zTXt and compressed iTXt chunks hold it.
QByteArray Deflated(const QByteArray& text)
{
    return qCompress(text, 9).mid(4);  // without Qt's length in front
}

// The PNG of `img` with `chunks` put just before IEND, after the pixels, as
// some writers put their text.
QByteArray PngWithChunksLast(const QImage& img, const QByteArray& chunks)
{
    QByteArray bytes = Png(img, {});
    return bytes.insert(bytes.size() - 12, chunks);  // IEND is the last 12 bytes
}

// The same PNG with its text in tEXt chunks after the pixels.
QByteArray PngWithTextLast(const QImage& img, const std::map<QString, QString>& keys)
{
    QByteArray chunks;
    for (const auto& [key, value] : keys)
        chunks += Chunk("tEXt", key.toLatin1() + '\0' + value.toLatin1());
    return PngWithChunksLast(img, chunks);
}

QImage Solid(QSize size, QRgb colour)
{
    QImage img(size, QImage::Format_RGB32);
    img.fill(colour);
    return img;
}

constexpr QRgb kPictureBlue = 0xFF1E3CC8u;
constexpr QRgb kThumbGreen = 0xFF20C040u;
constexpr QRgb kThumbMagenta = 0xFFC020C0u;

bool Near(QRgb a, QRgb b, int tolerance = 12)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

class Thumbnails : public ::testing::Test {
protected:
    Thumbnails() : cache_("XDG_CACHE_HOME", QFile::encodeName(dir_.path() + "/cache")) {}

    std::string Path(const std::string& name) const { return dir_.path().toStdString() + "/" + name; }
    std::string Root() const { return dir_.path().toStdString() + "/cache/thumbnails"; }
    std::string ThumbnailOf(const char* folder, const std::string& picture) const
    {
        return Root() + "/" + folder + "/" + ThumbnailFileName(ThumbnailUri(picture));
    }

    // The keys that make a thumbnail valid for the file at `picture`.
    static std::map<QString, QString> KeysOf(const std::string& picture, QSize natural)
    {
        const QFileInfo info(QString::fromStdString(picture));
        return {{"Thumb::URI", QString::fromStdString(ThumbnailUri(picture))},
                {"Thumb::MTime", QString::number(info.lastModified().toSecsSinceEpoch())},
                {"Thumb::Size", QString::number(info.size())},
                {"Thumb::Image::Width", QString::number(natural.width())},
                {"Thumb::Image::Height", QString::number(natural.height())}};
    }

    static bool Put(const std::string& file, const QByteArray& bytes)
    {
        return QDir().mkpath(QFileInfo(QString::fromStdString(file)).path()) && WriteBytes(file, bytes);
    }

    // A blue 2000 x 1500 picture: whatever is not blue on its page came
    // from a thumbnail.
    std::string BluePicture()
    {
        const std::string path = Path("blue photo.jpg");
        EXPECT_TRUE(WriteBytes(path, Jpeg(Solid(QSize(2000, 1500), kPictureBlue), 1, 95)));
        return path;
    }

    // Files under the thumbnail folders, by path relative to them.
    std::vector<std::string> FilesUnderRoot() const
    {
        std::vector<std::string> files;
        QDir root(QString::fromStdString(Root()));
        for (const QString& folder : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            for (const QString& file : QDir(root.filePath(folder)).entryList(QDir::Files | QDir::System | QDir::Hidden))
                files.push_back((folder + "/" + file).toStdString());
        return files;
    }

    QTemporaryDir dir_;
    EnvironmentHold cache_;
};

const PageLook kPage{QSize(200, 150), 1.0, false, 0xFFFFFFFFu};

TEST_F(Thumbnails, AValidThumbnailIsWhatThePageShows)
{
    const std::string picture = BluePicture();
    const QSize natural(2000, 1500);
    PageSource source = PageSource::None;
    EXPECT_TRUE(Near(RenderPage(picture, kPage, &source).pixel(100, 75), kPictureBlue));
    EXPECT_EQ(source, PageSource::Picture);

    ASSERT_TRUE(Put(ThumbnailOf("large", picture), Png(Solid({256, 192}, kThumbGreen), KeysOf(picture, natural))));
    const QImage page = RenderPage(picture, kPage, &source);
    EXPECT_EQ(source, PageSource::Thumbnail);
    EXPECT_EQ(page.size(), QSize(200, 150));
    for (QPoint p : {QPoint(0, 0), QPoint(100, 75), QPoint(199, 149)})
        EXPECT_TRUE(Near(page.pixel(p), kThumbGreen)) << p.x() << "," << p.y();
}

// A thumbnail that is stale, of another file, or not what it says is
// ignored: the page decodes the picture.
TEST_F(Thumbnails, StaleOrLyingThumbnailsAreIgnored)
{
    const std::string picture = BluePicture();
    const QSize natural(2000, 1500);
    const QImage green = Solid({256, 192}, kThumbGreen);
    const std::string target = ThumbnailOf("large", picture);
    auto keys = [&](const std::map<QString, QString>& changes, std::initializer_list<QString> dropped = {}) {
        std::map<QString, QString> k = KeysOf(picture, natural);
        for (const auto& [key, value] : changes)
            k[key] = value;
        for (const QString& key : dropped)
            k.erase(key);
        return k;
    };
    const qint64 mtime = QFileInfo(QString::fromStdString(picture)).lastModified().toSecsSinceEpoch();
    QImage seeThrough(256, 192, QImage::Format_ARGB32);
    seeThrough.fill(qRgba(32, 192, 64, 255));
    seeThrough.setPixel(10, 10, qRgba(0, 0, 0, 0));
    const QByteArray valid = Png(green, keys({}));

    struct Case {
        const char* what;
        QByteArray bytes;
        bool used;
    };
    const Case cases[] = {
        {"valid", valid, true},
        {"original's size as stored, not upright", Png(green, keys({{"Thumb::Image::Width", "1500"}, {"Thumb::Image::Height", "2000"}})), true},
        {"text after the pixels", PngWithTextLast(green, keys({})), true},
        {"without the optional keys", Png(green, keys({}, {"Thumb::Size", "Thumb::Image::Width", "Thumb::Image::Height"})), true},
        {"older modification time", Png(green, keys({{"Thumb::MTime", QString::number(mtime - 1)}})), false},
        {"text after the pixels, older", PngWithTextLast(green, keys({{"Thumb::MTime", QString::number(mtime - 1)}})), false},
        {"another file's URI", Png(green, keys({{"Thumb::URI", QString::fromStdString(ThumbnailUri(Path("other.jpg")))}})), false},
        {"no URI", Png(green, keys({}, {"Thumb::URI"})), false},
        {"no modification time", Png(green, keys({}, {"Thumb::MTime"})), false},
        {"modification time not a number", Png(green, keys({{"Thumb::MTime", "soon"}})), false},
        {"another file size", Png(green, keys({{"Thumb::Size", "12"}})), false},
        {"another original size", Png(green, keys({{"Thumb::Image::Width", "1000"}, {"Thumb::Image::Height", "750"}})), false},
        {"larger than its folder holds", Png(Solid({300, 225}, kThumbGreen), keys({})), false},
        {"another shape", Png(Solid({256, 256}, kThumbGreen), keys({})), false},
        {"see-through pixels", Png(seeThrough, keys({})), false},
        {"cut off in its pixels", valid.left(valid.size() - 40), false},
        {"a JPEG", Jpeg(green, 0), false},
        {"empty", QByteArray(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(Put(target, c.bytes));
        PageSource source = PageSource::None;
        const QImage page = RenderPage(picture, kPage, &source);
        ASSERT_FALSE(page.isNull());
        EXPECT_TRUE(Near(page.pixel(100, 75), c.used ? kThumbGreen : kPictureBlue));
        EXPECT_EQ(source, c.used ? PageSource::Thumbnail : PageSource::Picture);
    }

    // A pipe in a thumbnail's place is refused at once, never read.
    ASSERT_TRUE(QFile::remove(QString::fromStdString(target)));
    ASSERT_EQ(::mkfifo(target.c_str(), 0600), 0);
    EXPECT_TRUE(Near(RenderPage(picture, kPage).pixel(100, 75), kPictureBlue));
}

// Only the standard's keys are read, compressed or not, and nothing beside
// the pixels may take more than a few tens of kilobytes: a thumbnail that
// does is ignored, without inflating what it holds.
TEST_F(Thumbnails, TextIsReadOnlyForTheStandardsKeysAndWithinBounds)
{
    const std::string picture = BluePicture();
    const QSize natural(2000, 1500);
    const QImage green = Solid({512, 384}, kThumbGreen);
    const std::map<QString, QString> keys = KeysOf(picture, natural);
    const QByteArray uri = keys.at("Thumb::URI").toLatin1();
    auto text = [](const QByteArray& key, const QByteArray& value) { return Chunk("tEXt", key + '\0' + value); };
    auto ztxt = [](const QByteArray& key, const QByteArray& value) {
        return Chunk("zTXt", key + '\0' + '\0' + Deflated(value));
    };
    auto itxt = [](const QByteArray& key, const QByteArray& value, bool compressed) {
        return Chunk("iTXt", key + '\0' + (compressed ? '\1' : '\0') + '\0' + "en" + '\0' + '\0' +
                                 (compressed ? Deflated(value) : value));
    };
    // The keys but the URI, as plain text.
    QByteArray rest;
    for (const auto& [key, value] : keys)
        if (key != "Thumb::URI")
            rest += text(key.toLatin1(), value.toLatin1());
    QByteArray flood;  // 500 compressed comments, each of a megabyte inflated
    const QByteArray comment = ztxt("Comment", QByteArray(1 << 20, 'c'));
    for (int i = 0; i < 500; ++i)
        flood += comment;
    QByteArray wordy;  // 70 KiB of plain text of another key
    for (int i = 0; i < 7; ++i)
        wordy += text("Description", QByteArray(10 * 1024, 'w'));

    struct Case {
        const char* what;
        QByteArray chunks;
        bool used;
    };
    const Case cases[] = {
        {"every key plain", text("Thumb::URI", uri) + rest, true},
        {"the URI compressed", ztxt("Thumb::URI", uri) + rest, true},
        {"the URI in international text, compressed", itxt("Thumb::URI", uri, true) + rest, true},
        {"the URI in international text", itxt("Thumb::URI", uri, false) + rest, true},
        {"other keys beside, compressed", ztxt("Software", "a viewer") + text("Thumb::URI", uri) + rest +
                                              ztxt("Thumb::Mime", "image/jpeg"), true},
        {"the URI compressed, with no modification time", ztxt("Thumb::URI", uri), false},
        {"500 compressed comments", text("Thumb::URI", uri) + rest + flood, false},
        {"70 KiB of text beside", text("Thumb::URI", uri) + rest + wordy, false},
        {"the URI given twice", text("Thumb::URI", uri) + rest + text("Thumb::URI", uri), false},
        {"a compressed URI that is not compressed", Chunk("zTXt", "Thumb::URI" + QByteArray(2, '\0') + uri) + rest,
         false},
    };
    const std::string target = ThumbnailOf("x-large", picture);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(Put(target, PngWithChunksLast(green, c.chunks)));
        PageSource source = PageSource::None;
        const QImage page = RenderPage(picture, kPage, &source);
        ASSERT_FALSE(page.isNull());
        EXPECT_TRUE(Near(page.pixel(100, 75), c.used ? kThumbGreen : kPictureBlue));
        EXPECT_EQ(source, c.used ? PageSource::Thumbnail : PageSource::Picture);
    }
}

// Thumbnails are read and written only in folders that are the user's own
// and writable by nobody else, from thumbnails/ down; a folder of another
// user's, one anybody may write, or a link is passed over in silence.
TEST_F(Thumbnails, OnlyFoldersThatAreTheUsersOwnAreReadAndWritten)
{
    ASSERT_EQ(::geteuid(), 0u) << "the test gives folders to another user: run it as root";
    constexpr uid_t kOtherUser = 12345;
    struct Case {
        const char* what;
        const char* folder;  // "thumbnails" or "large"
        enum { Mode, OtherOwner, Link } kind;
        mode_t mode;
        bool trusted;
    };
    const Case cases[] = {
        {"large, the standard's 0700", "large", Case::Mode, 0700, true},
        {"large, readable by all", "large", Case::Mode, 0755, true},
        {"large, writable by its group", "large", Case::Mode, 0770, false},
        {"large, writable by all", "large", Case::Mode, 0777, false},
        {"large, another user's, writable by all", "large", Case::OtherOwner, 0777, false},
        {"large, another user's, 0700", "large", Case::OtherOwner, 0700, false},
        {"large, a link to a folder of the user's", "large", Case::Link, 0700, false},
        {"thumbnails, writable by all", "thumbnails", Case::Mode, 0777, false},
        {"thumbnails, another user's, writable by all", "thumbnails", Case::OtherOwner, 0777, false},
        {"thumbnails, a link to a folder of the user's", "thumbnails", Case::Link, 0700, false},
    };
    const QSize natural(2000, 1500);
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString cache = dir_.path() + "/cache" + QString::number(++n);
        EnvironmentHold home("XDG_CACHE_HOME", QFile::encodeName(cache));
        const QString root = cache + "/thumbnails", outside = dir_.path() + "/outside" + QString::number(n);
        const std::string picture = Path("photo" + std::to_string(n) + ".jpg");
        ASSERT_TRUE(WriteBytes(picture, Jpeg(Solid(natural, kPictureBlue), 1, 95)));
        const std::string name = ThumbnailFileName(ThumbnailUri(picture));

        // The folder under test holds a valid thumbnail, planted in it or in
        // the folder its link leads to.
        const QString folder = c.folder == std::string("large") ? root + "/large" : root;
        const QString real = c.kind == Case::Link ? outside : folder;
        const QString large = c.kind == Case::Link && folder == root ? outside + "/large" : real + (folder == root ? "/large" : "");
        ASSERT_TRUE(QDir().mkpath(large));
        ASSERT_TRUE(QDir().mkpath(cache));
        for (const QString& f : {cache, outside})
            ::chmod(QFile::encodeName(f).constData(), 0700);
        if (folder != root) {
            ASSERT_TRUE(QDir().mkpath(root));
        }
        ::chmod(QFile::encodeName(root).constData(), 0700);
        ::chmod(QFile::encodeName(large).constData(), 0700);
        const std::string planted = (large + "/").toStdString() + name;
        ASSERT_TRUE(WriteBytes(planted, Png(Solid({256, 192}, kThumbGreen), KeysOf(picture, natural))));
        if (c.kind == Case::Link) {
            ASSERT_TRUE(QFile::link(real, folder));
        } else {
            ASSERT_EQ(::chmod(QFile::encodeName(real).constData(), c.mode), 0);
            if (c.kind == Case::OtherOwner) {
                ASSERT_EQ(::chown(QFile::encodeName(real).constData(), kOtherUser, kOtherUser), 0);
            }
        }
        struct stat before {};
        ASSERT_EQ(::stat(planted.c_str(), &before), 0);

        PageSource source = PageSource::None;
        const QImage page = RenderPage(picture, kPage, &source);
        EXPECT_TRUE(Near(page.pixel(100, 75), c.trusted ? kThumbGreen : kPictureBlue));
        EXPECT_EQ(source, c.trusted ? PageSource::Thumbnail : PageSource::Picture);

        // Writing puts nothing into a folder it may not trust, nor beside
        // the planted thumbnail there; the user's own x-large gets one when
        // the way to it is trusted.
        WriteThumbnails(picture);
        const QStringList there = QDir(large).entryList(QDir::Files | QDir::Hidden | QDir::System);
        EXPECT_EQ(there, QStringList{QString::fromStdString(name)});
        struct stat after {};
        ASSERT_EQ(::stat(planted.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mtime, before.st_mtime);
        const bool rootTrusted = folder != root || c.trusted;
        EXPECT_EQ(QFileInfo::exists(root + "/x-large/" + QString::fromStdString(name)), rootTrusted);
        if (c.kind == Case::Link && folder == root) {
            EXPECT_EQ(QDir(outside).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                      QStringList{"large"});
        }
    }
}

TEST_F(Thumbnails, AThumbnailTooSmallForThePageIsNotUsed)
{
    const std::string picture = BluePicture();
    const QSize natural(2000, 1500);
    ASSERT_TRUE(Put(ThumbnailOf("normal", picture), Png(Solid({128, 96}, 0xFFFF0000u), KeysOf(picture, natural))));
    ASSERT_TRUE(Put(ThumbnailOf("large", picture), Png(Solid({256, 192}, kThumbGreen), KeysOf(picture, natural))));
    // The normal thumbnail is smaller than a 200 x 150 page: the large one.
    EXPECT_TRUE(Near(RenderPage(picture, kPage).pixel(100, 75), kThumbGreen));

    // A page of twice the pixels needs 400 x 300: more than the large one.
    PageLook hidpi = kPage;
    hidpi.ratio = 2.0;
    PageSource source = PageSource::None;
    QImage page = RenderPage(picture, hidpi, &source);
    ASSERT_EQ(page.size(), QSize(400, 300));
    EXPECT_TRUE(Near(page.pixel(200, 150), kPictureBlue));
    EXPECT_EQ(source, PageSource::Picture);

    ASSERT_TRUE(Put(ThumbnailOf("x-large", picture), Png(Solid({512, 384}, kThumbMagenta), KeysOf(picture, natural))));
    page = RenderPage(picture, hidpi, &source);
    EXPECT_TRUE(Near(page.pixel(200, 150), kThumbMagenta));
    EXPECT_EQ(source, PageSource::Thumbnail);
}

TEST_F(Thumbnails, AreWrittenAfterDecodingWithTheStandardsKeysSizesAndModes)
{
    ::umask(022);
    // A phone photograph stored on its side, in a folder with a blank and
    // an accent in its name.
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(Path("My Photos"))));
    const std::string picture = Path("My Photos/D\xC3\xAD" "a.jpg");
    ASSERT_TRUE(WritePhoto(picture, 1200, 1600, 6));
    const utimbuf times{1700000000, 1700000000};
    ASSERT_EQ(::utime(picture.c_str(), &times), 0);
    const std::string uri = "file://" + dir_.path().toStdString() + "/My%20Photos/D%C3%ADa.jpg";
    ASSERT_EQ(dir_.path().toStdString().find_first_of(" %#?"), std::string::npos);

    WriteThumbnails(picture);

    struct Written {
        const char* folder;
        QSize size;
    };
    for (const Written& w : {Written{"large", {192, 256}}, Written{"x-large", {384, 512}}}) {
        SCOPED_TRACE(w.folder);
        const std::string file = Root() + "/" + w.folder + "/" + ThumbnailFileName(uri);
        QImageReader reader(QString::fromStdString(file), "png");
        const QImage thumb = reader.read();
        ASSERT_FALSE(thumb.isNull());
        EXPECT_EQ(thumb.size(), w.size);
        EXPECT_EQ(thumb.text("Thumb::URI").toStdString(), uri);
        EXPECT_EQ(thumb.text("Thumb::MTime"), "1700000000");
        EXPECT_EQ(thumb.text("Thumb::Size"), QString::number(QFileInfo(QString::fromStdString(picture)).size()));
        EXPECT_EQ(thumb.text("Thumb::Image::Width"), "1200");
        EXPECT_EQ(thumb.text("Thumb::Image::Height"), "1600");
        EXPECT_EQ(thumb.text("Thumb::Mime"), "image/jpeg");
        // Upright: the red marker in the top-left corner, sky above earth.
        EXPECT_TRUE(Near(thumb.pixel(3, 3), qRgb(220, 30, 30), 40));
        EXPECT_GT(qBlue(thumb.pixel(w.size.width() / 2, w.size.height() / 10)), 150);
        EXPECT_LT(qBlue(thumb.pixel(w.size.width() / 2, w.size.height() * 9 / 10)), 100);
        struct stat st {};
        ASSERT_EQ(::stat(file.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
    }
    for (const std::string& folder : {Path("cache"), Root(), Root() + "/large", Root() + "/x-large"}) {
        struct stat st {};
        ASSERT_EQ(::stat(folder.c_str(), &st), 0) << folder;
        EXPECT_EQ(st.st_mode & 0777, 0700u) << folder;
    }
    // Nothing else is left beside them.
    const std::string name = ThumbnailFileName(uri);
    EXPECT_EQ(FilesUnderRoot(), (std::vector<std::string>{"large/" + name, "x-large/" + name}));

    // The next page of it comes from them.
    PageSource source = PageSource::None;
    RenderPage(picture, kPage, &source);
    EXPECT_EQ(source, PageSource::Thumbnail);
}

// Each thumbnail holds the detail of its own size: the x-large one is the
// photograph shrunk to 512 pixels, not a smaller thumbnail enlarged.
TEST_F(Thumbnails, EachThumbnailHoldsTheDetailOfItsSize)
{
    // Stripes three pixels apart at 512 pixels wide: sharp in a 512-pixel
    // thumbnail, a flat grey in a 256-pixel one.
    QImage stripes(2048, 1536, QImage::Format_RGB32);
    for (int y = 0; y < stripes.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(stripes.scanLine(y));
        for (int x = 0; x < stripes.width(); ++x)
            line[x] = (x / 6) % 2 ? qRgb(230, 220, 40) : qRgb(30, 40, 120);
    }
    const std::string picture = Path("stripes.jpg");
    ASSERT_TRUE(WriteBytes(picture, Jpeg(stripes, 1, 95)));
    WriteThumbnails(picture);

    const QImage full = ReadPicture(picture);
    ASSERT_EQ(full.size(), stripes.size());
    for (const auto& [folder, size] : {std::pair{"x-large", QSize(512, 384)}, std::pair{"large", QSize(256, 192)}}) {
        SCOPED_TRACE(folder);
        const QImage thumb = QImage(QString::fromStdString(ThumbnailOf(folder, picture))).convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(thumb.size(), size);
        const QImage expected = full.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        EXPECT_GE(Psnr(thumb, expected), 24.0);  // 31 dB for x-large; 12 when it is enlarged from large
    }
}

TEST_F(Thumbnails, OnlyThumbnailsSmallerThanThePictureAreWritten)
{
    struct Case {
        QSize natural;
        std::vector<const char*> folders;
    };
    const Case cases[] = {
        {{200, 150}, {}},
        {{256, 100}, {}},
        {{400, 300}, {"large"}},
        {{513, 300}, {"large", "x-large"}},
    };
    for (const Case& c : cases) {
        const std::string picture = Path("p" + std::to_string(c.natural.width()) + ".jpg");
        ASSERT_TRUE(WriteBytes(picture, Jpeg(UprightScene(c.natural.width(), c.natural.height()), 1)));
        WriteThumbnails(picture);
        for (const char* folder : {"large", "x-large"}) {
            const bool expected = std::find_if(c.folders.begin(), c.folders.end(), [&](const char* f) {
                                      return std::string(f) == folder;
                                  }) != c.folders.end();
            EXPECT_EQ(QFile::exists(QString::fromStdString(ThumbnailOf(folder, picture))), expected)
                << c.natural.width() << " " << folder;
        }
    }
}

TEST_F(Thumbnails, AStaleThumbnailIsReplacedWholeByRenamingAndAValidOneIsKept)
{
    const std::string picture = Path("photo.jpg");
    ASSERT_TRUE(WritePhoto(picture, 1600, 1200, 1));
    const std::string large = ThumbnailOf("large", picture);
    std::map<QString, QString> stale = KeysOf(picture, {1600, 1200});
    stale["Thumb::MTime"] = "1";
    const QByteArray old = Png(Solid({256, 192}, kThumbGreen), stale);
    ASSERT_TRUE(Put(large, old));
    // A reader that had the old thumbnail open keeps reading it whole: the
    // new one is another file renamed over its name, never written into it.
    const std::string held = Path("held.png");
    ASSERT_EQ(::link(large.c_str(), held.c_str()), 0);

    WriteThumbnails(picture);
    QFile heldFile(QString::fromStdString(held));
    ASSERT_TRUE(heldFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(heldFile.readAll(), old);
    const QImage fresh(QString::fromStdString(large));
    ASSERT_EQ(fresh.size(), QSize(256, 192));
    EXPECT_EQ(fresh.text("Thumb::MTime"),
              QString::number(QFileInfo(QString::fromStdString(picture)).lastModified().toSecsSinceEpoch()));
    EXPECT_FALSE(Near(fresh.pixel(128, 150), kThumbGreen));

    // Valid thumbnails are left as they are.
    struct stat before {}, after {};
    ASSERT_EQ(::stat(large.c_str(), &before), 0);
    WriteThumbnails(picture);
    ASSERT_EQ(::stat(large.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(FilesUnderRoot().size(), 2u);
}

TEST_F(Thumbnails, PicturesInsideTheThumbnailFoldersGetNone)
{
    const QString root = QString::fromStdString(Root());
    ASSERT_TRUE(QDir().mkpath(root + "/large") && QDir().mkpath(root + "/odd"));
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(Path("outside"))));
    const std::vector<std::string> pictures = {
        Root() + "/large/photo.jpg", Root() + "/photo.jpg", Root() + "/odd/photo.jpg",
        // Through a link from outside, and through ".." from within.
        Path("outside/link/photo.jpg"), Root() + "/large/../odd/again.jpg"};
    ASSERT_TRUE(QFile::link(root + "/odd", QString::fromStdString(Path("outside/link"))));
    for (const std::string& p : pictures)
        ASSERT_TRUE(WritePhoto(p, 800, 600, 1)) << p;
    const std::vector<std::string> before = FilesUnderRoot();
    for (const std::string& p : pictures)
        WriteThumbnails(p);
    EXPECT_EQ(FilesUnderRoot(), before);
}

TEST_F(Thumbnails, AFolderThatCannotBeWrittenCostsNothingButTheThumbnails)
{
    const std::string picture = Path("photo.jpg");
    ASSERT_TRUE(WritePhoto(picture, 800, 600, 1));
    // The cache home is a file: no folder can be made there.
    ASSERT_TRUE(WriteBytes(Path("file"), "not a folder"));
    EnvironmentHold cache("XDG_CACHE_HOME", QFile::encodeName(QString::fromStdString(Path("file/cache"))));
    WriteThumbnails(picture);
    PageSource source = PageSource::None;
    EXPECT_FALSE(RenderPage(picture, kPage, &source).isNull());
    EXPECT_EQ(source, PageSource::Picture);
}

TEST_F(Thumbnails, ThePageCacheWritesThemOnceAPageWasDecoded)
{
    const std::string taken = Path("taken.jpg"), prefetched = Path("prefetched.jpg");
    ASSERT_TRUE(WritePhoto(taken, 1600, 1200, 1));
    ASSERT_TRUE(WritePhoto(prefetched, 1200, 1600, 1));
    PageCache cache;
    EXPECT_FALSE(cache.Take(taken, kPage).isNull());
    cache.Prefetch({prefetched}, kPage);
    cache.WaitForIdle();
    for (const std::string& p : {taken, prefetched})
        for (const char* folder : {"large", "x-large"})
            EXPECT_TRUE(QFile::exists(QString::fromStdString(ThumbnailOf(folder, p)))) << p << " " << folder;
}

// Forgetting the pages also forgets the thumbnails not yet written, and the
// ones of pages decoded afterwards are written all the same.
TEST_F(Thumbnails, ThePageCacheWritesThemAfterItWasCleared)
{
    std::vector<std::string> photos;
    for (int i = 0; i < 6; ++i) {
        photos.push_back(Path("p" + std::to_string(i) + ".jpg"));
        ASSERT_TRUE(WritePhoto(photos.back(), 1600 + 16 * i, 1200, 1));
    }
    const std::string later = Path("later.jpg");
    ASSERT_TRUE(WritePhoto(later, 1200, 900, 1));
    PageCache cache;
    cache.Prefetch(photos, kPage);
    // The first page is ready: its thumbnails wait behind the pages still
    // queued, and are dropped with them.
    ASSERT_TRUE(testing::WaitFor([&] { return cache.IsReady(photos[0], kPage); }, 10000));
    cache.Clear();
    EXPECT_FALSE(cache.Take(later, kPage).isNull());
    cache.WaitForIdle();
    EXPECT_TRUE(QFile::exists(QString::fromStdString(ThumbnailOf("large", later))));
}

// Phone photographs: a page made from the thumbnails looks like the page
// decoded from the photo.
TEST_F(Thumbnails, APageFromThumbnailsLooksLikeTheDecodedPage)
{
    struct Photo {
        const char* name;
        int w, h, orientation;
    };
    const Photo photos[] = {{"24mp.jpg", 6000, 4000, 1}, {"12mp-portrait.jpg", 3000, 4000, 6}};
    struct Look {
        const char* what;
        PageLook look;
    };
    const Look looks[] = {
        {"aspect kept", {QSize(200, 150), 1.0, true, 0xFFFFFFFFu}},
        {"filling the page", {QSize(200, 150), 1.0, false, 0xFFFFFFFFu}},
        {"twice the pixels", {QSize(200, 150), 2.0, true, 0xFFFFFFFFu}},
        {"a larger book", {QSize(300, 225), 1.0, true, 0xFFFFFFFFu}},
    };
    for (const Photo& photo : photos) {
        const std::string path = Path(photo.name);
        ASSERT_TRUE(WritePhoto(path, photo.w, photo.h, photo.orientation));
        std::vector<QImage> decoded;
        for (const Look& l : looks) {
            PageSource source = PageSource::None;
            decoded.push_back(RenderPage(path, l.look, &source));
            ASSERT_EQ(source, PageSource::Picture) << l.what;
        }
        WriteThumbnails(path);
        for (size_t i = 0; i < std::size(looks); ++i) {
            SCOPED_TRACE(std::string(photo.name) + ", " + looks[i].what);
            PageSource source = PageSource::None;
            const QImage page = RenderPage(path, looks[i].look, &source);
            EXPECT_EQ(source, PageSource::Thumbnail);
            ASSERT_EQ(page.size(), decoded[i].size());
            const double psnr = Psnr(page, decoded[i]);
            EXPECT_GE(psnr, 35.0);
            RecordProperty(std::string(photo.name) + " " + looks[i].what, std::to_string(psnr));
        }
    }
}

}  // namespace
}  // namespace marlowen
