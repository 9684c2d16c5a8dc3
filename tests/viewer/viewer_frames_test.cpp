// The viewer keeps every frame of an animation, however many, and plays
// each with its own pixels at its own delay.
#include <gtest/gtest.h>

#include <QTest>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "gif/gif_frame_store.h"
#include "gif_builder.h"
#include "platform/events.h"
#include "setup/form3.h"
#include "viewer/form4.h"
#include "../support/program_fixture.h"
#include "../support/wait.h"

namespace marlowen {
namespace {

using giftest::Bytes;
using giftest::GifBuilder;
using giftest::Rgb;
using testing::ProgramFixture;

constexpr int kWidth = 96, kHeight = 64;
constexpr int kFrames = 13;

// Frame k (1 to 13): its left half and its right half, each from a local
// table of its own. Frame 13 covers the left half only, so it shows frame
// 12's right half beside its own left: two local tables in one frame.
constexpr QRgb kLeft[kFrames] = {0xFF102030, 0xFF801020, 0xFF10A040, 0xFF2040F0, 0xFFF0F020, 0xFF00C0C0, 0xFFC000C0,
                                 0xFF606060, 0xFFFF8000, 0xFF0080FF, 0xFF80FF00, 0xFFFFFFFF, 0xFF402000};
constexpr QRgb kRight[kFrames] = {0xFFE0E0E0, 0xFF00FF80, 0xFFFF0080, 0xFF808000, 0xFF000080, 0xFF800080, 0xFF008000,
                                  0xFFA0A0FF, 0xFF301010, 0xFF10FF10, 0xFFFF1010, 0xFF000000, 0xFF000000};
// Delays in hundredths of a second: the first is below 8 and shows for 80 ms.
constexpr int kDelay[kFrames] = {3, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};

Rgb ToRgb(QRgb c)
{
    return {static_cast<std::uint8_t>(qRed(c)), static_cast<std::uint8_t>(qGreen(c)),
            static_cast<std::uint8_t>(qBlue(c))};
}

Bytes TwoHalvesAnimation()
{
    GifBuilder gif;
    gif.Screen(kWidth, kHeight, {Rgb{1, 2, 3}, Rgb{4, 5, 6}});
    for (int k = 0; k < kFrames; ++k) {
        const bool last = k == kFrames - 1;
        const int width = last ? kWidth / 2 : kWidth;
        Bytes indices(static_cast<std::size_t>(width) * kHeight);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < width; ++x)
                indices[static_cast<std::size_t>(y) * width + x] = x < kWidth / 2 ? 0 : 1;
        gif.Control(1, kDelay[k]).Image({0, 0, width, kHeight, k % 2 == 1, {ToRgb(kLeft[k]), ToRgb(kRight[k])}, 2},
                                        indices);
    }
    return gif.Trailer().bytes();
}

void WriteFile(const std::string& path, const Bytes& bytes)
{
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The viewer on `path`, opened as the book opens it from a page click, or
// directly from the path; its frames are not decoded before the event loop runs.
Form4* Open(ProgramFixture& f, const std::string& path, bool byClick)
{
    if (byClick) {
        Album album;
        album.Append(std::filesystem::path(path).filename().string(), f.scratch.Path());
        f.form3->List1->ReplaceAlbum(album);
        f.app.state.CurrentIndex = 0;
        f.form1->PagDIR_Click();
        return qobject_cast<Form4*>(f.app.form4.data());
    }
    f.app.state.ViewPath = path;
    auto* v = new Form4(f.app);
    f.app.form4 = v;
    v->show();
    return v;
}

struct Shown {
    int index;
    QRgb left, right;
    int interval;
    bool operator==(const Shown&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Shown& s)
{
    return out << "frame " << s.index << std::hex << " left " << s.left << " right " << s.right << std::dec
               << " for " << s.interval << " ms";
}

// Steps the playback until `count` frames have been shown while it plays,
// as the timer would, and returns them.
std::vector<Shown> Play(Form4* v, std::size_t count)
{
    std::vector<Shown> shown;
    const QObject listening;
    QObject::connect(v, &Form4::FrameShown, &listening, [&](int i) {
        if (i >= 1 && v->tmrMoveNext->Enabled())
            shown.push_back({i, v->Drawing().pixel(kWidth / 4, kHeight / 2),
                             v->Drawing().pixel(3 * kWidth / 4, kHeight / 2), v->tmrMoveNext->Interval()});
    });
    for (int guard = 0; shown.size() < count && guard < 1000; ++guard)
        v->tmrMoveNext_Timer();
    shown.resize(std::min(shown.size(), count));
    return shown;
}

// Frames 2, 3, ..., last, last - 1, ..., 1, 2: what the playback shows after
// it has started on frame 1.
std::vector<Shown> Expected(int last)
{
    std::vector<int> order;
    for (int i = 2; i <= last; ++i)
        order.push_back(i);
    for (int i = last - 1; i >= 1; --i)
        order.push_back(i);
    order.push_back(2);
    std::vector<Shown> shown;
    for (int i : order) {
        const int k = i - 1;
        const QRgb right = i == kFrames ? kRight[kFrames - 2] : kRight[k];
        shown.push_back({i, kLeft[k], right, kDelay[k] < 8 ? 80 : kDelay[k] * 10});
    }
    return shown;
}

TEST(ViewerFrames, EveryFrameBeyondWhatPicturesWouldHoldShowsItsOwnPixelsAtItsOwnDelay)
{
    // Room for the table and five pictures of the screen at 32 bits a pixel:
    // a viewer keeping such pictures would show 8 of the 13 frames as a
    // flat colour.
    const std::uint64_t budget = kFrames * sizeof(Form4::FrameEntry) + 5 * std::uint64_t{4} * kWidth * kHeight;
    for (const bool byClick : {false, true}) {
        SCOPED_TRACE(byClick ? "opened by a page click" : "opened directly");
        ProgramFixture f;
        const std::string path = f.scratch.Path("halves.gif");
        WriteFile(path, TwoHalvesAnimation());
        Form4* v = Open(f, path, byClick);
        ASSERT_TRUE(v);
        v->SetFrameBudget(budget);
        ASSERT_TRUE(testing::WaitFor([&] { return !f.app.state.LoadingGif; }, 10000));
        ASSERT_EQ(v->FrameCount(), kFrames);
        EXPECT_EQ(v->FramesKept(), kFrames);
        EXPECT_EQ(v->Last(), kFrames);
        EXPECT_LE(v->KeptBytes() + kFrames * sizeof(Form4::FrameEntry), budget);
        for (int i = 1; i <= kFrames; ++i) {
            const QImage picture = v->Picture(i);
            ASSERT_EQ(picture.size(), QSize(kWidth, kHeight)) << i;
            EXPECT_EQ(picture.pixel(0, 0), kLeft[i - 1]) << i;
            EXPECT_EQ(picture.pixel(kWidth - 1, kHeight - 1), i == kFrames ? kRight[kFrames - 2] : kRight[i - 1])
                << i;
        }
        const std::vector<Shown> expected = Expected(kFrames);
        EXPECT_EQ(Play(v, expected.size()), expected);
    }
}

// Frames of 20 x 10, one colour each, as the renderer composes them.
cBmpRenderer::FrameBytes SolidScreen(std::vector<std::uint8_t>& bytes, QRgb colour)
{
    constexpr int w = 20, h = 10, stride = 60;
    bytes.assign(stride * h + 1, 0);
    for (int at = 0; at < stride * h; at += 3) {
        bytes[at] = static_cast<std::uint8_t>(qBlue(colour));
        bytes[at + 1] = static_cast<std::uint8_t>(qGreen(colour));
        bytes[at + 2] = static_cast<std::uint8_t>(qRed(colour));
    }
    return {bytes.data(), bytes.size(), w, h, stride};
}

TEST(ViewerFrames, FramesBeyondTheBudgetEvenKeptCompactlyAreNotPlayed)
{
    const QRgb colours[] = {0xFFE01010, 0xFF10C020, 0xFF2030D0, 0xFFE0E020};
    // Room for the table and the first two frames exactly, as they are kept.
    GifFrameStore two(std::uint64_t{1} << 30);
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(two.Add(SolidScreen(bytes, colours[0])));
    ASSERT_TRUE(two.Add(SolidScreen(bytes, colours[1])));
    const std::uint64_t table = 4 * sizeof(Form4::FrameEntry);

    GifBuilder gif;
    gif.Screen(20, 10, {ToRgb(colours[0]), ToRgb(colours[1]), ToRgb(colours[2]), ToRgb(colours[3])});
    for (std::uint8_t k = 0; k < 4; ++k)
        gif.Control(1, 30).Image({0, 0, 20, 10, false, {}, 2}, Bytes(200, k));
    const struct {
        const char* what;
        std::uint64_t budget;
        int kept, last;
        std::vector<int> order;  // shown while playing, from the start
    } cases[] = {
        // The playback turns at the last frame kept.
        {"two frames fit", table + two.Bytes(), 2, 2, {2, 1, 2, 1, 2}},
        // One frame plays as a single frame does: the timer stops.
        {"one frame fits", table + two.Bytes() - 1, 1, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ProgramFixture f;
        const std::string path = f.scratch.Path("four.gif");
        WriteFile(path, gif.Trailer().bytes());
        Form4* v = Open(f, path, false);
        v->SetFrameBudget(c.budget);
        ASSERT_TRUE(testing::WaitFor([&] { return !f.app.state.LoadingGif; }, 10000));
        EXPECT_EQ(v->FrameCount(), 4);
        EXPECT_EQ(v->FramesKept(), c.kept);
        EXPECT_EQ(v->Last(), c.last);
        EXPECT_TRUE(v->Picture(c.kept + 1).isNull());
        std::vector<int> order;
        QObject::connect(v, &Form4::FrameShown, [&](int i) {
            if (i >= 1 && v->tmrMoveNext->Enabled()) {
                order.push_back(i);
                EXPECT_EQ(v->Drawing().pixel(10, 5), colours[i - 1]) << i;
                EXPECT_EQ(v->tmrMoveNext->Interval(), 300) << i;
            }
        });
        if (c.order.empty()) {
            // After its first tick the timer stops, on the first frame.
            ASSERT_TRUE(testing::WaitFor([&] { return !v->tmrMoveNext->Enabled() || v->tmrMoveNext->Interval() == 0; }));
            EXPECT_EQ(v->Drawing().pixel(10, 5), colours[0]);
            continue;
        }
        for (int guard = 0; order.size() < c.order.size() && guard < 100; ++guard)
            v->tmrMoveNext_Timer();
        order.resize(c.order.size());
        EXPECT_EQ(order, c.order);
    }
}

TEST(ViewerFrames, FramesAreKeptAgainstTheFilesColourOrder)
{
    constexpr int w = 1024, h = 768;
    // A table of 256 colours far apart; a first frame of noise over all of
    // them, which meets them in no order; a second that sweeps the table.
    std::vector<Rgb> table;
    for (std::uint32_t k = 0; k < 256; ++k) {
        const std::uint32_t c = (k * 0x9E3779u + 0x10203u) & 0xFFFFFFu;
        table.push_back({static_cast<std::uint8_t>(c >> 16), static_cast<std::uint8_t>(c >> 8),
                         static_cast<std::uint8_t>(c)});
    }
    Bytes noise(static_cast<std::size_t>(w) * h), ramp(noise.size());
    for (std::size_t at = 0; at < noise.size(); ++at) {
        noise[at] = static_cast<std::uint8_t>((static_cast<std::uint32_t>(at) * 2654435761u) >> 24);
        ramp[at] = static_cast<std::uint8_t>(at % w / 4);
    }
    GifBuilder gif;
    gif.Screen(w, h, table);
    gif.Control(1, 10).Image({0, 0, w, h, false, {}, 8}, noise);
    gif.Control(1, 10).Image({0, 0, w, h, false, {}, 8}, ramp);
    ProgramFixture f;
    const std::string path = f.scratch.Path("sweep.gif");
    WriteFile(path, gif.Trailer().bytes());
    Form4* v = Open(f, path, false);
    ASSERT_TRUE(v);
    v->SetFramePackingFrom(0);
    ASSERT_TRUE(testing::WaitFor([&] { return !f.app.state.LoadingGif; }, 10000));
    ASSERT_EQ(v->FramesKept(), 2);
    // The noise, a byte a pixel; the bytes of the last frame, three; the
    // sweep, steps of 0 and 1 in the table's order from each tile row's
    // first pixel: two bits.
    EXPECT_LE(v->KeptBytes(), std::uint64_t{w} * h * 17 / 4 + 16 * 1024);
    const QImage second = v->Picture(2);
    for (const int x : {0, 5, 513, 1023})
        EXPECT_EQ(second.pixel(x, 300) & 0xFFFFFFu,
                  qRgb(table[x / 4].r, table[x / 4].g, table[x / 4].b) & 0xFFFFFFu) << x;
}

}  // namespace
}  // namespace marlowen
