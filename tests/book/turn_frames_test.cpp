// What the user sees during a page turn and after it: single frames of the
// turn canvases, checked pixel by pixel against the sheet's parallelogram,
// its sag and its binding strip; the turn after a resize; pictures fitted
// with "Aspect Rate" through "Ok" and the turns.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <array>
#include <vector>

#include "album/album_model.h"
#include "platform/canvas.h"
#include "setup/album_list_box.h"
#include "../support/frame_recorder.h"
#include "../support/program_fixture.h"
#include "../support/wait.h"

namespace marlowen {
namespace {

using testing::EntryColor;
using testing::FrameRecorder;
using testing::ProgramFixture;

constexpr QRgb kWire = qRgb(0, 255, 0);
constexpr QRgb kWhite = qRgb(255, 255, 255);

// A binding strip whose wire is plain green: 11 columns on the spine side
// of the page it is drawn on, the rest see-through red.
QImage WireStrip(bool wireOnTheLeft)
{
    QImage strip(22, 413, QImage::Format_RGB32);
    strip.fill(kStripKeyColor);
    for (int y = 0; y < strip.height(); ++y)
        for (int x = wireOnTheLeft ? 0 : 11; x < (wireOnTheLeft ? 11 : 22); ++x)
            strip.setPixel(x, y, kWire);
    return strip;
}

void UseWireStrips(ProgramFixture& f)
{
    f.form2->Picture1->SetPicture(WireStrip(true));   // right page: wire along its left edge
    f.form2->Picture2->SetPicture(WireStrip(false));  // left page: wire along its right edge
}

struct Probe {
    QPoint at;
    QRgb colour;
    const char* why;
};

void ExpectPixels(const QImage& frame, const std::vector<Probe>& probes, const std::string& where)
{
    for (const Probe& p : probes) {
        ASSERT_TRUE(frame.valid(p.at)) << where << ": " << p.why;
        EXPECT_EQ(frame.pixel(p.at) | 0xFF000000u, p.colour)
            << where << ": " << p.why << " at " << p.at.x() << "," << p.at.y() << std::hex << " got "
            << frame.pixel(p.at);
    }
}

bool AllSeeThrough(const QImage& frame)
{
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x)
            if ((frame.pixel(x, y) | 0xFF000000u) != kKeyColor)
                return false;
    return true;
}

TEST(TurnFrames, TheSheetSagsInItsParallelogramWithItsStrip)
{
    // Pages of 200 x 150 pixels, turn canvases of 200 x 200, a roll step of
    // 100: each half has the frames x = 200, 100, 0 (forward) or 0, 100, 200
    // (back). At x = 100 the sag is round(50 cos 45 degrees) = 35.
    const QRgb sheetR = EntryColor(1);  // the right page's sheet in both directions
    const QRgb sheetL = EntryColor(2);  // the left page's sheet
    // Right-hand shape at x = 100: corners (0, 0), (100, 35), (0, 150) and
    // (100, 185): the sheet squeezed to half its width against the spine,
    // its outer edge sunk by 35 pixels.
    const std::vector<Probe> rightMid = {
        {{2, 75}, kWire, "the wire, squeezed against the spine"},
        {{50, 75}, sheetR, "the middle of the sheet"},
        {{95, 170}, sheetR, "the sunken lower corner, below the page"},
        {{95, 20}, kKeyColor, "above the sunken upper corner"},
        {{50, 5}, kKeyColor, "above the sloping upper edge"},
        {{50, 160}, sheetR, "below the page, inside the sloping lower edge"},
        {{105, 100}, kKeyColor, "beyond the sheet's outer edge"},
        {{2, 155}, kKeyColor, "below the spine end of the sheet"},
    };
    // Left-hand shape at x = 100: corners (100, 35), (200, 0), (100, 185)
    // and (200, 150): the sheet from x to the spine, its outer edge sunk.
    const std::vector<Probe> leftMid = {
        {{198, 75}, kWire, "the wire, squeezed against the spine"},
        {{150, 75}, sheetL, "the middle of the sheet"},
        {{105, 170}, sheetL, "the sunken lower corner, below the page"},
        {{105, 20}, kKeyColor, "above the sunken upper corner"},
        {{95, 100}, kKeyColor, "beyond the sheet's outer edge"},
        {{190, 160}, kKeyColor, "below the spine end of the sheet"},
    };
    // The sheet flat and level, exactly over its page.
    const std::vector<Probe> rightFlat = {
        {{5, 75}, kWire, "the wire"},          {{100, 75}, sheetR, "the sheet"},
        {{199, 149}, sheetR, "the far corner"}, {{100, 150}, kKeyColor, "below the page"},
    };
    const std::vector<Probe> leftFlat = {
        {{194, 75}, kWire, "the wire"},      {{100, 75}, sheetL, "the sheet"},
        {{0, 149}, sheetL, "the far corner"}, {{100, 150}, kKeyColor, "below the page"},
    };
    enum class Kind { Flat, Mid, Gone };
    const struct {
        const char* what;
        bool forward;
        std::array<Kind, 3> right, left;
    } cases[] = {
        // Forward: the old right page narrows onto the spine, then the new
        // left page unfolds from it.
        {"forward", true, {Kind::Flat, Kind::Mid, Kind::Gone}, {Kind::Gone, Kind::Mid, Kind::Flat}},
        // Back: the old left page folds onto the spine, then the new right
        // page unfolds.
        {"backward", false, {Kind::Gone, Kind::Mid, Kind::Flat}, {Kind::Flat, Kind::Mid, Kind::Gone}},
    };
    for (const auto& c : cases) {
        ProgramFixture f;
        f.MakeAlbum(5);
        f.StartBook();
        UseWireStrips(f);
        f.app.state.RollStep = 100;
        f.form3->Command3_Click();  // entries 0 and 1
        if (!c.forward)
            f.form2->Command1_Click();  // entries 2 and 3, to turn back from
        FrameRecorder recorder(*f.form2);
        if (c.forward)
            f.form2->Command1_Click();
        else
            f.form2->Command2_Click();
        EXPECT_EQ(f.app.state.CurrentIndex, c.forward ? 3 : 1) << c.what;

        for (int canvas = 0; canvas < 2; ++canvas) {
            const std::vector<QImage>& frames = recorder.frames[canvas];
            const std::string side = std::string(c.what) + (canvas == 0 ? ", right canvas" : ", left canvas");
            ASSERT_EQ(frames.size(), 3u) << side;
            for (int n = 0; n < 3; ++n) {
                const std::string where = side + ", frame " + std::to_string(n);
                EXPECT_EQ(frames[n].size(), QSize(200, 200)) << where;
                const Kind kind = canvas == 0 ? c.right[n] : c.left[n];
                if (kind == Kind::Gone)
                    EXPECT_TRUE(AllSeeThrough(frames[n])) << where << ": the sheet has vanished at the spine";
                else if (kind == Kind::Mid)
                    ExpectPixels(frames[n], canvas == 0 ? rightMid : leftMid, where);
                else
                    ExpectPixels(frames[n], canvas == 0 ? rightFlat : leftFlat, where);
            }
        }
    }
}

TEST(TurnFrames, AfterAResizeTheTurnUsesTheNewPageSize)
{
    ProgramFixture f;
    f.MakeAlbum(5);
    f.StartBook();
    UseWireStrips(f);
    f.form3->Command3_Click();
    f.form1->Command1_Click(0);  // wider: pages 220 wide
    f.form1->Command1_Click(2);  // taller: pages 170 high, turn canvases 220
    f.app.state.RollStep = 110;  // frames x = 220, 110, 0
    FrameRecorder recorder(*f.form2);
    f.form2->Command1_Click();
    ASSERT_EQ(recorder.frames[0].size(), 3u);
    ASSERT_EQ(recorder.frames[1].size(), 3u);

    // At x = 110, half the new width, the sag is again round(50 cos 45
    // degrees) = 35. Right-hand shape: corners (0, 0), (110, 35), (0, 170),
    // (110, 205).
    const QImage& right = recorder.frames[0][1];
    EXPECT_EQ(right.size(), QSize(220, 220));
    ExpectPixels(right,
                 {
                     {{3, 100}, kWire, "the wire against the spine"},
                     {{60, 100}, EntryColor(1), "the sheet"},
                     {{105, 195}, EntryColor(1), "the sunken corner of the taller sheet"},
                     {{105, 20}, kKeyColor, "above the sunken upper corner"},
                     {{115, 100}, kKeyColor, "beyond the sheet's outer edge at half the new width"},
                     {{60, 215}, kKeyColor, "below the sheet"},
                 },
                 "right canvas at x = 110");
    // Left-hand shape: corners (110, 35), (220, 0), (110, 205), (220, 170).
    const QImage& left = recorder.frames[1][1];
    EXPECT_EQ(left.size(), QSize(220, 220));
    ExpectPixels(left,
                 {
                     {{217, 85}, kWire, "the wire against the spine"},
                     {{165, 85}, EntryColor(2), "the sheet"},
                     {{115, 195}, EntryColor(2), "the sunken corner of the taller sheet"},
                     {{115, 20}, kKeyColor, "above the sunken upper corner"},
                     {{105, 100}, kKeyColor, "beyond the sheet's outer edge"},
                 },
                 "left canvas at x = 110");
    // The last frame: the new left page flat over its place.
    ExpectPixels(recorder.frames[1][2],
                 {
                     {{100, 169}, EntryColor(2), "the sheet's last row"},
                     {{100, 170}, kKeyColor, "below the page"},
                     {{215, 85}, kWire, "the wire"},
                 },
                 "left canvas, last frame");

    // The pages at their new size show the new spread.
    const QImage& l = f.form1->PagESQ->Drawing();
    const QImage& r = f.form1->PagDIR->Drawing();
    ASSERT_EQ(l.size(), QSize(220, 170));
    ASSERT_EQ(r.size(), QSize(220, 170));
    EXPECT_EQ(l.pixel(5, 165), EntryColor(2));
    EXPECT_EQ(r.pixel(215, 165), EntryColor(3));
}

// What the screen shows of the book: the window system's copy of it, which
// only a repaint that reached the screen changes (on the offscreen platform
// the window's backing store).
QImage OnScreen(Form1& book)
{
    return book.screen()->grabWindow(book.winId()).toImage();
}

TEST(TurnFrames, TheNewPageReachesTheScreenOnlyAsTheSheetUncoversIt)
{
    // A roll step of 100 on 200-pixel pages: each half has three frames.
    // The screen is looked at just before each frame goes to it and after
    // the turn. The turned page is watched at a point the sheet covers in
    // the first frame (flat) and uncovers in the second (half folded).
    // Pages lie at (28, 19) and (228, 19) in the book.
    const struct {
        const char* what;
        bool forward;
        int firstHalfCanvas;  // the canvas of the first half
        QPoint watched;       // on the page being turned
        QRgb before;          // the page's old picture
        QRgb after;           // its new one
    } cases[] = {
        // From entries 0 and 1 to 2 and 3: the right page turns, watched 150
        // pixels into it.
        {"forward", true, 0, {228 + 150, 19 + 75}, EntryColor(1), EntryColor(3)},
        // From entries 2 and 3 back to 0 and 1: the left page turns, watched
        // 50 pixels into it.
        {"backward", false, 1, {28 + 50, 19 + 75}, EntryColor(2), EntryColor(0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ProgramFixture f;
        f.MakeAlbum(5);
        f.StartBook();
        f.app.state.RollStep = 100;
        f.form3->Command3_Click();
        if (!c.forward)
            f.form2->Command1_Click();
        QCoreApplication::processEvents();
        ASSERT_EQ(OnScreen(*f.form1).pixel(c.watched), c.before) << "the spread to turn from is not on screen";

        // The screen just before each frame of the first half is shown.
        std::vector<QRgb> seen;
        QObject::connect(f.form2->picDST[c.firstHalfCanvas], &Canvas::Refreshed, f.form1.get(),
                         [&] { seen.push_back(OnScreen(*f.form1).pixel(c.watched)); });
        if (c.forward)
            f.form2->Command1_Click();
        else
            f.form2->Command2_Click();
        ASSERT_EQ(seen.size(), 3u);
        EXPECT_EQ(seen[0], c.before) << "the new page showed before the turn's first frame";
        EXPECT_EQ(seen[1], c.before) << "the first frame, the sheet flat over its page, does not cover the new page";
        EXPECT_EQ(seen[2], c.after) << "the half-folded sheet does not uncover the new page";
        EXPECT_EQ(OnScreen(*f.form1).pixel(c.watched), c.after);
    }
}

// Pictures that are wider or taller than a page, in the scratch folder.
void MakeShapedAlbum(ProgramFixture& f, int count)
{
    Album album;
    for (int i = 0; i < count; ++i) {
        const std::string name = "shaped" + std::to_string(i) + ".bmp";
        QImage img = i % 2 == 0 ? QImage(400, 100, QImage::Format_RGB32) : QImage(100, 300, QImage::Format_RGB32);
        img.fill(EntryColor(i));
        ASSERT_TRUE(img.save(QString::fromStdString(f.scratch.Path(name))));
        album.Append(name, f.scratch.Path());
    }
    f.form3->List1->ReplaceAlbum(album);
}

TEST(AspectRate, PicturesKeepTheirShapeThroughOkAndTheTurns)
{
    ProgramFixture f;
    f.StartBook();
    MakeShapedAlbum(f, 4);
    f.app.state.RollStep = 100;
    f.form3->show();
    ASSERT_TRUE(testing::WaitFor([&] { return f.form3->isVisible(); }, 5000));
    QTest::mouseClick(f.form3->Aspect, Qt::LeftButton);
    ASSERT_TRUE(f.form3->Aspect->isChecked());
    f.app.state.CurrentIndex = 0;
    QTest::mouseClick(f.form3->Command3, Qt::LeftButton);  // "Ok"
    ASSERT_FALSE(f.form3->isVisible());

    // On a 200 x 150 page a 400 x 100 picture is drawn 200 x 50 at (0, 50),
    // a 100 x 300 one 50 x 150 at (75, 0); the margins stay white.
    auto expectSpread = [&](int leftEntry, const char* when) {
        const QImage& l = f.form1->PagESQ->Drawing();
        const QImage& r = f.form1->PagDIR->Drawing();
        EXPECT_EQ(l.pixel(100, 25), kWhite) << when << ": margin above the wide picture";
        EXPECT_EQ(l.pixel(100, 75), EntryColor(leftEntry)) << when << ": the wide picture";
        EXPECT_EQ(l.pixel(100, 125), kWhite) << when << ": margin below the wide picture";
        EXPECT_EQ(r.pixel(40, 75), kWhite) << when << ": margin left of the tall picture";
        EXPECT_EQ(r.pixel(100, 75), EntryColor(leftEntry + 1)) << when << ": the tall picture";
        EXPECT_EQ(r.pixel(100, 2), EntryColor(leftEntry + 1)) << when << ": the tall picture's top";
        EXPECT_EQ(r.pixel(160, 75), kWhite) << when << ": margin right of the tall picture";
    };
    expectSpread(0, "after Ok");
    QTest::keyClick(f.form1.get(), Qt::Key_Left);
    ASSERT_EQ(f.app.state.CurrentIndex, 3);
    expectSpread(2, "after a forward turn");
    QTest::keyClick(f.form1.get(), Qt::Key_Right);
    ASSERT_EQ(f.app.state.CurrentIndex, 1);
    expectSpread(0, "after a backward turn");
}

}  // namespace
}  // namespace marlowen
