// What a picture may make the program read before its first pixel, and how
// long a file may be: floods of tiny JPEG segments, megabytes of metadata,
// holes of zeros where the data should be, and the kernel's interfaces
// named as pictures. Each either shows as the picture it holds, with no
// more work than its pixels need, or is refused at once (the fallback
// picture), whatever its apparent length. The hostile files are made here;
// the long ones are sparse, a few kilobytes on disk.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>
#include <QImage>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "gif_builder.h"
#include "formats/jpeg_stream.h"
#include "formats/picture_header.h"
#include "formats/picture_loader.h"
#include "formats/png_stream.h"
#include "photo_fixture.h"
#include "platform/canvas.h"
#include "platform/program_folder.h"
#include "platform/regular_file.h"

namespace marlowen {
namespace {

using phototest::ExifOrientationSegment;
using phototest::Jpeg;
using phototest::ScratchDir;
using phototest::UprightScene;
using phototest::WriteBytes;

constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;

// A segment with `marker` and `payload` bytes of text.
QByteArray Segment(int marker, int payload)
{
    const int length = payload + 2;
    QByteArray s;
    s += static_cast<char>(0xFF);
    s += static_cast<char>(marker);
    s += static_cast<char>(length >> 8);
    s += static_cast<char>(length & 0xFF);
    return s + QByteArray(payload, 'x');
}

QByteArray Repeated(const QByteArray& part, int count)
{
    QByteArray all;
    all.reserve(part.size() * count);
    for (int i = 0; i < count; ++i)
        all += part;
    return all;
}

// The offset of the first segment with `marker` before the first scan.
qsizetype SegmentAt(const QByteArray& jpeg, int marker)
{
    qsizetype at = 2;
    while (at + 4 <= jpeg.size()) {
        const int m = static_cast<std::uint8_t>(jpeg[at + 1]);
        if (m == marker)
            return at;
        if (m == 0xDA)
            break;
        at += 2 + (static_cast<std::uint8_t>(jpeg[at + 2]) << 8 | static_cast<std::uint8_t>(jpeg[at + 3]));
    }
    return -1;
}

// `img` in the toolkit's `format` ("PNG", "BMP").
QByteArray Encoded(const QImage& img, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, format);
    return bytes;
}

// Everything the decoder is given of `jpeg`.
QByteArray StreamOf(const QByteArray& jpeg, std::uint64_t limit = UINT64_MAX, std::uint64_t* left = nullptr)
{
    MemoryByteSource source(reinterpret_cast<const std::uint8_t*>(jpeg.constData()), static_cast<std::size_t>(jpeg.size()));
    JpegDecoderStream stream(source, limit);
    QByteArray out;
    std::uint8_t chunk[1000];
    while (const std::size_t n = stream.Read(chunk, sizeof chunk))
        out.append(reinterpret_cast<const char*>(chunk), static_cast<qsizetype>(n));
    if (left)
        *left = stream.Left();
    return out;
}

// `head` written at the start of `path`, `tail` at `tailAt`: what lies
// between is a hole of zeros that takes no room on the disk.
void WriteSparse(const std::string& path, const QByteArray& head, std::uint64_t tailAt, const QByteArray& tail = {})
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, head.constData(), static_cast<std::size_t>(head.size())), head.size());
    if (tail.isEmpty()) {
        ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(tailAt)), 0);
    } else {
        ASSERT_EQ(::pwrite(fd, tail.constData(), static_cast<std::size_t>(tail.size()), static_cast<off_t>(tailAt)),
                  tail.size());
    }
    ::close(fd);
}

// Whether `path` is refused everywhere a page reads it: no header, no
// picture, no size, and the fallback picture on its page.
void ExpectRefused(const std::string& path)
{
    EXPECT_FALSE(ReadPictureHeader(path).Usable());
    EXPECT_TRUE(ReadPicture(path).isNull());
    EXPECT_TRUE(ReadPictureScaled(path, QSize(32, 24)).isNull());
    EXPECT_FALSE(PictureSize(path).isValid());
    Canvas target;
    std::string shown = path;
    LoadImageFile(target, shown);
    EXPECT_EQ(shown, FallbackPicturePath());
}

