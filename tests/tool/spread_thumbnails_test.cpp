// marlowen-tool spread and the desktop's shared thumbnails: it draws its
// pages from them as the book does, and writes those it decoded before it
// ends.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <cmath>
#include <sys/stat.h>

#include "album/album_file.h"
#include "pages/page_picture.h"
#include "pages/thumbnails.h"
#include "photo_fixture.h"

namespace marlowen {
namespace {

using namespace phototest;

// Runs the tool as a separate process on albums in a temporary folder and compares the spreads it
// draws with the thumbnails in a cache folder that both processes share. SetUp points
// XDG_CACHE_HOME there, and Spread() hands the environment on to the tool, so a thumbnail planted
// here is found there and the other way round. TearDown puts the variable back.
class SpreadThumbnails : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        ASSERT_TRUE(QDir().mkpath(dir_.path() + "/runtime"));
        // Owner-only access, as Qt expects of a runtime folder; otherwise it prints a warning.
        QFile::setPermissions(dir_.path() + "/runtime", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // This process reads and plants thumbnails where the tool looks.
        saved_ = qgetenv("XDG_CACHE_HOME");
        qputenv("XDG_CACHE_HOME", QFile::encodeName(dir_.path() + "/cache"));
    }
    void TearDown() override { qputenv("XDG_CACHE_HOME", saved_); }

    std::string Path(const std::string& name) const { return dir_.path().toStdString() + "/" + name; }
    std::string ThumbnailOf(const char* folder, const std::string& picture) const
    {
        return Path("cache/thumbnails/") + folder + "/" + ThumbnailFileName(ThumbnailUri(picture));
    }

    std::string Album(const std::vector<std::string>& names) const
    {
        // Qualified because this method's own name hides the type inside the class.
        marlowen::Album album;
        for (const std::string& name : names)
            album.Append(name, dir_.path().toStdString() + "/");
        const std::string path = Path("album.alb");
        // EXPECT rather than ASSERT, since ASSERT returns without a value and this method has to
        // return a path.
        EXPECT_EQ(WriteAlbumFile(path, album), AlbumFileError::None);
        return path;
    }

    // The spread whose right page is entry `index`, 400 x 150.
    QImage Spread(const std::string& album, int index) const
    {
        QProcess tool;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_RUNTIME_DIR", dir_.path() + "/runtime");
        env.insert("QT_QPA_PLATFORM", "offscreen");
        tool.setProcessEnvironment(env);
        const QString out = QString::fromStdString(Path("spread.png"));
        // Removes the picture of an earlier run, so that a run that writes nothing cannot pass off
        // the old spread as its own.
        QFile::remove(out);
        tool.start(MARLOWEN_TOOL, {"spread", QString::fromStdString(album), QString::number(index), out});
        if (!tool.waitForFinished(20000) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0) {
            ADD_FAILURE() << "marlowen-tool spread failed: " << tool.readAllStandardError().toStdString();
            return {};
        }
        // One fixed format, so that later comparisons with other pages are of pixels and not of
        // formats.
        return QImage(out).convertToFormat(QImage::Format_RGB32);
    }

