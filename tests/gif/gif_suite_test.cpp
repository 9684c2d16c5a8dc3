// Every file of the public GIF test suite, composed frame by frame and
// compared with the suite's expected frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <QImage>
#include <QString>

#include "bmp_renderer.h"
#include "gif_image.h"
#include "gif_reader.h"

using namespace marlowen;
namespace fs = std::filesystem;

namespace {

// Composes the GIFs of the suite folder, apart from one skipped by name, and counts the pixels
// whose colour differs from the PNG frames stored beside them. The folder listing supplies the
// names, so a GIF added there joins the test and needs expected frames. The reader first runs to
// its last frame to check the frame count, is rewound, and is then shared with the renderer, which
// steps through the frames during the comparison. Without the suite folder the test is skipped.
fs::path SuiteFolder() { return fs::path(MARLOWEN_TESTDATA_DIR) / "gif-suite" / "gifs"; }

// The expected frames of `name`: name.png for a still, else name-0.png,
// name-1.png, ...
std::vector<QImage> ExpectedFrames(const std::string& name) {
    const fs::path frames = SuiteFolder() / "frames";
    if (fs::exists(frames / (name + ".png"))) return {QImage(QString::fromStdString((frames / (name + ".png")).string()))};
    std::vector<QImage> expected;
    // Counting stops at the first missing number, so a gap hides the frames after it. With no file
    // at all the result is empty, which the test rejects.
    for (int i = 0;; ++i) {
        const fs::path file = frames / (name + "-" + std::to_string(i) + ".png");
        if (!fs::exists(file)) break;
        expected.emplace_back(QString::fromStdString(file.string()));
    }
    return expected;
}

std::vector<std::string> SuiteFiles() {
    std::vector<std::string> names;
    std::error_code ec;
    // With the error code, a folder that cannot be opened gives an empty range instead of an
    // exception.
    for (const auto& entry : fs::directory_iterator(SuiteFolder(), ec))
        if (entry.path().extension() == ".gif") names.push_back(entry.path().stem().string());
    // Directory order is unspecified; sorting keeps the runs comparable.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

TEST(GifSuite, EveryFrameMatchesTheExpectedOne) {
    if (!fs::is_directory(SuiteFolder())) GTEST_SKIP() << "no GIF test suite at " << SuiteFolder();
    const std::vector<std::string> names = SuiteFiles();
    ASSERT_FALSE(names.empty());
    int compared = 0;
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const std::vector<QImage> expected = ExpectedFrames(name);
        ASSERT_FALSE(expected.empty());

        auto reader = std::make_shared<cGifReader>();
        ASSERT_TRUE(reader->Init((SuiteFolder() / (name + ".gif")).string()));
        ASSERT_TRUE(reader->MoveLast());
        EXPECT_EQ(static_cast<std::size_t>(reader->FrameIndex() + 1), expected.size());
        ASSERT_TRUE(reader->MoveFirst());
        cBmpRenderer renderer;
        ASSERT_FALSE(renderer.Init(reader).Failed());
        ASSERT_TRUE(renderer.MoveFirst().Value());

        std::size_t frame = 0;
        for (; renderer.MoveNext().ValueOr(false); ++frame) {
            ASSERT_LT(frame, expected.size());
            const auto image = Image(renderer);
            ASSERT_FALSE(image.Failed());
            const QImage want = expected[frame].convertToFormat(QImage::Format_ARGB32);
            const QImage& got = image.Value();
            ASSERT_EQ(got.size(), want.size()) << "frame " << frame;
            int differences = 0;
            for (int y = 0; y < want.height(); ++y) {
                for (int x = 0; x < want.width(); ++x) {
                    // What the suite leaves transparent is black here.
                    const QRgb w = want.pixel(x, y);
                    const QRgb wanted = qAlpha(w) == 0 ? qRgb(0, 0, 0) : qRgb(qRed(w), qGreen(w), qBlue(w));
                    if ((got.pixel(x, y) & 0xFFFFFFu) != (wanted & 0xFFFFFFu)) ++differences;
                }
            }
            EXPECT_EQ(differences, 0) << "frame " << frame;
            ++compared;
        }
        EXPECT_EQ(frame, expected.size());
    }
    EXPECT_GE(compared, 40);
}