class PictureBounds : public ::testing::Test {
protected:
    void SetUp() override
    {
        base_ = Jpeg(UprightScene(64, 48), 0, 90);
        ASSERT_TRUE(WriteBytes(dir_.Path("base.jpg"), base_));
        expected_ = ReadPicture(dir_.Path("base.jpg"));
        ASSERT_EQ(expected_.size(), QSize(64, 48));
    }

    std::string Write(const std::string& name, const QByteArray& bytes)
    {
        const std::string path = dir_.Path(name);
        EXPECT_TRUE(WriteBytes(path, bytes));
        return path;
    }

    ScratchDir dir_;
    QByteArray base_;
    QImage expected_;
};

TEST_F(PictureBounds, AFloodOfTinySegmentsBeforeTheFirstScanIsRefusedAndFewerAreShown)
{
    const qsizetype frameAt = SegmentAt(base_, 0xC0);
    ASSERT_GT(frameAt, 0);
    struct Case {
        int marker;
        qsizetype at;  // where the flood goes
        int count;
        bool shown;
    };
    // The picture's own segments (JFIF, tables, frame, scan) count too:
    // nine of them, so 1,000 more keep within 1,024 and 1,020 do not.
    const Case cases[] = {
        {0xFE, 2, 1000, true},         {0xE1, 2, 1000, true},         {0xE2, 2, 1000, true},
        {0xFE, frameAt, 1000, true},   {0xFE, 2, 1020, false},        {0xE1, 2, 1020, false},
        {0xE2, 2, 20000, false},       {0xFE, frameAt, 1020, false},  {0xED, frameAt, 65000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("marker " + std::to_string(c.marker) + " at " + std::to_string(c.at) + " times " +
                     std::to_string(c.count));
        QByteArray bytes = base_;
        bytes.insert(c.at, Repeated(Segment(c.marker, 0), c.count));
        const std::string path = Write("flood.jpg", bytes);
        if (c.shown) {
            EXPECT_TRUE(ReadPictureHeader(path).Usable());
            EXPECT_EQ(ReadPicture(path), expected_);
            EXPECT_EQ(PictureSize(path), QSize(64, 48));
        } else {
            ExpectRefused(path);
        }
    }
}

TEST_F(PictureBounds, TheDecoderIsGivenNoMetadataAnywhereInTheFile)
{
    // A progressive file: metadata can sit before the frame, between the
    // frame and the first scan, between scans and before the end.
    const QByteArray clean = Jpeg(UprightScene(64, 48), 0, 90, true);
    const qsizetype frameAt = SegmentAt(clean, 0xC2);
    const qsizetype firstScan = SegmentAt(clean, 0xDA);
    ASSERT_GT(frameAt, 0);
    ASSERT_GT(firstScan, frameAt);
    // Entropy-coded data holds no FF DA, so the next one is the next scan.
    const qsizetype secondScan = clean.indexOf("\xFF\xDA", firstScan + 2);
    ASSERT_GT(secondScan, firstScan);
    ASSERT_TRUE(clean.endsWith("\xFF\xD9"));

    const QByteArray text = Segment(0xFE, 300) + Segment(0xE1, 5000) + Segment(0xE2, 65533) + Segment(0xED, 17) +
                            Segment(0xE5, 0) + Segment(0xEF, 9);
    // After the first scan the colours are told: JFIF and Adobe go too.
    const QByteArray late = text + Segment(0xE0, 14) + Segment(0xEE, 12);
    QByteArray hostile = clean;
    hostile.insert(clean.size() - 2, late);
    hostile.insert(secondScan, late);
    hostile.insert(firstScan, text);
    hostile.insert(frameAt, text);
    hostile.insert(2, text);
    hostile += QByteArray(5000, '\0') + "after the end";

    std::uint64_t left = 0;
    EXPECT_EQ(StreamOf(clean), clean);
    EXPECT_EQ(StreamOf(hostile, UINT64_MAX, &left), clean);
    EXPECT_EQ(left, static_cast<std::uint64_t>(3 * text.size() + 2 * late.size()));

    const std::string path = Write("metadata.jpg", hostile);
    ASSERT_TRUE(WriteBytes(dir_.Path("clean.jpg"), clean));
    EXPECT_EQ(ReadPicture(path), ReadPicture(dir_.Path("clean.jpg")));
    EXPECT_EQ(ReadPictureScaled(path, QSize(16, 12)), ReadPictureScaled(dir_.Path("clean.jpg"), QSize(16, 12)));
}

TEST_F(PictureBounds, MegabytesOfMetadataAreNeitherReadNorKeptButTheOrientationIs)
{
    // 39 MB of comments and application segments around an EXIF
    // orientation that turns the picture a quarter: the orientation is
    // honoured, the rest never reaches the decoder.
    const QImage upright = UprightScene(48, 64);
    const QByteArray stored = Jpeg(phototest::StoredFor(upright, 6), 0, 90);
    const QByteArray block = Repeated(Segment(0xFE, 65533) + Segment(0xE1, 65533) + Segment(0xE2, 65533), 100);
    QByteArray bytes = stored;
    bytes.insert(2, block + ExifOrientationSegment(6) + block);
    ASSERT_GT(bytes.size(), 39 * 1000 * 1000);
    const std::string path = Write("metadata.jpg", bytes);
    const std::string plain = Write("plain.jpg", stored.left(2) + ExifOrientationSegment(6) + stored.mid(2));

    EXPECT_EQ(ReadPictureHeader(path).orientation, 6);
    EXPECT_EQ(PictureSize(path), QSize(48, 64));
    EXPECT_EQ(ReadPicture(path), ReadPicture(plain));
    EXPECT_EQ(ReadPicture(path).size(), QSize(48, 64));
    const QByteArray given = StreamOf(bytes);
    EXPECT_EQ(given, stored);  // not a byte of it

    // Twice as much before the first scan is more than a picture may hold.
    QByteArray more = stored;
    more.insert(2, block + block + ExifOrientationSegment(6) + block + block);
    ASSERT_GT(static_cast<std::uint64_t>(more.size()), 64 * kMiB);
    ExpectRefused(Write("more.jpg", more));
}

TEST_F(PictureBounds, EachExifOrientationComesFromTheProgramsOwnWalk)
{
    // The toolkit's reader turned upright as the EXIF data says; the walk
    // must agree with it, and name no orientation it does not.
    const QImage upright = UprightScene(40, 24);
    for (int orientation = 0; orientation <= 9; ++orientation) {
        SCOPED_TRACE("orientation " + std::to_string(orientation));
        const int stored = orientation >= 1 && orientation <= 8 ? orientation : 1;
        const QByteArray bytes = Jpeg(phototest::StoredFor(upright, stored), orientation, 95);
        const std::string path = Write("o.jpg", bytes);
        EXPECT_EQ(ReadPictureHeader(path).orientation, stored);
        EXPECT_EQ(PictureSize(path), QSize(40, 24));
        QImageReader reader(QString::fromStdString(path));
        reader.setAutoTransform(true);
        const QImage byToolkit = reader.read().convertToFormat(QImage::Format_RGB32);
        EXPECT_EQ(ReadPicture(path), byToolkit);
    }
    // Little-endian EXIF, as most cameras write it, with the orientation
    // after another tag; a second EXIF block is not asked.
    QByteArray tiff("II\x2A\x00\x08\x00\x00\x00\x02\x00", 10);
    tiff += QByteArray("\x0F\x01\x02\x00\x04\x00\x00\x00" "Cam\x00", 12);  // Make, ASCII, 4
    tiff += QByteArray("\x12\x01\x03\x00\x01\x00\x00\x00\x08\x00\x00\x00", 12);
    tiff += QByteArray(4, '\0');
    const QByteArray payload = QByteArray("Exif\x00\x00", 6) + tiff;
    QByteArray app1("\xFF\xE1", 2);
    app1 += static_cast<char>((payload.size() + 2) >> 8);
    app1 += static_cast<char>((payload.size() + 2) & 0xFF);
    app1 += payload;
    QByteArray bytes = Jpeg(phototest::StoredFor(upright, 8), 0, 95);
    bytes.insert(2, app1 + ExifOrientationSegment(3));
    const std::string path = Write("ii.jpg", bytes);
    EXPECT_EQ(ReadPictureHeader(path).orientation, 8);
    QImageReader reader(QString::fromStdString(path));
    reader.setAutoTransform(true);
    EXPECT_EQ(ReadPicture(path), reader.read().convertToFormat(QImage::Format_RGB32));
}

TEST_F(PictureBounds, AFileLongerThanAPictureCanBeIsNotRead)
{
    // A picture followed by a hole: 1 GiB is still a picture's length,
    // a byte more is not, and no decoder is asked.
    const std::string within = dir_.Path("within.jpg");
    WriteSparse(within, base_, kGiB);
    EXPECT_EQ(ReadPicture(within), expected_);
    giftest::GifBuilder gif;
    gif.Screen(2, 1, {giftest::Rgb{255, 0, 0}, giftest::Rgb{0, 0, 255}}).Image({0, 0, 2, 1, false, {}, 2}, {0, 1});
    gif.Trailer();
    const std::pair<const char*, QByteArray> pictures[] = {
        {"over.jpg", base_},
        {"over.gif", QByteArray(reinterpret_cast<const char*>(gif.bytes().data()), static_cast<qsizetype>(gif.bytes().size()))},
        {"over.bmp", Encoded(UprightScene(8, 6), "BMP")},
        {"over.png", Encoded(UprightScene(8, 6), "PNG")},
    };
    for (const auto& [name, bytes] : pictures) {
        SCOPED_TRACE(name);
        ASSERT_FALSE(ReadPicture(Write("short", bytes)).isNull());
        const std::string path = dir_.Path(name);
        WriteSparse(path, bytes, kGiB + 1);
        ExpectRefused(path);
    }
    WriteSparse(dir_.Path("far.jpg"), base_, 16 * kGiB);
    ExpectRefused(dir_.Path("far.jpg"));
}

TEST_F(PictureBounds, AHoleWhereTheDataShouldEndCostsNoMoreThanThePixels)
{
    // No end-of-image marker, but zeros up to 512 MiB: every pixel is
    // there, and the decoder is given at most what 64 x 48 pixels can
    // take, not the hole.
    const QByteArray cut = base_.left(base_.size() - 2);
    const std::string path = dir_.Path("hole.jpg");
    WriteSparse(path, cut, 512 * kMiB);
    const PictureHeader header = ReadPictureHeader(path);
    ASSERT_TRUE(header.Usable());
    EXPECT_GT(header.decoderReadBytes, static_cast<std::uint64_t>(base_.size()));
    EXPECT_LT(header.decoderReadBytes, 2 * kMiB);
    EXPECT_EQ(ReadPicture(path), expected_);

    QByteArray zeros = cut + QByteArray(static_cast<qsizetype>(4 * kMiB), '\0');
    const QByteArray given = StreamOf(zeros, header.decoderReadBytes);
    EXPECT_EQ(static_cast<std::uint64_t>(given.size()), header.decoderReadBytes);
    EXPECT_TRUE(given.startsWith(cut));
}

TEST_F(PictureBounds, AHoleBetweenScansEndsThePictureWhereItsPixelsEnd)
{
    // A progressive file with a hole of 200 MiB after its first scan: the
    // decoder would pass over the zeros to the next scans, but no scan of
    // 64 x 48 pixels is that long. The walk stops there and the picture
    // is what the scans before the hole make, as if the file ended there.
    const QByteArray clean = Jpeg(UprightScene(64, 48), 0, 90, true);
    const qsizetype firstScan = SegmentAt(clean, 0xDA);
    const qsizetype secondScan = clean.indexOf("\xFF\xDA", firstScan + 2);
    ASSERT_GT(secondScan, firstScan);
    const std::string cut = Write("cut.jpg", clean.left(secondScan));
    const QImage firstScanOnly = ReadPicture(cut);
    ASSERT_EQ(firstScanOnly.size(), QSize(64, 48));
    ASSERT_TRUE(WriteBytes(dir_.Path("clean.jpg"), clean));
    ASSERT_NE(firstScanOnly, ReadPicture(dir_.Path("clean.jpg")));

    const std::string path = dir_.Path("holed.jpg");
    WriteSparse(path, clean.left(secondScan), secondScan + 200 * kMiB, clean.mid(secondScan));
    const PictureHeader header = ReadPictureHeader(path);
    EXPECT_TRUE(header.Usable());
    EXPECT_EQ(header.scans, 1);
    EXPECT_EQ(ReadPicture(path), firstScanOnly);
}

TEST_F(PictureBounds, AHoleBeforeTheFirstPixelIsRefused)
{
    struct Case {
        const char* name;
        QByteArray head;   // up to the hole
        QByteArray tail;   // the picture's first pixels and the rest
        std::uint64_t at;  // where the tail starts
        bool shown;
    };
    const qsizetype frameAt = SegmentAt(base_, 0xC0);
    const auto gifBytes = [](int zeros) {
        giftest::GifBuilder gif;
        gif.Screen(4, 2, {giftest::Rgb{255, 0, 0}, giftest::Rgb{0, 0, 255}}).Raw(giftest::Bytes(zeros, 0));
        gif.Comment("made here").Image({0, 0, 4, 2, false, {}, 2}, {0, 1, 0, 1, 1, 0, 1, 0}).Trailer();
        return QByteArray(reinterpret_cast<const char*>(gif.bytes().data()), static_cast<qsizetype>(gif.bytes().size()));
    };
    const QByteArray gif = gifBytes(0);
    const qsizetype gifBlocks = 13 + 6;
    const Case cases[] = {
        // Zeros between segments, skipped as a decoder skips them.
        {"jpeg, 4 KiB of zeros", base_.left(frameAt), base_.mid(frameAt), static_cast<std::uint64_t>(frameAt) + 4096,
         true},
        {"jpeg, 100 MiB of zeros", base_.left(frameAt), base_.mid(frameAt), frameAt + 100 * kMiB, false},
        {"gif, 4 KiB of zeros", gif.left(gifBlocks), gif.mid(gifBlocks), gifBlocks + 4096, true},
        {"gif, 100 MiB of zeros", gif.left(gifBlocks), gif.mid(gifBlocks), gifBlocks + 100 * kMiB, false},
        {"gif, 2 GiB of zeros", gif.left(gifBlocks), gif.mid(gifBlocks), gifBlocks + 2 * kGiB, false},
    };
    ASSERT_TRUE(WriteBytes(dir_.Path("plain.gif"), gif));
    const QImage gifPicture = ReadPicture(dir_.Path("plain.gif"));
    ASSERT_EQ(gifPicture.size(), QSize(4, 2));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string kind = c.name;
        const std::string path = dir_.Path(kind.starts_with("gif") ? "hole.gif" : "hole.jpg");
        WriteSparse(path, c.head, c.at, c.tail);
        if (c.shown)
            EXPECT_EQ(ReadPicture(path), kind.starts_with("gif") ? gifPicture : expected_);
        else
            ExpectRefused(path);
    }
    // The zeros themselves, not their place in the file, make the GIF
    // tell: the same zeros written out count as the hole does.
    ExpectRefused(Write("zeros.gif", gifBytes(static_cast<int>(65 * kMiB))));
}

