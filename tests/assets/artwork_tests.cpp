// Checks what the build drew into the program folder: the names and sizes
// the program loads, the see-through colours of the book and the binding
// strips, and the demo pictures' formats.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

namespace {

// The macro has to expand to a string literal, since QStringLiteral accepts nothing else. Paths
// below are built by adding "/" and a relative name.
const QString kProgramDir = QStringLiteral(MARLOWEN_PROGRAM_DIR);
// Both keys are written without an alpha byte, so they only compare equal to pixels that went
// through Rgb().
constexpr QRgb kBookKey = 0x4E61BC;
constexpr QRgb kStripKey = 0xFF0000;

// A file that can't be read or decoded comes back as a null image, which stays null through the
// conversion, so callers check for it or for the expected size. The common 32-bit format lets
// images from different files be compared directly.
QImage Load(const QString& relative) {
    QImageReader reader(kProgramDir + "/" + relative);
    return reader.read().convertToFormat(QImage::Format_ARGB32);
}

// pixel() returns alpha in the top byte. Without the mask an opaque key pixel would read
// 0xFF4E61BC and never match 0x4E61BC.
QRgb Rgb(const QImage& image, int x, int y) { return image.pixel(x, y) & 0xFFFFFF; }

// Largest difference of one channel between two colours.
int Distance(QRgb a, QRgb b) {
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

// Smallest distance to the key of any pixel that is not exactly the key.
int NearestMiss(const QImage& image, QRgb key) {
    // 255 is the largest possible channel difference, so it stands when no pixel differs from the
    // key.
    int nearest = 255;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (Rgb(image, x, y) != key) nearest = std::min(nearest, Distance(Rgb(image, x, y), key));
    return nearest;
}

// Share of key pixels in columns x0 up to but not including x1, over the full height. The range
// must not be empty and must lie inside the image. Columns 0 to 11 of a 22 x 413 strip give 11 *
// 413 = 4543 pixels to divide by.
double KeyShare(const QImage& image, QRgb key, int x0, int x1) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = x0; x < x1; ++x) count += Rgb(image, x, y) == key;
    return static_cast<double>(count) / ((x1 - x0) * image.height());
}

// A file that can't be opened gives an empty array and one shorter than n gives all it has, so
// either fails a comparison with n expected bytes.
QByteArray LastBytes(const QString& path, int n) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll().right(n);
}