    QTemporaryDir dir_;
    QByteArray saved_;
};

TEST_F(SpreadThumbnails, WritesTheThumbnailsOfWhatItDecodedBeforeItEnds)
{
    ASSERT_TRUE(WritePhoto(Path("landscape.jpg"), 2400, 1600, 1));
    ASSERT_TRUE(WritePhoto(Path("portrait.jpg"), 1200, 1600, 6));
    const std::string album = Album({"landscape.jpg", "portrait.jpg"});
    // Entry 1, the portrait, is on the right page and entry 0, the landscape, on the left, so one
    // run decodes both.
    const QImage decoded = Spread(album, 1);
    ASSERT_EQ(decoded.size(), QSize(400, 150));
    // Right after the tool ended, without waiting.
    for (const char* name : {"landscape.jpg", "portrait.jpg"})
        for (const char* folder : {"large", "x-large"}) {
            const std::string file = ThumbnailOf(folder, Path(name));
            struct stat st {};
            ASSERT_EQ(::stat(file.c_str(), &st), 0) << name << " " << folder;
            // Readable and writable by the owner alone, as the thumbnail convention asks.
            EXPECT_EQ(st.st_mode & 0777, 0600u);
            EXPECT_EQ(QImage(QString::fromStdString(file)).text("Thumb::URI").toStdString(),
                      ThumbnailUri(Path(name)));
        }

    // The next spread comes from them, and looks the same; away from the
    // binding strips it is the page the book draws, pixel for pixel.
    const QImage fromThumbnails = Spread(album, 1);
    ASSERT_EQ(fromThumbnails.size(), QSize(400, 150));
    // Close rather than equal: the second spread is scaled from the stored thumbnails, not from
    // the full pictures.
    EXPECT_GE(Psnr(fromThumbnails, decoded), 35.0);
    const PageLook look{QSize(200, 150), 1.0, false, qRgb(255, 255, 255)};
    PageSource source = PageSource::None;
    const QImage bookPage = RenderPage(Path("portrait.jpg"), look, &source);
    // Makes sure that the page compared below was itself drawn from a thumbnail; otherwise the
    // exact match would not be a fair demand.
    EXPECT_EQ(source, PageSource::Thumbnail);
    // The right page starts at x = 200. Leaving out the 22 columns next to the binding on both
    // sides compares areas of 178 x 150.
    EXPECT_EQ(fromThumbnails.copy(200 + 22, 0, 200 - 22, 150), bookPage.copy(22, 0, 200 - 22, 150));
}

TEST_F(SpreadThumbnails, DrawsAValidThumbnailAndIgnoresAStaleOne)
{
    // The picture is blue and its planted thumbnail green, so the colour of the page tells which
    // of the two was drawn.
    const QRgb blue = qRgb(30, 60, 200), green = qRgb(30, 190, 60);
    QImage picture(2000, 1500, QImage::Format_RGB32);
    picture.fill(blue);
    ASSERT_TRUE(WriteBytes(Path("blue.jpg"), Jpeg(picture, 1, 95)));
    const std::string album = Album({"blue.jpg"});

    QImage thumbnail(256, 192, QImage::Format_RGB32);
    thumbnail.fill(green);
    const QFileInfo info(QString::fromStdString(Path("blue.jpg")));
    thumbnail.setText("Thumb::URI", QString::fromStdString(ThumbnailUri(Path("blue.jpg"))));
    const std::string large = ThumbnailOf("large", Path("blue.jpg"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(QString::fromStdString(large)).path()));
    // Adds up the differences of the three channels. Compression shifts colours a little, but blue
    // and green here are 0 + 130 + 140 = 270 apart, far over the limit of 30.
    auto near = [](QRgb a, QRgb b) {
        return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b)) < 30;
    };

    // The stale round has to come last: the checks after the loop look at what that run left in
    // the file.
    for (bool stale : {false, true}) {
        SCOPED_TRACE(stale ? "stale" : "valid");
        const qint64 mtime = info.lastModified().toSecsSinceEpoch();
        // A thumbnail counts as valid only if its noted time equals the picture's, so a minute's
        // difference makes it stale.
        thumbnail.setText("Thumb::MTime", QString::number(stale ? mtime - 60 : mtime));
        ASSERT_TRUE(thumbnail.save(QString::fromStdString(large), "PNG"));
        // Entry 0 is on the left page of the spread of entry 1.
        const QImage spread = Spread(album, 1);
        ASSERT_FALSE(spread.isNull());
        // The centre of the 200 x 150 left page.
        EXPECT_TRUE(near(spread.pixel(100, 75), stale ? blue : green));
    }
    // The stale one was written anew, of the picture.
    const QImage rewritten(QString::fromStdString(large));
    EXPECT_EQ(rewritten.text("Thumb::MTime"), QString::number(info.lastModified().toSecsSinceEpoch()));
    EXPECT_TRUE(near(rewritten.pixel(128, 96), blue));
}

// A name holding a NUL names no file, though the system would open the
// picture its start names: the page is the fallback picture's, and nothing
// of that picture is read or written.
TEST_F(SpreadThumbnails, AnEntryWhoseNameHoldsANulShowsTheFallbackPicture)
{
    using namespace std::string_literals;
    ASSERT_TRUE(WritePhoto(Path("beach.jpg"), 1600, 1200, 1));
    const QImage fallback = Spread(Album({"missing.jpg"}), 1);
    const QImage beach = Spread(Album({"beach.jpg"}), 1);
    ASSERT_FALSE(fallback.isNull());
    ASSERT_NE(beach.copy(0, 0, 178, 150), fallback.copy(0, 0, 178, 150)) << "the test needs a picture unlike the fallback";
    ASSERT_TRUE(QDir(dir_.path() + "/cache/thumbnails").removeRecursively());

    const QImage nul = Spread(Album({"beach.jpg\0../../etc/passwd"s}), 1);
    EXPECT_EQ(nul, fallback);
    for (const char* folder : {"large", "x-large"})
        EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(ThumbnailOf(folder, Path("beach.jpg"))))) << folder;
}

}  // namespace
}  // namespace marlowen

int main(int argc, char** argv)
{
    // Set before the application object is made, which is when Qt picks its platform.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