// A PNG chunk of `type` holding `data`, with a check sum of zeros (the
// decoder is not given text chunks, so theirs is never checked).
QByteArray PngChunk(const char* type, const QByteArray& data)
{
    QByteArray c;
    for (int shift : {24, 16, 8, 0})
        c += static_cast<char>((data.size() >> shift) & 0xFF);
    return c + QByteArray(type, 4) + data + QByteArray(4, '\0');
}

TEST_F(PictureBounds, APngsTextIsNeitherReadNorKept)
{
    const QByteArray clean = Encoded(UprightScene(64, 48), "PNG");
    const qsizetype pixelsAt = clean.indexOf("IDAT") - 4;
    const qsizetype endAt = clean.indexOf("IEND") - 4;
    ASSERT_GT(pixelsAt, 8);
    ASSERT_GT(endAt, pixelsAt);
    const QByteArray text = PngChunk("tEXt", "Comment" + QByteArray(1, '\0') + QByteArray(60000, 'x')) +
                            PngChunk("zTXt", QByteArray(5000, 'z')) + PngChunk("iTXt", QByteArray(70000, 'i'));
    QByteArray hostile = clean;
    hostile.insert(endAt, text);
    hostile.insert(pixelsAt, Repeated(text, 300));  // 40 MB before the pixels
    hostile.insert(33, text);                        // after the header chunk
    hostile += QByteArray(3000, '\0');

    MemoryByteSource source(reinterpret_cast<const std::uint8_t*>(hostile.constData()), static_cast<std::size_t>(hostile.size()));
    PngDecoderStream stream(source, PictureBudget{});
    QByteArray given;
    std::uint8_t chunk[777];
    while (const std::size_t n = stream.Read(chunk, sizeof chunk))
        given.append(reinterpret_cast<const char*>(chunk), static_cast<qsizetype>(n));
    EXPECT_EQ(given, clean);
    EXPECT_EQ(stream.Left(), static_cast<std::uint64_t>(302 * text.size()));

    const QImage expected = ReadPicture(Write("clean.png", clean));
    ASSERT_EQ(expected.size(), QSize(64, 48));
    EXPECT_EQ(ReadPicture(Write("text.png", hostile)), expected);
    EXPECT_EQ(PictureSize(dir_.Path("text.png")), QSize(64, 48));

    // Before the pixels, as many chunks and bytes as before a JPEG's scan.
    struct Case {
        int count;
        int size;
        bool shown;
    };
    for (const Case c : {Case{1000, 0, true}, Case{1030, 0, false}, Case{1000, 70000, false}}) {
        SCOPED_TRACE(std::to_string(c.count) + " chunks of " + std::to_string(c.size));
        QByteArray flood = clean;
        flood.insert(pixelsAt, Repeated(PngChunk("tEXt", QByteArray(c.size, 't')), c.count));
        const std::string path = Write("flood.png", flood);
        if (c.shown)
            EXPECT_EQ(ReadPicture(path), expected);
        else
            ExpectRefused(path);
    }
}