struct ExpectedSize {
    const char* path;
    int width;
    int height;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ExpectedSize. Failures then show the path instead of the struct's raw bytes.
void PrintTo(const ExpectedSize& size, std::ostream* os) { *os << size.path; }

class ArtworkSize : public ::testing::TestWithParam<ExpectedSize> {};

TEST_P(ArtworkSize, IsReadableAtTheSizeTheProgramExpects) {
    const QImage image = Load(GetParam().path);
    // Stops here for an unreadable file, so that it isn't also reported as having the wrong size.
    ASSERT_FALSE(image.isNull()) << GetParam().path;
    EXPECT_EQ(image.width(), GetParam().width);
    EXPECT_EQ(image.height(), GetParam().height);
}

INSTANTIATE_TEST_SUITE_P(
    ProgramFolder, ArtworkSize,
    ::testing::Values(ExpectedSize{"none.err", 200, 150}, ExpectedSize{"art/book.png", 546, 383},
                      ExpectedSize{"art/strip_right.png", 22, 413}, ExpectedSize{"art/strip_left.png", 22, 413},
                      ExpectedSize{"art/icon.png", 256, 256}, ExpectedSize{"art/icon-16.png", 16, 16},
                      ExpectedSize{"art/icon-32.png", 32, 32}, ExpectedSize{"art/icon-48.png", 48, 48},
                      ExpectedSize{"art/icon-64.png", 64, 64}, ExpectedSize{"art/icon-128.png", 128, 128},
                      ExpectedSize{"art/setups_back.png", 400, 280}, ExpectedSize{"art/logo.png", 350, 100},
                      ExpectedSize{"art/illustration.png", 240, 306}, ExpectedSize{"art/about.png", 131, 148},
                      ExpectedSize{"art/cursor.png", 32, 32}),
    [](const ::testing::TestParamInfo<ExpectedSize>& info) {
        // GoogleTest allows only letters, digits and underscores in these names, and they must be
        // unique: "art/icon-16.png" becomes "art_icon_16_png". The cast is needed because isalnum
        // is undefined for negative char values.
        std::string name = info.param.path;
        std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
        return name;
    });

TEST(Book, CornersAndSpineNotchesAreSeeThrough) {
    const QImage book = Load("art/book.png");
    // The points below are fixed for this size, with 545 and 382 as the last column and row;
    // another size would put them in the wrong places.
    ASSERT_EQ(book.size(), QSize(546, 383));
    const QPoint keyed[] = {{0, 0}, {545, 0}, {0, 382}, {545, 382}, {4, 4}, {541, 378},  // rounded corners
                            {273, 0}, {264, 4}, {282, 4}, {273, 12},                   // top notch
                            {273, 382}, {264, 378}, {282, 378}, {273, 370}};           // bottom notch
    for (const QPoint& p : keyed) EXPECT_EQ(Rgb(book, p.x(), p.y()), kBookKey) << p.x() << "," << p.y();
    // These lie just outside the keyed shapes or well inside the cover: (273, 16) is below the top
    // notch, which is still keyed at (273, 12), and (20, 0) is past the corner's rounding.
    const QPoint solid[] = {{20, 0}, {525, 0}, {0, 191}, {545, 191}, {273, 16}, {250, 2}, {296, 380}, {150, 200}};
    for (const QPoint& p : solid) EXPECT_NE(Rgb(book, p.x(), p.y()), kBookKey) << p.x() << "," << p.y();
}

TEST(Book, NoPixelComesNearTheKeyColour) {
    // The window's mask takes exactly the key colour: a blended edge pixel
    // would show as a speck of almost-key colour.
    EXPECT_GE(NearestMiss(Load("art/book.png"), kBookKey), 32);
}

TEST(Book, CoverIsDarkWhereTheWindowDrawsOnIt) {
    // White page counter under the left page; the club and the "X" at the
    // right edge. Book coordinates, the window shows the book at 450 x 188.
    const QImage book = Load("art/book.png");
    // QRect's right() and bottom() are inclusive, hence the <= in the loops: the first area covers
    // columns 34 to 99 and rows 348 to 373. ASSERT ends the test at the first bright pixel instead
    // of reporting thousands.
    const QRect areas[] = {QRect(34, 348, 66, 26), QRect(524, 322, 12, 44), QRect(521, 10, 10, 22)};
    for (const QRect& area : areas)
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                ASSERT_LT(qGray(book.pixel(x, y)), 110) << x << "," << y;
}

TEST(BindingStrips, RedIsExactAndAboutHalf) {
    for (const char* name : {"art/strip_right.png", "art/strip_left.png"}) {
        const QImage strip = Load(name);
        ASSERT_EQ(strip.size(), QSize(22, 413)) << name;
        // A pixel must be pure red or differ from it by at least 64 in some channel, which rules
        // out softened edges.
        EXPECT_GE(NearestMiss(strip, kStripKey), 64) << name;
        const double share = KeyShare(strip, kStripKey, 0, 22);
        // Of the 22 * 413 = 9086 pixels, between 3635 and 5451 may be red.
        EXPECT_GT(share, 0.4) << name;
        EXPECT_LT(share, 0.6) << name;
    }
}

TEST(BindingStrips, WireComesFromTheSpineAndHolesLieOnThePage) {
    // The right page's strip lies along its left edge (the spine side), the
    // left page's along its right edge.
    const QImage right = Load("art/strip_right.png");
    const QImage left = Load("art/strip_left.png");
    // Red marks what is not drawn, so a high share means the thin wire alone and a low share means
    // mostly drawn pixels. The halves swap roles for the left strip.
    EXPECT_GT(KeyShare(right, kStripKey, 0, 11), 0.6);
    EXPECT_LT(KeyShare(right, kStripKey, 11, 22), 0.3);
    EXPECT_GT(KeyShare(left, kStripKey, 11, 22), 0.6);
    EXPECT_LT(KeyShare(left, kStripKey, 0, 11), 0.3);
    // Less than a full share in the outermost column means at least one drawn pixel touches that
    // edge.
    EXPECT_LT(KeyShare(right, kStripKey, 0, 1), 1.0) << "the wire reaches the spine";
    EXPECT_LT(KeyShare(left, kStripKey, 21, 22), 1.0) << "the wire reaches the spine";
    // Flipped left to right only: column x of one strip must equal column 21 - x of the other,
    // pixel for pixel.
    EXPECT_EQ(left, right.mirrored(true, false));
}

TEST(SetupsBackground, StaysPaleUnderTheControls) {
    const QImage back = Load("art/setups_back.png");
    ASSERT_FALSE(back.isNull());
    // Every pixel is checked, and the test ends at the first one darker than 200.
    for (int y = 0; y < back.height(); ++y)
        for (int x = 0; x < back.width(); ++x) ASSERT_GE(qGray(back.pixel(x, y)), 200) << x << "," << y;
}

TEST(Cursor, HasATransparentBackground) {
    const QImage cursor = Load("art/cursor.png");
    ASSERT_TRUE(cursor.hasAlphaChannel());
    EXPECT_EQ(qAlpha(cursor.pixel(31, 0)), 0);
    EXPECT_EQ(qAlpha(cursor.pixel(0, 31)), 0);
    EXPECT_EQ(qAlpha(cursor.pixel(8, 1)), 255) << "the lens rim around the hot spot";
}

TEST(DemoPictures, MixFormatsAndShapesAndPassTheCompletenessCheck) {
    const QDir demo(kProgramDir + "/Demo");
    const QStringList files = demo.entryList(QDir::Files, QDir::Name);
    int jpg = 0, bmp = 0, stillGif = 0, animatedGif = 0, portrait = 0;
    // Whole-number division merges nearly equal shapes: 640 x 480 gives 133 and 480 x 640 gives
    // 75.
    std::set<int> aspects;  // width / height in hundredths
    for (const QString& name : files) {
        const QString path = demo.filePath(name);
        QImageReader reader(path);
        const QImage first = reader.read();
        // Has to come before the division by height, which is zero for a null image.
        ASSERT_FALSE(first.isNull()) << name.toStdString();
        aspects.insert(first.width() * 100 / first.height());
        portrait += first.height() > first.width();
        if (name.endsWith(".jpg")) {
            ++jpg;
            // A JPEG ends with the marker FF D9, so a file cut short fails here even if the
            // decoder still returned a picture.
            EXPECT_EQ(LastBytes(path, 2), QByteArray("\xFF\xD9", 2)) << name.toStdString();
        } else if (name.endsWith(".bmp")) {
            ++bmp;
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            // Offset 28 holds the low byte of the bits-per-pixel field in the BMP header; reading
            // 30 bytes is enough to include it.
            EXPECT_EQ(static_cast<uint8_t>(file.read(30).at(28)), 24) << name.toStdString() << " bits per pixel";
        } else if (name.endsWith(".gif")) {
            // A GIF ends with an empty block's zero byte and the trailer 3B. The explicit length
            // is needed because the leading zero would otherwise end the string.
            EXPECT_EQ(LastBytes(path, 2), QByteArray("\x00\x3B", 2)) << name.toStdString();
            // A fresh reader, because the first one has already moved past its first frame.
            QImageReader frames(path);
            if (frames.imageCount() == 1) {
                ++stillGif;
                continue;
            }
            ++animatedGif;
            EXPECT_GE(frames.imageCount(), 10);
            EXPECT_EQ(frames.loopCount(), -1) << "loops for ever";
            int shown = 0;
            // Also stops at a frame that fails to decode, which leaves shown below imageCount() in
            // the check after the loop.
            while (frames.canRead() && !frames.read().isNull()) {
                EXPECT_GT(frames.nextImageDelay(), 0);
                ++shown;
            }
            EXPECT_EQ(shown, frames.imageCount());
        } else {
            // The suffix tests are case-sensitive, so a name ending in ".JPG" lands here too.
            ADD_FAILURE() << "unexpected file " << name.toStdString();
        }
    }
    // A missing or empty Demo folder gives no files and skips the loop, so these minimums are what
    // makes the test fail then.
    EXPECT_GE(jpg, 2);
    EXPECT_GE(bmp, 2);
    EXPECT_GE(stillGif, 1);
    EXPECT_GE(animatedGif, 1);
    EXPECT_GE(portrait, 1);
    EXPECT_GE(aspects.size(), 3u);
    EXPECT_TRUE(QDir(kProgramDir + "/Albums").exists());
}

}  // namespace
