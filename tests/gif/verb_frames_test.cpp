// marlowen-tool frames GIF OUTDIR.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <QImage>
#include <QImageReader>
#include <QString>

#include "gif_builder.h"
#include "gif_test_support.h"
#include "formats/picture_header.h"

namespace marlowen::tool {
// Runs the frames verb inside the test process, with string streams in place of the console, on
// small GIFs built in a temporary folder. The checks cover the exit code, both streams and the PNG
// files left in the output folder. Success is 0, a wrong number of arguments is 2, and an input or
// output that cannot be used is 1. A failure puts one line on the error stream and nothing on the
// output.
int VerbFrames(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
}

using namespace marlowen;
using namespace marlowen::giftest;
namespace fs = std::filesystem;

namespace {

struct RunResult {
    int exitCode;
    std::string out, err;
};

RunResult Frames(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    const int code = tool::VerbFrames(args, out, err);
    return {code, out.str(), err.str()};
}

int Lines(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

}  // namespace

TEST(VerbFrames, WritesEveryComposedFrameAndItsTiming) {
    TempDir dir;
    const std::vector<Rgb> lut = {Rgb{}, Rgb{255, 0, 0}, Rgb{0, 0, 255}, Rgb{}};
    GifBuilder gif;
    // Index 1 is red and 2 is blue. Frame 1 fills both pixels with red, frame 2 puts blue on the
    // right pixel, and frame 3 puts blue on the left one.
    gif.Screen(2, 1, lut)
        .Control(1, 0)
        .Image({0, 0, 2, 1, false, {}, 2}, {1, 1})
        .Control(2, 8)
        .Image({1, 0, 1, 1, false, {}, 2}, {2})
        .Control(3, 20)
        .Image({0, 0, 1, 1, false, {}, 2}, {2})
        .Trailer();
    const std::string gifPath = dir.Write("anim.gif", gif.bytes());
    // Neither level exists yet, so the verb has to create both.
    const std::string outDir = dir.path() + "/out/frames";

    const RunResult run = Frames({gifPath, outDir});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // Delays count hundredths of a second: 8 gives 80 ms and 20 gives 200 ms. The first frame's
    // delay of 0 is reported as 80 ms.
    EXPECT_EQ(run.out, "1\t80 ms\tdisposal 1\n2\t80 ms\tdisposal 2\n3\t200 ms\tdisposal 3\n");
    EXPECT_TRUE(run.err.empty()) << run.err;

    // The second frame's disposal empties its pixel before the third frame.
    const QRgb red = qRgb(255, 0, 0), blue = qRgb(0, 0, 255), black = qRgb(0, 0, 0);
    const std::vector<std::vector<QRgb>> expected = {{red, red}, {red, blue}, {blue, black}};
    for (int i = 0; i < 3; ++i) {
        const fs::path file = fs::path(outDir) / ("frame-000" + std::to_string(i + 1) + ".png");
        const QImage image(QString::fromStdString(file.string()));
        ASSERT_FALSE(image.isNull()) << file;
        ASSERT_EQ(image.size(), QSize(2, 1));
        // Setting the alpha bits leaves just the colours to compare.
        EXPECT_EQ(image.pixel(0, 0) | 0xFF000000u, expected[static_cast<std::size_t>(i)][0]) << i;
        EXPECT_EQ(image.pixel(1, 0) | 0xFF000000u, expected[static_cast<std::size_t>(i)][1]) << i;
    }
    EXPECT_FALSE(fs::exists(fs::path(outDir) / "frame-0004.png"));
}

TEST(VerbFrames, ExplainsFailuresInOneLine) {
    TempDir dir;
    GifBuilder huge;
    huge.Screen(30000, 30000, {Rgb{}, Rgb{}}).Trailer();
    const Bytes notGif = {'J', 'F', 'I', 'F', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    const std::string blocker = dir.Write("blocker", {1});
    struct Case {
        std::vector<std::string> args;
        int exitCode;
    };
    const std::vector<Case> cases = {
        {{}, 2},
        {{dir.Write("a.gif", huge.bytes())}, 2},
        {{"a", "b", "c"}, 2},
        {{dir.path() + "/missing.gif", dir.path() + "/out"}, 1},
        {{dir.Write("b.gif", notGif), dir.path() + "/out"}, 1},
        {{dir.path() + "/a.gif", dir.path() + "/out"}, 1},  // a screen over the picture budget
        {{dir.path() + "/a.gif", blocker + "/out"}, 1},
    };
    for (const Case& c : cases) {
        const RunResult run = Frames(c.args);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        EXPECT_EQ(Lines(run.err), 1) << run.err;
        EXPECT_TRUE(run.out.empty());
    }
}

TEST(VerbFrames, GifWithoutFramesWritesNothing) {
    TempDir dir;
    GifBuilder gif;
    gif.Screen(4, 4, {Rgb{}, Rgb{}}).Trailer();
    const RunResult run = Frames({dir.Write("empty.gif", gif.bytes()), dir.path() + "/out"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.out.empty());
    // The folder must exist even without frames: is_empty throws on a missing path.
    EXPECT_TRUE(fs::is_empty(dir.path() + "/out"));
}

TEST(VerbFrames, GifsWithinThePictureBudgetAreTakenApartAndLargerOnesRefused) {
    // The budget of the pages and the viewer: 8 bytes a pixel of screen
    // within 1 GiB, or a quarter of the machine's memory when that is less.
    TempDir dir;
    const std::vector<Rgb> lut = {Rgb{}, Rgb{255, 0, 0}, Rgb{0, 0, 255}, Rgb{}};
    Bytes wide(40000 * 50, 1);
    for (std::size_t row = 0; row < 50; ++row) std::fill_n(wide.begin() + row * 40000 + 20000, 20000, 2);
    const std::string widePath =
        dir.Write("wide.gif", GifBuilder().Screen(40000, 50, lut).Image({0, 0, 40000, 50, false, {}, 2}, wide).Trailer().bytes());
    const std::string bigPath =
        dir.Write("big.gif", GifBuilder().Screen(10000, 10000, lut).Image({0, 0, 1, 1, false, {}, 2}, {1}).Trailer().bytes());
    const std::string overPath =
        dir.Write("over.gif", GifBuilder().Screen(12000, 12000, lut).Image({0, 0, 1, 1, false, {}, 2}, {1}).Trailer().bytes());

    RunResult run = Frames({widePath, dir.path() + "/wide"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "1\t80 ms\tdisposal 0\n");
    const QImage image(QString::fromStdString(dir.path() + "/wide/frame-0001.png"));
    ASSERT_EQ(image.size(), QSize(40000, 50));
    EXPECT_EQ(image.pixel(19999, 49) | 0xFF000000u, qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(39999, 49) | 0xFF000000u, qRgb(0, 0, 255));

    const bool bigFits = DefaultPictureBudget().bytes >= std::uint64_t{10000} * 10000 * 8;
    run = Frames({bigPath, dir.path() + "/big"});
    EXPECT_EQ(run.exitCode, bigFits ? 0 : 1) << run.err;
    if (bigFits) {
        EXPECT_EQ(QImageReader(QString::fromStdString(dir.path() + "/big/frame-0001.png")).size(), QSize(10000, 10000));
    }

    run = Frames({overPath, dir.path() + "/over"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(Lines(run.err), 1) << run.err;
    EXPECT_NE(run.err.find("12000 x 12000"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("picture budget"), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(dir.path() + "/over"));
}

TEST(VerbFrames, ColoursPastAFramesLocalTableAreBlackInEveryFrame) {
    // Three 2 x 1 frames: a local table of 4 colours with a pixel of index
    // 5, one of 8 colours, then 4 colours again with index 5: black both
    // times, never the colour the table of 8 gave that index.
    TempDir dir;
    const std::vector<Rgb> four = {Rgb{10, 10, 10}, Rgb{20, 20, 20}, Rgb{30, 30, 30}, Rgb{40, 40, 40}};
    const std::vector<Rgb> eight(8, Rgb{200, 100, 50});
    GifBuilder gif;
    gif.Screen(2, 1, {Rgb{1, 1, 1}, Rgb{2, 2, 2}}).Control(1, 0);
    gif.Image({0, 0, 2, 1, false, four, 3}, {1, 5});
    gif.Image({0, 0, 2, 1, false, eight, 3}, {1, 5});
    gif.Image({0, 0, 2, 1, false, four, 3}, {1, 5}).Trailer();
    const RunResult run = Frames({dir.Write("local.gif", gif.bytes()), dir.path() + "/out"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::vector<std::vector<QRgb>> expected = {
        {qRgb(20, 20, 20), qRgb(0, 0, 0)}, {qRgb(200, 100, 50), qRgb(200, 100, 50)}, {qRgb(20, 20, 20), qRgb(0, 0, 0)}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const QImage image(QString::fromStdString(dir.path() + "/out/frame-000" + std::to_string(i + 1) + ".png"));
        ASSERT_EQ(image.size(), QSize(2, 1)) << i;
        EXPECT_EQ(image.pixel(0, 0) | 0xFF000000u, expected[i][0]) << i;
        EXPECT_EQ(image.pixel(1, 0) | 0xFF000000u, expected[i][1]) << i;
    }
}
