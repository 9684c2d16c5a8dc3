// Files with almost no data cost what they hold, and decodes take turns in
// one budget: a BMP cut short is shrunk to its page row by row without
// memory for the rows it lacks, a JPEG whose data cannot code its blocks is
// refused at its header walk, and pages, the viewer and its prepared
// pictures wait for each other instead of all allocating at once.

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QByteArray>
#include <chrono>
#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "bmp_fixture.h"
#include "bomb_fixture.h"
#include "gif_builder.h"
#include "photo_fixture.h"
#include "formats/bmp_decoder.h"
#include "formats/decode_budget.h"
#include "pages/page_picture.h"
#include "formats/picture_header.h"
#include "formats/picture_loader.h"
#include "pages/viewer_picture.h"
#include "viewer/gif_start.h"

namespace marlowen {
namespace {

using namespace std::chrono_literals;
using bmptest::Bmp;
using bmptest::BmpSpec;
using bmptest::Bytes;
using Dir = phototest::ScratchDir;

constexpr QRgb kRed = 0xFFFF0000u;
constexpr QRgb kFill = 0xFF102030u;  // palette entry 0 of the BMPs below

// Waits up to `limit` for `done` to hold.
template <typename Done>
bool WaitFor(Done done, std::chrono::milliseconds limit = 20s)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// Lets go of a reservation when the test ends, before the threads that
// wait for it are joined, so that a failed check ends the test instead of
// hanging it.
struct LetGoAtEnd {
    DecodeBudget::Reservation& held;
    ~LetGoAtEnd() { held.Release(); }
};

// ---- The budget itself ----

TEST(DecodeBudget, MoreThanTheWholeBudgetIsRefusedAtOnceAndAllOfItIsGiven)
{
    DecodeBudget budget(1000);
    EXPECT_FALSE(budget.Reserve(1001).Held());
    EXPECT_EQ(budget.InUse(), 0u);
    DecodeBudget::Reservation all = budget.Reserve(1000);
    EXPECT_TRUE(all.Held());
    EXPECT_EQ(budget.InUse(), 1000u);
    all.Release();
    EXPECT_EQ(budget.InUse(), 0u);
}

TEST(DecodeBudget, ADecodeWaitsWhileOthersHoldTooMuchAndGoesOnWhenTheyLetGo)
{
    DecodeBudget budget(1000);
    DecodeBudget::Reservation first = budget.Reserve(600);
    auto second = std::async(std::launch::async, [&] { return budget.Reserve(600); });
    const LetGoAtEnd letGo{first};
    ASSERT_TRUE(WaitFor([&] { return budget.Waiting() == 1; }));
    EXPECT_EQ(second.wait_for(50ms), std::future_status::timeout);
    first.Release();
    ASSERT_EQ(second.wait_for(20s), std::future_status::ready);
    const DecodeBudget::Reservation got = second.get();
    EXPECT_TRUE(got.Held());
    EXPECT_EQ(budget.InUse(), 600u);
    EXPECT_EQ(budget.MostInUse(), 600u);
}

TEST(DecodeBudget, TurnsComeInTheOrderAskedSoALargeDecodeIsNotPassedOver)
{
    DecodeBudget budget(1000);
    DecodeBudget::Reservation first = budget.Reserve(600);
    auto large = std::async(std::launch::async, [&] { return budget.Reserve(600); });
    ASSERT_TRUE(WaitFor([&] { return budget.Waiting() == 1; }));
    // 100 bytes would fit beside the first, but the large one asked before.
    auto small = std::async(std::launch::async, [&] { return budget.Reserve(100); });
    const LetGoAtEnd letGo{first};
    ASSERT_TRUE(WaitFor([&] { return budget.Waiting() == 2; }));
    EXPECT_EQ(small.wait_for(50ms), std::future_status::timeout);
    first.Release();
    ASSERT_EQ(large.wait_for(20s), std::future_status::ready);
    ASSERT_EQ(small.wait_for(20s), std::future_status::ready);
    EXPECT_TRUE(large.get().Held());
    EXPECT_TRUE(small.get().Held());
    EXPECT_EQ(budget.MostInUse(), 700u);
}

TEST(DecodeBudget, WhatADecodeHoldsIsCountedFromItsHeaderAndItsSizes)
{
    PictureHeader bmp;
    bmp.format = PictureFormat::Bmp;
    bmp.width = 16383;
    bmp.height = 16383;
    bmp.decoderBytes = 1'073'676'289u + 16384u;  // the whole picture: not what a shrunk decode holds
    // 200 x 150 decoded and handed on: two pictures of it, one more, and 32 bytes a stored column.
    EXPECT_EQ(DecodeMemory(bmp, 30'000, 30'000), 4u * 90'000u + 32u * 16383u);

    PictureHeader jpeg;
    jpeg.format = PictureFormat::Jpeg;
    jpeg.width = 8000;
    jpeg.height = 6000;
    jpeg.decoderBytes = 144'000'000u;  // the coefficients of a progressive file
    EXPECT_EQ(DecodeMemory(jpeg, 1000 * 750, 400 * 300), 144'000'000u + 4u * 1'620'000u + 64u * 8000u);

    PictureHeader gif;
    gif.format = PictureFormat::Gif;
    gif.decoderBytes = 512'000'000u;
    EXPECT_EQ(DecodeMemory(gif, 0, 100), 512'000'400u);

    PictureHeader other;
    other.format = PictureFormat::Other;
    other.decoderBytes = 4'000'000u;
    EXPECT_EQ(DecodeMemory(other, 1'000'000, 10), 8'000'040u);
}

// A 64 x 48 BMP: red above, blue below.
QByteArray SmallBmp()
{
    QByteArray rows;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            rows += y < 24 ? Bytes({255, 0, 0}) : Bytes({0, 0, 255});  // bottom-up: blue rows first
    return Bmp({64, 48, 24, 0, 40, {}, {}, rows});
}

TEST(DecodeBudget, PagesTheViewerAndItsPicturesWaitWhileTheProgramBudgetIsHeld)
{
    Dir d;
    const std::string bmp = d.Path("small.bmp");
    ASSERT_TRUE(bmptest::WriteFile(bmp, SmallBmp()));
    DecodeBudget& program = ProgramDecodeBudget();
    DecodeBudget::Reservation all = program.Reserve(program.Bytes());
    ASSERT_TRUE(all.Held());
    const PageLook look{QSize(64, 48), 1.0, false, 0xFFFFFFFFu};
    auto page = std::async(std::launch::async, [&] { return RenderPage(bmp, look); });
    auto viewer = std::async(std::launch::async, [&] { return PictureForViewer(bmp, {QRect(0, 0, 800, 600), 1.0}); });
    const LetGoAtEnd letGo{all};
    ASSERT_TRUE(WaitFor([&] { return program.Waiting() == 2; }));
    EXPECT_EQ(page.wait_for(50ms), std::future_status::timeout);
    EXPECT_EQ(viewer.wait_for(0ms), std::future_status::timeout);
    all.Release();
    ASSERT_EQ(page.wait_for(20s), std::future_status::ready);
    ASSERT_EQ(viewer.wait_for(20s), std::future_status::ready);
    const QImage p = page.get(), v = viewer.get();
    ASSERT_EQ(p.size(), QSize(64, 48));
    EXPECT_EQ(p.pixel(10, 5), kRed);
    EXPECT_EQ(p.pixel(10, 40), 0xFF0000FFu);
    ASSERT_EQ(v.size(), QSize(64, 48));
    EXPECT_EQ(v.pixel(10, 5), kRed);
    EXPECT_EQ(program.InUse(), 0u);
}

TEST(DecodeBudget, TheViewersFirstGifFrameWaitsWhileTheProgramBudgetIsHeld)
{
    Dir d;
    const std::string gif = d.Path("frame.gif");
    using giftest::Rgb;
    const giftest::Bytes bytes = giftest::GifBuilder()
                            .Screen(8, 8, {Rgb{255, 0, 0}, Rgb{0, 0, 255}})
                            .Image({0, 0, 8, 8, false, {}, 2}, giftest::Bytes(64, 0))
                            .Trailer()
                            .bytes();
    ASSERT_TRUE(bmptest::WriteFile(gif, QByteArray(reinterpret_cast<const char*>(bytes.data()),
                                                   static_cast<qsizetype>(bytes.size()))));
    ASSERT_NE(StartGif(gif, std::uint64_t{1} << 30), nullptr);
    DecodeBudget& program = ProgramDecodeBudget();
    DecodeBudget::Reservation all = program.Reserve(program.Bytes());
    auto start = std::async(std::launch::async, [&] { return StartGif(gif, std::uint64_t{1} << 30); });
    const LetGoAtEnd letGo{all};
    ASSERT_TRUE(WaitFor([&] { return program.Waiting() == 1; }));
    EXPECT_EQ(start.wait_for(50ms), std::future_status::timeout);
    all.Release();
    ASSERT_EQ(start.wait_for(20s), std::future_status::ready);
    const std::unique_ptr<GifStart> opened = start.get();
    ASSERT_NE(opened, nullptr);
    ASSERT_EQ(opened->first.size(), QSize(8, 8));
    EXPECT_EQ(opened->first.pixel(4, 4), kRed);
}

// ---- BMP files shrunk as they are read ----

// The pixels DecodeBmpShrunk gives for a file in memory.
std::vector<std::uint32_t> Shrunk(const QByteArray& file, int width, int height)
{
    MemoryByteSource source(reinterpret_cast<const std::uint8_t*>(file.constData()), static_cast<std::size_t>(file.size()));
    BmpLayout layout;
    if (!ReadBmpLayout(source, layout))
        return {};
    std::vector<std::uint32_t> out(static_cast<std::size_t>(width * height), 0xDEADBEEFu);
    DecodeBmpShrunk(source, layout, width, height, out.data());
    return out;
}

TEST(BmpShrunk, EachOutputPixelIsTheMeanOfWhatItCoversWeighedByHowMuchOfEachPixelLiesInside)
{
    // Grey 0, 90, 255 across three pixels, onto two: each output pixel
    // covers one and a half of them, (0 + 90/2) / 1.5 = 30 and
    // (90/2 + 255) / 1.5 = 200.
    const QByteArray across = Bmp({3, 1, 24, 0, 40, {}, {}, Bytes({0, 0, 0, 90, 90, 90, 255, 255, 255, 0, 0, 0})});
    EXPECT_EQ(Shrunk(across, 2, 1), (std::vector<std::uint32_t>{0xFF1E1E1Eu, 0xFFC8C8C8u}));
    // The same down a column stored from the bottom: 255 is stored first.
    const QByteArray down = Bmp({1, 3, 24, 0, 40, {}, {},
                                 Bytes({255, 255, 255, 0, 90, 90, 90, 0, 0, 0, 0, 0})});
    EXPECT_EQ(Shrunk(down, 1, 2), (std::vector<std::uint32_t>{0xFF1E1E1Eu, 0xFFC8C8C8u}));
    // Halves round up: 1 and 2 give 2.
    const QByteArray half = Bmp({2, 1, 24, 0, 40, {}, {}, Bytes({1, 1, 1, 2, 2, 2, 0, 0})});
    EXPECT_EQ(Shrunk(half, 1, 1), (std::vector<std::uint32_t>{0xFF020202u}));
}

TEST(BmpShrunk, RowsAFileLacksAreTheFillColourInTheMeans)
{
    const std::vector<std::uint32_t> palette{0x102030, 0xFF0000};
    // A 4 x 4 run-length picture whose stream draws the bottom row red and
    // ends: the bottom output row is half red, half fill; (255 + 16) / 2
    // rounds to 136.
    const QByteArray rle = Bmp({4, 4, 8, 1, 40, palette, {}, Bytes({4, 1, 0, 0, 0, 1})});
    EXPECT_EQ(Shrunk(rle, 2, 2), (std::vector<std::uint32_t>{kFill, kFill, 0xFF881018u, 0xFF881018u}));
    // A plain 8-bit file cut after its first stored row, and one after half a row.
    const QByteArray cut = Bmp({4, 4, 8, 0, 40, palette, {}, Bytes({1, 1, 1, 1})});
    EXPECT_EQ(Shrunk(cut, 2, 2), (std::vector<std::uint32_t>{kFill, kFill, 0xFF881018u, 0xFF881018u}));
    const QByteArray halfRow = Bmp({4, -4, 8, 0, 40, palette, {}, Bytes({1, 1})});
    EXPECT_EQ(Shrunk(halfRow, 2, 2), (std::vector<std::uint32_t>{0xFF881018u, kFill, kFill, kFill}));
}

// A 16383 x 16383 8-bit BMP stored from the top, of which the file holds
// only the first `rows` rows, all red; the rest of its promise is not there.
QByteArray CutGiantBmp(int rows)
{
    BmpSpec spec{16383, -16383, 8, 0, 40, {0x102030, 0xFF0000}, {}, QByteArray(rows * 16384, '\1')};
    return Bmp(spec);
}

// Lets the process take at most `headroom` bytes of address space more
// than it has now, for as long as it lives.
class AddressSpaceLimit {
public:
    explicit AddressSpaceLimit(std::uint64_t headroom)
    {
        getrlimit(RLIMIT_AS, &previous_);
        std::ifstream status("/proc/self/status");
        std::string key;
        std::uint64_t kb = 0;
        while (status >> key) {
            if (key == "VmSize:") {
                status >> kb;
                break;
            }
        }
        rlimit limit = previous_;
        limit.rlim_cur = kb * 1024 + headroom;
        ok_ = kb > 0 && setrlimit(RLIMIT_AS, &limit) == 0;
    }
    ~AddressSpaceLimit() { setrlimit(RLIMIT_AS, &previous_); }
    bool Ok() const { return ok_; }

private:
    rlimit previous_{};
    bool ok_ = false;
};

TEST(BmpShrunk, AGiantBmpCutShortFillsItsPageWithoutMemoryForThePictureItPromises)
{
    Dir d;
    const std::string path = d.Path("giant.bmp");
    ASSERT_TRUE(bmptest::WriteFile(path, CutGiantBmp(512)));
    const PageLook look{QSize(200, 150), 1.0, false, 0xFFFFFFFFu};
    QImage page, viewer;
    {
        // The whole picture would take 1 GiB.
        const AddressSpaceLimit limit(std::uint64_t{384} << 20);
        ASSERT_TRUE(limit.Ok());
        page = RenderPage(path, look);
        viewer = PictureForViewer(path, {QRect(0, 0, 1000, 1000), 1.0});
    }
    // 512 of 16383 rows: the top 4.7 of the page's 150 rows are red.
    ASSERT_EQ(page.size(), QSize(200, 150));
    EXPECT_EQ(page.pixel(100, 0), kRed);
    EXPECT_EQ(page.pixel(100, 3), kRed);
    EXPECT_EQ(page.pixel(100, 5), kFill);
    EXPECT_EQ(page.pixel(199, 149), kFill);
    ASSERT_EQ(viewer.size(), QSize(1000, 1000));
    EXPECT_EQ(viewer.pixel(500, 30), kRed);
    EXPECT_EQ(viewer.pixel(500, 32), kFill);
    EXPECT_EQ(viewer.pixel(999, 999), kFill);
}

// ---- JPEG files whose data cannot code their blocks ----

// A progressive grey JPEG of width x height whose data is `bytes` zero
// bytes in its first (DC) scan, followed by `acScans` scans of one band of
// AC coefficients each, one byte apiece. `frame` is its frame marker.
QByteArray Segment(int marker, const QByteArray& body)
{
    const int length = static_cast<int>(body.size()) + 2;
    return Bytes({0xFF, marker, length >> 8, length & 0xFF}) + body;
}

QByteArray DatalessJpeg(int width, int height, int bytes, int acScans = 0, int frame = 0xC2)
{
    QByteArray j = Bytes({0xFF, 0xD8});
    j += Segment(0xDB, Bytes({0}) + QByteArray(64, '\1'));
    j += Segment(frame, Bytes({8, height >> 8, height & 0xFF, width >> 8, width & 0xFF, 1, 1, 0x11, 0}));
    const QByteArray oneCode = Bytes({1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});  // one code of one bit: symbol 0
    j += Segment(0xC4, Bytes({0x00}) + oneCode);
    j += Segment(0xC4, Bytes({0x10}) + oneCode);
    j += Segment(0xDA, Bytes({1, 1, 0, 0, 0, 0})) + QByteArray(bytes, '\0');
    for (int k = 1; k <= acScans; ++k)
        j += Segment(0xDA, Bytes({1, 1, 0, k, k, 0})) + Bytes({0});
    return j + Bytes({0xFF, 0xD9});
}

// A sequential JPEG of `components` components at full resolution, each in
// a scan of its own with three bytes of data.
QByteArray SequentialScansJpeg(int width, int height, int components)
{
    QByteArray frame = Bytes({8, height >> 8, height & 0xFF, width >> 8, width & 0xFF, components});
    for (int c = 1; c <= components; ++c)
        frame += Bytes({c, 0x11, 0});
    QByteArray j = Bytes({0xFF, 0xD8}) + Segment(0xDB, Bytes({0}) + QByteArray(64, '\1')) + Segment(0xC0, frame);
    const QByteArray oneCode = Bytes({1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    j += Segment(0xC4, Bytes({0x00}) + oneCode) + Segment(0xC4, Bytes({0x10}) + oneCode);
    for (int c = 1; c <= components; ++c)
        j += Segment(0xDA, Bytes({1, c, 0, 0, 63, 0})) + QByteArray(3, '\0');
    return j + Bytes({0xFF, 0xD9});
}

TEST(JpegData, FilesWhoseDataCannotCodeTheirBlocksAreRefusedAtTheirHeader)
{
    Dir d;
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    const std::vector<Case> cases{
        {"16384 x 16384 grey in 268 bytes", DatalessJpeg(16384, 16384, 130)},
        {"the same with 64 scans", DatalessJpeg(16384, 16384, 8, 63)},
        // 2048 x 2048 blocks need 524,288 bytes of DC codes at least.
        {"16384 x 16384 grey, one byte short", DatalessJpeg(16384, 16384, 524'287)},
        {"a 4:2:0 photograph's header over 12 bytes",
         bombtest::WithFrameSize(bombtest::SmallJpeg(true), 4000, 3000)},
    };
    const PageLook look{QSize(200, 150), 1.0, false, 0xFFFFFFFFu};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = d.Path("dataless.jpg");
        ASSERT_TRUE(phototest::WriteBytes(path, c.bytes));
        const PictureHeader header = ReadPictureHeader(path);
        ASSERT_TRUE(header.Usable());
        EXPECT_FALSE(HoldsItsBlocks(header, DefaultPictureBudget()));
        EXPECT_FALSE(PictureSize(path).isValid());
        EXPECT_TRUE(RenderPage(path, look).isNull());
        EXPECT_TRUE(PictureForViewer(path, {QRect(0, 0, 1000, 1000), 1.0}).isNull());
    }
}

TEST(JpegData, TheLeastDataIsABitABlockProgressiveAndTwoSequential)
{
    Dir d;
    // 64 x 64, 4:2:0: 64 luma blocks and 16 of each colour.
    const std::string path = d.Path("small.jpg");
    ASSERT_TRUE(phototest::WriteBytes(path, bombtest::SmallJpeg(true)));
    const PictureHeader small = ReadPictureHeader(path);
    EXPECT_EQ(small.leastCodedBits, 96u);
    EXPECT_GE(small.codedBytes, 12u);
    EXPECT_TRUE(HoldsItsBlocks(small, DefaultPictureBudget()));
    EXPECT_EQ(PictureSize(path), QSize(64, 64));

    // 16384 x 16384 grey: 2048 x 2048 blocks; with exactly their bits of
    // data the header passes (and the decoder would see it).
    ASSERT_TRUE(phototest::WriteBytes(path, DatalessJpeg(16384, 16384, 524'288)));
    const PictureHeader exact = ReadPictureHeader(path);
    EXPECT_EQ(exact.leastCodedBits, 4'194'304u);
    EXPECT_EQ(exact.codedBytes, 524'288u);
    EXPECT_TRUE(HoldsItsBlocks(exact, DefaultPictureBudget()));

    // Sequential scans one component at a time take two codes a block:
    // 3 x 64 blocks of a 64 x 64 picture in three scans.
    ASSERT_TRUE(phototest::WriteBytes(path, SequentialScansJpeg(64, 64, 3)));
    const PictureHeader scans = ReadPictureHeader(path);
    ASSERT_TRUE(scans.wholePictureBuffered);
    EXPECT_EQ(scans.leastCodedBits, 384u);
    EXPECT_EQ(scans.codedBytes, 9u);
    EXPECT_FALSE(HoldsItsBlocks(scans, DefaultPictureBudget()));

    PictureHeader sequential = exact;
    sequential.leastCodedBits = 8'388'608u;
    EXPECT_FALSE(HoldsItsBlocks(sequential, DefaultPictureBudget()));
    sequential.codedBytes = 1'048'576u;
    EXPECT_TRUE(HoldsItsBlocks(sequential, DefaultPictureBudget()));
    // A bit over whole bytes needs one byte more.
    sequential.leastCodedBits = 8'388'609u;
    EXPECT_FALSE(HoldsItsBlocks(sequential, DefaultPictureBudget()));
}

TEST(JpegData, ArithmeticCodedFilesKeepingTheWholePictureGetAtMost64MiBOfCoefficients)
{
    Dir d;
    const std::string path = d.Path("arithmetic.jpg");
    struct Case {
        int side;
        bool holds;
    };
    // 5792 x 5792 grey keeps 724 x 724 blocks of 128 bytes: 67,094,528
    // bytes; 5800 x 5800 keeps 725 x 725: 67,280,000.
    for (const Case c : {Case{5792, true}, Case{5800, false}, Case{16384, false}}) {
        SCOPED_TRACE(c.side);
        ASSERT_TRUE(phototest::WriteBytes(path, DatalessJpeg(c.side, c.side, 8, 0, 0xCA)));
        const PictureHeader header = ReadPictureHeader(path);
        ASSERT_TRUE(header.Usable());
        EXPECT_TRUE(header.arithmetic);
        EXPECT_EQ(HoldsItsBlocks(header, DefaultPictureBudget()), c.holds);
    }
}

// ---- 16-bit BMP channels ----

TEST(BmpChannels, SixteenBitChannelsAreWidenedToEightBitsRounded)
{
    Dir d;
    const std::string path = d.Path("mid.bmp");
    // 5-5-5: 16 of 31 in each channel is 131.6: 132. 5-6-5: red and blue
    // 16 of 31 give 132, green 32 of 63 (129.5) gives 130.
    ASSERT_TRUE(bmptest::WriteFile(path, Bmp({1, 1, 16, 0, 40, {}, {}, Bytes({0x10, 0x42, 0, 0})})));
    EXPECT_EQ(ReadPicture(path).pixel(0, 0), 0xFF848484u);
    ASSERT_TRUE(bmptest::WriteFile(path, Bmp({1, 1, 16, 3, 40, {}, {0xF800, 0x07E0, 0x001F}, Bytes({0x10, 0x84, 0, 0})})));
    EXPECT_EQ(ReadPicture(path).pixel(0, 0), 0xFF848284u);
}

}  // namespace
}  // namespace marlowen