// Runs `call` in a child process, which must end within ten seconds: a
// call that blocks is killed there, and the test fails.
template <class Call>
void InChildAtOnce(Call call, const char* what)
{
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::alarm(10);
        ::_exit(call() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_FALSE(WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM) << what << " blocked";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << what << " went wrong";
}

TEST(KernelFiles, TheKernelsInterfacesAreRefusedAndNeverWaitedFor)
{
    // /proc/kmsg looks like an empty regular file; for root a read of it
    // waits for the next kernel message, and takes it from the log.
    ASSERT_EQ(::access("/proc/kmsg", F_OK), 0) << "no /proc on this machine";
    for (const char* name : {"/proc/kmsg", "/proc/self/status", "/sys/kernel/uevent_seqnum"}) {
        SCOPED_TRACE(name);
        InChildAtOnce(
            [&] {
                errno = 0;
                return OpenRegularFile(name) == -1 && (errno == kNotRegularFile || errno == EACCES) &&
                       OpenRegularFileStream(name) == nullptr;
            },
            "opening it");
        InChildAtOnce([&] { return ReadPicture(name).isNull() && !PictureSize(name).isValid(); }, "reading it");
        InChildAtOnce(
            [&] {
                Canvas target;
                std::string shown = name;
                LoadImageFile(target, shown);
                return shown == FallbackPicturePath();
            },
            "its page");
    }
}

}  // namespace
}  // namespace marlowen
