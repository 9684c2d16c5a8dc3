// Decompression bombs in today's formats: a PNG, a WebP, a HEIC and an
// AVIF of a few kilobytes whose headers promise 20000 to 40000 pixels a
// side. The program reads their headers itself and refuses them for their
// pixels before any decoder runs: nothing is reserved from the decode
// budget. The same files at a size the budget allows do reach a decoder.

#include <gtest/gtest.h>

#include <string>

#include "format_pictures.h"
#include "formats/decode_budget.h"
#include "formats/picture_header.h"
#include "formats/picture_loader.h"
#include "photo_fixture.h"

namespace marlowen {
namespace {

using namespace formatpictures;

struct Bomb {
    const char* ending;
    PictureFormat format;
    QByteArray (*make)(int side, std::string* error);
};

const Bomb kBombs[] = {
    {".png", PictureFormat::Png, [](int side, std::string*) { return PngPromising(side, side); }},
    {".webp", PictureFormat::Webp, [](int side, std::string* e) { return WebpPromising(side, side, e); }},
    {".heic", PictureFormat::Heif, [](int side, std::string* e) { return HeifPromising(side, side, false, e); }},
    {".avif", PictureFormat::Avif, [](int side, std::string* e) { return HeifPromising(side, side, true, e); }},
};

TEST(FormatBombs, RefusedForTheirPixelsBeforeAnyDecoderRuns)
{
    phototest::ScratchDir d;
    for (const Bomb& bomb : kBombs) {
        for (int side : {40000, 30000, 20000}) {
            const std::string name = "bomb-" + std::to_string(side) + bomb.ending;
            SCOPED_TRACE(name);
            std::string error;
            const QByteArray bytes = bomb.make(side, &error);
            ASSERT_EQ(error, "");
            ASSERT_LT(bytes.size(), 8192);
            const std::string path = d.Path(name);
            ASSERT_TRUE(phototest::WriteBytes(path, bytes));

            // The program's own reader knows the format and the promise.
            const PictureHeader header = ReadPictureHeader(path);
            EXPECT_EQ(header.format, bomb.format);
            EXPECT_EQ(header.width, side);
            EXPECT_EQ(header.height, side);

            PictureFailure failure;
            EXPECT_FALSE(PictureSize(path, &failure).isValid());
            EXPECT_EQ(failure.kind, PictureFailure::Kind::OverBudget) << DescribePictureFailure(failure);
            EXPECT_EQ(failure.limit, PictureFailure::Limit::Pixels) << DescribePictureFailure(failure);
            EXPECT_EQ(failure.width, side);
            EXPECT_EQ(failure.height, side);
            EXPECT_TRUE(ReadPictureScaled(path, QSize(200, 200)).isNull());
            EXPECT_TRUE(ReadPicture(path).isNull());
        }
    }
    // No decode was ever given memory. (Each test runs in a process of its
    // own under ctest.)
    EXPECT_EQ(ProgramDecodeBudget().MostInUse(), 0u);
}

// The small HEIC the bombs are made from, at its own size, is decoded and
// takes its memory from the budget: the check above can see a decode.
TEST(FormatBombs, TheirSmallOriginalIsDecoded)
{
    phototest::ScratchDir d;
    std::string error;
    const QByteArray small = HeifPromising(64, 48, false, &error);
    ASSERT_EQ(error, "");
    const std::string path = d.Path("small.heic");
    ASSERT_TRUE(phototest::WriteBytes(path, small));
    EXPECT_EQ(ReadPicture(path).size(), QSize(64, 48));
    EXPECT_GT(ProgramDecodeBudget().MostInUse(), 0u);
}

}  // namespace
}  // namespace marlowen
