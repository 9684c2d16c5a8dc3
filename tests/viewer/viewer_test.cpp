#include <gtest/gtest.h>

#include <QAction>
#include <QClipboard>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <filesystem>
#include <fstream>
#include <map>
#include <unistd.h>

#include "gif_writer.h"
#include "platform/canvas.h"
#include "platform/events.h"
#include "platform/program_folder.h"
#include "platform/twips.h"
#include "setup/form3.h"
#include "viewer/form4.h"
#include "viewer/viewer_rules.h"
#include "../support/program_fixture.h"
#include "../support/wait.h"

namespace marlowen {
namespace {

using testing::ProgramFixture;

// 0xRRGGBB colours of solid GIF frames.
constexpr uint32_t kRed = 0xE01010, kGreen = 0x10C020, kBlue = 0x2030D0, kYellow = 0xE0E020;

// QImage reports pixels of an image without transparency with alpha 0xFF, so an expected 0xE01010
// has to become 0xFFE01010 before the two compare equal.
QRgb Opaque(uint32_t rgb)
{
    return 0xFF000000u | rgb;
}

art::RgbImage Solid(int w, int h, uint32_t rgb)
{
    // Pixels are stored row by row. The cast makes the product a size_t, so it is not computed in
    // int.
    return art::RgbImage{w, h, std::vector<uint32_t>(static_cast<size_t>(w) * h, rgb)};
}

// Left half black, right half white: a sharp edge in the middle.
art::RgbImage Edge(int w, int h)
{
    // For a width of 20, columns 0 to 9 stay black and 10 to 19 turn white.
    art::RgbImage img = Solid(w, h, 0x000000);
    for (int y = 0; y < h; ++y)
        for (int x = w / 2; x < w; ++x)
            img.pixels[static_cast<size_t>(y) * w + x] = 0xFFFFFF;
    return img;
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Delays are in hundredths of a second. A list shorter than the frames is allowed: {10} for three
// frames gives each of them a delay of 10.
std::string WriteGif(ProgramFixture& f, const std::string& name, const std::vector<art::RgbImage>& frames,
                     std::vector<int> delays)
{
    art::GifOptions options;
    options.delaysCs = std::move(delays);
    options.loop = true;
    const std::vector<uint8_t> bytes = art::EncodeGif(frames, options);
    // An EXPECT, because the fatal ASSERT macros cannot be used in a function that returns a
    // value.
    EXPECT_FALSE(bytes.empty());
    const std::string path = f.scratch.Path(name);
    WriteBytes(path, bytes);
    return path;
}

std::vector<art::RgbImage> SolidFrames(int w, int h, std::vector<uint32_t> colours)
{
    std::vector<art::RgbImage> frames;
    for (uint32_t c : colours)
        frames.push_back(Solid(w, h, c));
    return frames;
}

// Puts files of the scratch folder into the album, in order.
void SetAlbum(ProgramFixture& f, const std::vector<std::string>& names)
{
    Album album;
    for (const std::string& name : names)
        album.Append(name, f.scratch.Path());
    f.form3->List1->ReplaceAlbum(album);
}

QImage WriteBmp(ProgramFixture& f, const std::string& name, const QImage& img)
{
    // QImage::save picks the format from the ending of the name, so the name has to end in .bmp.
    img.save(QString::fromStdString(f.scratch.Path(name)));
    return img;
}

Form4* Viewer(ProgramFixture& f)
{
    // Gives null when no viewer is open, so callers assert on it. Fetch it again after a click,
    // which may have put a new viewer in place of the old one.
    return qobject_cast<Form4*>(f.app.form4.data());
}

// Opens the viewer on a path, as the book does once it has loaded the image.
Form4* OpenDirect(ProgramFixture& f, const std::string& path)
{
    // The path must be in the shared state first, since the constructor is handed nothing but the
    // app. On return no event has been processed by this helper, so a caller can still connect
    // signals or set the frame budget before decoding.
    f.app.state.ViewPath = path;
    auto* v = new Form4(f.app);
    f.app.form4 = v;
    v->show();
    return v;
}

void WaitUntilLoaded(ProgramFixture& f)
{
    // Waiting runs the event loop, which is what lets the decoding proceed. A failed ASSERT leaves
    // just this helper, not the calling test. For a still image the flag is already down and the
    // wait ends at once.
    ASSERT_TRUE(testing::WaitFor([&] { return !f.app.state.LoadingGif; }, 10000)) << "the GIF never finished loading";
}

QRgb Centre(const QImage& img)
{
    return img.pixel(img.width() / 2, img.height() / 2);
}

// Whether this process holds the file open.
bool IsOpenHere(const std::string& path)
{
    // The links under /proc/self/fd hold resolved paths, so the path is resolved too before
    // comparing. This throws when the file does not exist.
    const auto wanted = std::filesystem::canonical(path);
    std::error_code ec;
    for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
        // A descriptor can be closed between being listed and being read, as with the one used for
        // the listing itself; the error code lets such entries be skipped instead of throwing.
        std::error_code linkError;
        const auto target = std::filesystem::read_symlink(fd.path(), linkError);
        if (!linkError && target == wanted)
            return true;
    }
    return false;
}

TEST(ViewerRules, GifIsTheEndingInAnyCase)
{
    // Only the last four characters decide: a bare ".gif" counts, "gif" without the dot does not,
    // and a folder called a.gif does not make b.bmp a GIF.
    const struct {
        const char* path;
        bool gif;
    } cases[] = {
        {"/a/b.gif", true},  {"/a/b.Gif", true},     {"/a/b.GIF", true},   {"b.gIf", true},
        {"/a/b.gifx", false}, {"/a/b.jpg", false},   {"/a/bgif", false},   {".gif", true},
        {"gif", false},       {"", false},           {"/a.gif/b.bmp", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsGifPath(c.path), c.gif) << c.path;
}

TEST(ViewerRules, FrameBudgetIsAGibibyteOrAQuarterOfTheMemory)
{
    // The two limits meet at 4 GiB of memory: below that a quarter is smaller, so 2 GiB gives 512
    // MiB, and above it the budget stays at 1 GiB.
    constexpr uint64_t GiB = uint64_t{1} << 30;
    EXPECT_EQ(FrameTableBudget(0), GiB);  // memory unknown
    EXPECT_EQ(FrameTableBudget(2 * GiB), GiB / 2);
    EXPECT_EQ(FrameTableBudget(4 * GiB), GiB);
    EXPECT_EQ(FrameTableBudget(64 * GiB), GiB);
    EXPECT_GT(PhysicalMemoryBytes(), 0u);
}

TEST(ViewerRules, UnusableScreenSizesBecomeTheDesignSize)
{
    // Zero and negative sizes fall back to the design size 82, while sizes above the screen's 1024
    // are cut to 1024 rather than replaced. The first value, -25536, is what 40000 becomes when
    // read as a signed 16-bit number.
    const struct {
        int32_t read;
        int want;
    } cases[] = {{-25536, 82}, {-1, 82}, {0, 82}, {1, 1}, {640, 640}, {1024, 1024}, {32767, 1024}};
    for (const auto& c : cases)
        EXPECT_EQ(UsableWindowExtent(c.read, 82, 1024), c.want) << c.read;
    EXPECT_EQ(UsableWindowExtent(5000, 82, 0), 5000);  // screen unknown
}

TEST(PageClick, ViewerOpensLeftOfTheBookOrAtTheCorner)
{
    // The viewer is 40 wide and goes directly left of the book at the same height: 300 - 40 = 260.
    // At 40 it just fits with x = 0. At 39 it would start at -1, so it moves to the corner and
    // gives up the book's y of 100 as well.
    const struct {
        int bookX;
        QPoint viewerAt;
    } cases[] = {{300, {260, 100}}, {40, {0, 100}}, {39, {0, 0}}, {10, {0, 0}}};
    for (const auto& c : cases) {
        ProgramFixture f;
        f.MakeAlbum(2);  // 40 x 30 pictures
        f.StartBook();
        // The right page opens the entry at CurrentIndex, and the left page the one before it.
        f.app.state.CurrentIndex = 1;
        f.form1->move(c.bookX, 100);
        f.form1->PagDIR_Click();
        Form4* v = Viewer(f);
        ASSERT_TRUE(v);
        EXPECT_TRUE(v->isVisible());
        EXPECT_EQ(v->frameGeometry(), QRect(c.viewerAt, QSize(40, 30))) << c.bookX;
        EXPECT_EQ(f.app.state.ViewPath, f.scratch.Path("entry1.bmp"));
        // A still image is drawn from the picture at its natural size.
        EXPECT_EQ(Centre(v->Drawing()), testing::EntryColor(1));
        EXPECT_FALSE(f.app.state.LoadingGif);
    }
}

TEST(PageClick, LeftPageOpensThePreviousEntryAndAMissingImageTheFallback)
{
    ProgramFixture f;
    f.MakeAlbum(3);
    // Deleting the file after the album is made leaves its entry in place, so the click on the
    // left page (2 - 1 = 1) meets an entry whose picture is gone.
    std::filesystem::remove(f.scratch.Path("entry1.bmp"));
    f.app.state.CurrentIndex = 2;
    f.form1->PagESQ_Click();
    ASSERT_TRUE(Viewer(f));
    EXPECT_EQ(f.app.state.ViewPath, FallbackPicturePath());
    EXPECT_FALSE(Viewer(f)->IsGif());
}

TEST(PageClick, IgnoredWhileAGifDecodesThenTheNextClickReplacesTheViewer)
{
    ProgramFixture f;
    WriteGif(f, "anim.gif", SolidFrames(32, 24, {kRed, kGreen, kBlue, kYellow, kRed, kGreen}), {10});
    WriteBmp(f, "still.bmp", [] {
        QImage img(20, 10, QImage::Format_RGB32);
        img.fill(qRgb(0, 0, 200));
        return img;
    }());
    SetAlbum(f, {"still.bmp", "anim.gif"});
    f.app.state.CurrentIndex = 1;

    f.form1->PagDIR_Click();
    QPointer<Form4> gifViewer = Viewer(f);
    ASSERT_TRUE(gifViewer);
    EXPECT_TRUE(gifViewer->IsGif());
    EXPECT_TRUE(f.app.state.LoadingGif);

    // A click that arrives while the frames are decoded.
    bool clicked = false;
    QObject::connect(gifViewer.data(), &Form4::FrameDecoded, [&](int i) {
        if (i == 2)
            QTimer::singleShot(0, [&] {
                f.form1->PagESQ_Click();
                clicked = true;
            });
    });
    WaitUntilLoaded(f);
    EXPECT_TRUE(clicked);
    EXPECT_EQ(Viewer(f), gifViewer.data());
    EXPECT_EQ(f.app.state.ViewPath, f.scratch.Path("anim.gif"));
    EXPECT_EQ(gifViewer->FrameCount(), 6);
    ASSERT_TRUE(gifViewer->Entry(6));
    EXPECT_FALSE(gifViewer->Picture(6).isNull());

    f.form1->PagESQ_Click();
    Form4* still = Viewer(f);
    ASSERT_TRUE(still);
    EXPECT_NE(still, gifViewer.data());
    EXPECT_EQ(f.app.state.ViewPath, f.scratch.Path("still.bmp"));
    EXPECT_TRUE(testing::WaitFor([&] { return gifViewer.isNull(); })) << "the GIF viewer was not replaced";
}

TEST(PageClick, AGifOpensOnItsFirstFrameDecodedOnce)
{
    ProgramFixture f;
    WriteGif(f, "anim.gif", SolidFrames(32, 24, {kRed, kGreen, kBlue}), {10});
    SetAlbum(f, {"anim.gif"});
    f.app.state.CurrentIndex = 0;

    f.form1->PagDIR_Click();
    Form4* v = Viewer(f);
    ASSERT_TRUE(v);
    // Before the event loop runs: the page's picture is the first frame, and
    // the window has its size.
    const QImage& orig = f.form2->Img_Orig->Picture();
    ASSERT_EQ(orig.size(), QSize(32, 24));
    EXPECT_EQ(Centre(orig), Opaque(kRed));
    EXPECT_EQ(v->size(), QSize(32, 24));

    std::vector<std::pair<int, QRgb>> shown;
    int decodedWhenFirstShown = -1, decoded = 0;
    const uchar* firstShownBits = nullptr;
    QObject::connect(v, &Form4::FrameDecoded, [&](int i) { decoded = i; });
    QObject::connect(v, &Form4::FrameShown, [&](int i) {
        if (shown.empty()) {
            decodedWhenFirstShown = decoded;
            firstShownBits = v->picView->Picture().constBits();
        }
        shown.emplace_back(i, Centre(v->Drawing()));
    });
    WaitUntilLoaded(f);
    ASSERT_GE(shown.size(), 2u);
    EXPECT_EQ(shown[0], std::make_pair(1, Opaque(kRed)));
    EXPECT_EQ(decodedWhenFirstShown, 0) << "the first frame waited for the decoding";
    EXPECT_EQ(v->FrameCount(), 3);
    const QRgb colours[] = {Opaque(kRed), Opaque(kGreen), Opaque(kBlue)};
    for (int i = 1; i <= 3; ++i) {
        ASSERT_TRUE(v->Entry(i)) << i;
        EXPECT_EQ(Centre(v->Picture(i)), colours[i - 1]) << i;
        EXPECT_EQ(v->Entry(i)->Delay, 10) << i;
    }
    // One decoded picture for both: the page click's and the viewer's first frame.
    EXPECT_EQ(firstShownBits, f.form2->Img_Orig->Picture().constBits());
}

TEST(PageClick, AGifTheDecoderCannotStartOnOpensAsAnyOtherFile)
{
    ProgramFixture f;
    // A JPEG under a .gif name: the viewer goes by the ending and reports a GIF, yet the window
    // still takes the picture's 40 x 30 size.
    QImage jpeg(40, 30, QImage::Format_RGB32);
    jpeg.fill(qRgb(200, 120, 40));
    ASSERT_TRUE(jpeg.save(QString::fromStdString(f.scratch.Path("photo.gif")), "JPG"));
    // Three good frames, then a block of a kind no GIF has where the trailer
    // should be: the frames cannot be counted.
    std::vector<uint8_t> broken = art::EncodeGif(SolidFrames(24, 16, {kRed, kGreen, kBlue}), {.delaysCs = {10}});
    // Makes sure the byte replaced next really is the GIF trailer and not part of a frame.
    ASSERT_EQ(broken.back(), 0x3B);
    broken.back() = 0x55;
    WriteBytes(f.scratch.Path("broken.gif"), broken);
    SetAlbum(f, {"photo.gif", "broken.gif"});

    const struct {
        int index;
        const char* name;
        QSize window;
    } cases[] = {{0, "photo.gif", {40, 30}}, {1, "broken.gif", {24, 16}}};
    for (const auto& c : cases) {
        f.app.state.CurrentIndex = c.index;
        f.form1->PagDIR_Click();
        Form4* v = Viewer(f);
        ASSERT_TRUE(v) << c.name;
        EXPECT_EQ(f.app.state.ViewPath, f.scratch.Path(c.name));
        EXPECT_TRUE(v->IsGif()) << c.name;
        EXPECT_EQ(v->size(), c.window) << c.name;
        WaitUntilLoaded(f);
        // Neither gives frames to play; the window shows its background.
        EXPECT_EQ(v->FrameCount(), 0) << c.name;
        EXPECT_EQ(Centre(v->Drawing()), v->picView->BackColor()) << c.name;
    }
}

TEST(Playback, FramesIntervalsAndStopsFollowTheFile)
{
    constexpr QRgb kBackground = 0;  // stands for the viewer's background colour, the file's
    struct Shown {
        QRgb colour;
        int interval;  // the timer's interval after showing the frame while it plays
        bool operator==(const Shown&) const = default;
    };
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        size_t budget;  // 0: the viewer's own
        int frameCount;
        std::vector<int> delays;  // of the table's entries 1, 2, ...
        std::vector<int> order;   // the frames shown, from the start
        bool stops;               // nothing is shown after `order`
        std::map<int, Shown> playing;  // what each frame shows while the timer runs
        int intervalAtTheEnd;          // -1: still playing
    } cases[] = {
        {"delays of 0, 5, 8 and 20 hundredths",
         art::EncodeGif(SolidFrames(16, 16, {kRed, kGreen, kBlue, kYellow}), {.delaysCs = {0, 5, 8, 20}, .loop = true}),
         0, 4, {0, 5, 8, 20},
         // The first frame shows once decoded and again when playback starts;
         // then forwards and backwards without end.
         {1, 1, 2, 3, 4, 3, 2, 1, 2}, false,
         {{1, {Opaque(kRed), 80}}, {2, {Opaque(kGreen), 80}}, {3, {Opaque(kBlue), 80}}, {4, {Opaque(kYellow), 200}}},
         -1},
        {"three frames", art::EncodeGif(SolidFrames(24, 16, {kRed, kGreen, kBlue}), {.delaysCs = {0}, .loop = true}),
         0, 3, {0, 0, 0}, {1, 1, 2, 3, 2, 1, 2, 3, 2, 1, 2}, false,
         {{1, {Opaque(kRed), 80}}, {2, {Opaque(kGreen), 80}}, {3, {Opaque(kBlue), 80}}}, -1},
        {"a single frame stops the timer after its first tick",
         art::EncodeGif(SolidFrames(20, 20, {kBlue}), {.delaysCs = {10}, .loop = true}), 0, 1, {10}, {1, -1, 0}, true,
         {}, 0},
        {"a file that is no GIF shows the background", {'G', 'I', 'F', '8', '8', 'a', 1, 2, 3}, 0, 0, {}, {-1, 0},
         true, {}, 0},
    };
    for (const auto& c : cases) {
        ProgramFixture f;
        const std::string path = f.scratch.Path("playback.gif");
        WriteBytes(path, c.bytes);
        Form4* v = OpenDirect(f, path);
        if (c.budget)
            v->SetFrameBudget(c.budget);
        std::vector<int> order;
        std::map<int, Shown> playing;
        QObject::connect(v, &Form4::FrameShown, [&](int i) {
            order.push_back(i);
            if (i >= 1 && v->tmrMoveNext->Enabled())
                playing[i] = {Centre(v->Drawing()), v->tmrMoveNext->Interval()};
        });
        WaitUntilLoaded(f);
        EXPECT_EQ(v->FrameCount(), c.frameCount) << c.what;
        for (size_t i = 0; i < c.delays.size(); ++i) {
            const int entry = static_cast<int>(i) + 1;
            ASSERT_TRUE(v->Entry(entry)) << c.what << ", entry " << entry;
            EXPECT_EQ(v->Entry(entry)->Delay, c.delays[i]) << c.what << ", entry " << entry;
        }
        ASSERT_TRUE(testing::WaitFor([&] { return order.size() >= c.order.size(); }, 5000)) << c.what;
        if (c.stops) {
            // A stopped timer shows nothing more, even after a few intervals.
            QTest::qWait(300);
        } else {
            order.resize(c.order.size());
        }
        EXPECT_EQ(order, c.order) << c.what;
        std::map<int, Shown> expectedPlaying = c.playing;
        for (auto& [frame, shown] : expectedPlaying)
            if (shown.colour == kBackground)
                shown.colour = v->picView->BackColor();
        EXPECT_EQ(playing, expectedPlaying) << c.what;
        if (c.intervalAtTheEnd >= 0) {
            EXPECT_EQ(v->tmrMoveNext->Interval(), c.intervalAtTheEnd) << c.what;
        }
        if (c.frameCount == 0) {
            EXPECT_EQ(Centre(v->Drawing()), v->picView->BackColor()) << c.what;
            EXPECT_TRUE(v->isVisible()) << c.what;
        }
        if (c.frameCount == 1) {
            EXPECT_EQ(Centre(v->Drawing()), Opaque(kBlue)) << c.what;
        }
    }
}

TEST(Viewer, AnUnusableLogicalScreenSizeStillGivesAUsableWindow)
{
    // A size of 0 gives way to the window's design size, 1230 x 705 twips
    // (82 x 47 pixels); one larger than the 800 x 800 screen (sizes are
    // unsigned, up to 65535) to the screen's.
    const struct {
        int width, height;
        QSize window;
    } cases[] = {
        {40000, 10, {800, 10}},
        {20, 50000, {20, 800}},
        {0, 0, {82, 47}},
        {65535, 65535, {800, 800}},
        {32767, 1, {800, 1}},
        {1000, 900, {800, 800}},
    };
    for (const auto& c : cases) {
        ProgramFixture f;
        art::GifOptions options;
        options.delaysCs = {5};
        std::vector<uint8_t> bytes = art::EncodeGif(SolidFrames(20, 10, {kRed, kBlue}), options);
        ASSERT_GT(bytes.size(), 10u);
        bytes[6] = static_cast<uint8_t>(c.width & 0xFF);
        bytes[7] = static_cast<uint8_t>(c.width >> 8);
        bytes[8] = static_cast<uint8_t>(c.height & 0xFF);
        bytes[9] = static_cast<uint8_t>(c.height >> 8);
        const std::string path = f.scratch.Path("odd.gif");
        WriteBytes(path, bytes);
        Form4* v = OpenDirect(f, path);
        const QSize size = v->size();
        EXPECT_EQ(size, c.window) << c.width << " x " << c.height;
        WaitUntilLoaded(f);
        QTest::qWait(100);
        EXPECT_TRUE(v->isVisible());
        EXPECT_EQ(v->FrameCount(), 2);
    }
}

TEST(Viewer, EscWhileDecodingClosesAndStopsAtOnce)
{
    const struct {
        const char* what;
        bool fromBook;    // Esc pressed on the book rather than the viewer
        bool keptAlive;   // something still holds the closed window
    } cases[] = {
        {"Esc on the viewer", false, false},
        {"Esc on the book", true, false},
        // A closed window that is not yet deleted would go on emitting
        // frames and ticking if its decoding or its playback outlived it.
        {"Esc on the viewer, window kept", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ProgramFixture f;
        WriteGif(f, "long.gif", SolidFrames(64, 48, {kRed, kGreen, kBlue, kYellow, kRed, kGreen, kBlue, kYellow}), {0});
        SetAlbum(f, {"long.gif"});
        f.app.state.CurrentIndex = 0;
        f.form1->PagDIR_Click();
        QPointer<Form4> v = Viewer(f);
        ASSERT_TRUE(v);
        const std::string path = f.scratch.Path("long.gif");
        int decoded = 0;
        int shownAfterEsc = 0;
        bool wasOpen = false;
        bool escSent = false;
        // Adds one for each show after Esc was sent, since escSent counts as 0 or 1.
        QObject::connect(v.data(), &Form4::FrameShown, [&] { shownAfterEsc += escSent; });
        QObject::connect(v.data(), &Form4::FrameDecoded, [&](int i) {
            decoded = i;
            if (i != 3)
                return;
            // Checked in mid-decoding to show that the file is held open at that point; without
            // it, finding the file closed afterwards would prove nothing.
            wasOpen = IsOpenHere(path);
            if (c.keptAlive)
                v->setAttribute(Qt::WA_DeleteOnClose, false);
            // Esc arrives while the decoding yields.
            QWidget* target = c.fromBook ? static_cast<QWidget*>(f.form1.get()) : v.data();
            // Posting queues the key until the decoding next yields. Qt takes ownership of the
            // event and deletes it, so it must be created with new.
            QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
            escSent = true;
        });
        // The decoding runs inside this wait: once the window is closed, the
        // decoding has either stopped or decoded every frame.
        ASSERT_TRUE(testing::WaitFor([&] { return v.isNull() || !v->isVisible(); }, 5000));
        EXPECT_TRUE(wasOpen);
        // Frame 3 was the last one decoded before the key was handled, so any higher number means
        // that decoding went on after Esc.
        EXPECT_EQ(decoded, 3);
        EXPECT_FALSE(f.app.state.LoadingGif);
        EXPECT_FALSE(IsOpenHere(path));
        if (c.keptAlive) {
            ASSERT_TRUE(v);
            EXPECT_FALSE(v->tmrMoveNext->Enabled()) << "the playback outlived the window";
            // Delivers whatever is still queued for the closed window, so that a leftover decoding
            // step would show up in the two counts below.
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
            EXPECT_EQ(decoded, 3);
            EXPECT_EQ(shownAfterEsc, 0);
            // With WA_DeleteOnClose turned off, nothing else deletes this window, so the test has
            // to.
            delete v.data();
        } else {
            EXPECT_TRUE(testing::WaitFor([&] { return v.isNull(); }, 5000)) << "the closed viewer was not deleted";
        }
        // The book takes clicks again.
        f.form1->PagDIR_Click();
        EXPECT_TRUE(Viewer(f));
        WaitUntilLoaded(f);
    }
}

TEST(Viewer, EndingTheProgramWhileAGifDecodesEndsItAtOnce)
{
    // Files > Exit in the setups window opened (with the club) while the
    // viewer decodes a GIF, or a close request on the book from the window
    // manager: the program ends without decoding the frames left.
    for (bool byExit : {true, false}) {
        SCOPED_TRACE(byExit ? "Files > Exit" : "the window manager's close");
        ProgramFixture f;
        // Forty frames in alternating colours leave plenty undecoded when the program is told to
        // end at the third.
        std::vector<uint32_t> colours;
        for (int i = 0; i < 40; ++i)
            colours.push_back(i % 2 ? kRed : kBlue);
        WriteGif(f, "long.gif", SolidFrames(64, 48, colours), {0});
        SetAlbum(f, {"long.gif"});
        f.app.state.CurrentIndex = 0;
        // Asking for the id forces the native window into being; without one, windowHandle() would
        // return null when the close event is posted.
        f.form1->winId();  // the book's window, which the window manager asks to close

        int decoded = 0;
        bool setupsSeen = false;
        QTimer setupsWatch;
        setupsWatch.setInterval(10);
        // Polls every 10 ms until the setups window is visible and then chooses Exit once; the
        // timer is stopped first so that it cannot trigger Exit again.
        setupsWatch.callOnTimeout([&] {
            if (!f.form3->isVisible())
                return;
            setupsSeen = true;
            setupsWatch.stop();
            f.form3->Exit->trigger();
        });
        // Queued so that the click happens inside exec() below. An ASSERT failing in this lambda
        // leaves the lambda alone, and the failsafe then ends the loop.
        QTimer::singleShot(0, f.form1.get(), [&] {
            f.form1->PagDIR_Click();
            Form4* v = Viewer(f);
            ASSERT_TRUE(v);
            QObject::connect(v, &Form4::FrameDecoded, [&](int i) {
                decoded = i;
                if (i != 3)
                    return;
                if (byExit) {
                    setupsWatch.start();
                    // Deferred so that the setups window opens from the event loop while decoding
                    // is under way, not from within the decoder's signal.
                    QTimer::singleShot(0, f.form1.get(), [&f] { f.form1->Label2_Click(); });
                } else {
                    QCoreApplication::postEvent(f.form1->windowHandle(), new QCloseEvent);
                }
            });
        });
        QTimer failsafe;
        failsafe.setSingleShot(true);
        // If the program does not end by itself within 10 seconds, the loop is left with code 3,
        // which fails the check for 0 instead of hanging the test.
        failsafe.callOnTimeout([] { QCoreApplication::exit(3); });
        failsafe.start(10000);
        EXPECT_EQ(QApplication::exec(), 0);
        // The setups window must appear on the Exit route and must not on the window manager's
        // route.
        EXPECT_EQ(setupsSeen, byExit);
        EXPECT_EQ(decoded, 3) << "the viewer went on decoding after the program was told to end";
        EXPECT_FALSE(f.app.state.LoadingGif);
    }
}

TEST(Viewer, ResizeStretchesStillsSmoothlyAndGifsPlainly)
{
    for (bool gif : {false, true}) {
        ProgramFixture f;
        const art::RgbImage edge = Edge(20, 10);
        if (gif) {
            WriteGif(f, "edge.gif", {edge}, {10});
        } else {
            QImage img(edge.width, edge.height, QImage::Format_RGB32);
            for (int y = 0; y < edge.height; ++y)
                for (int x = 0; x < edge.width; ++x)
                    img.setPixel(x, y, Opaque(edge.pixels[static_cast<size_t>(y) * edge.width + x]));
            WriteBmp(f, "edge.bmp", img);
        }
        SetAlbum(f, {gif ? "edge.gif" : "edge.bmp"});
        f.form1->PagDIR_Click();
        Form4* v = Viewer(f);
        ASSERT_TRUE(v);
        WaitUntilLoaded(f);
        EXPECT_EQ(v->size(), QSize(20, 10));
        // Stretches 20 x 10 by 7 across and 3 down, which moves the edge from column 10 to column
        // 70. Columns 2 and 137 lie far enough from it to stay pure black and white either way.
        v->resize(140, 30);
        QTest::qWait(20);
        const QImage& d = v->Drawing();
        ASSERT_EQ(d.size(), QSize(140, 30));
        EXPECT_EQ(d.pixel(2, 15), Opaque(0x000000)) << gif;
        EXPECT_EQ(d.pixel(137, 15), Opaque(0xFFFFFF)) << gif;
        // Counts greys along the middle row. Smooth scaling blends black and white at the edge and
        // must give some; plain scaling just repeats pixels and must give none.
        int between = 0;
        for (int x = 0; x < d.width(); ++x) {
            const QRgb c = d.pixel(x, 15);
            between += c != Opaque(0x000000) && c != Opaque(0xFFFFFF);
        }
        if (gif) {
            EXPECT_EQ(between, 0);
        } else {
            EXPECT_GT(between, 0);
        }
    }
}

TEST(Viewer, AStillImageKeepsItsPictureWhileTheBookRendersOtherPages)
{
    ProgramFixture f;
    f.MakeAlbum(4);
    f.app.state.CurrentIndex = 1;
    f.form1->PagDIR_Click();
    Form4* v = Viewer(f);
    ASSERT_TRUE(v);
    f.form2->LoadEntry(3);  // a page turn renders through Img_Orig
    // The new size forces a redraw from the viewer's source picture. If that were shared with
    // Img_Orig, the window would now show entry 3 instead of entry 1.
    v->resize(80, 60);
    QTest::qWait(20);
    EXPECT_EQ(Centre(v->Drawing()), testing::EntryColor(1));
}

TEST(Viewer, CCopiesWhatTheWindowShowsToTheClipboard)
{
    for (bool gif : {false, true}) {
        ProgramFixture f;
        if (gif) {
            WriteGif(f, "pic.gif", {Edge(30, 20)}, {10});
            SetAlbum(f, {"pic.gif"});
        } else {
            f.MakeAlbum(1);
        }
        f.form1->PagDIR_Click();
        Form4* v = Viewer(f);
        ASSERT_TRUE(v);
        WaitUntilLoaded(f);
        // A size unlike either picture's own (30 x 20 and 40 x 30) tells a copy of the window's
        // drawing from a copy of the original.
        v->resize(57, 33);
        QTest::qWait(20);
        // Emptied first so that the picture left by the previous round cannot pass for a new copy.
        QGuiApplication::clipboard()->clear();
        QTest::keyClick(v, Qt::Key_C);
        // QImage's comparison also fails when the formats differ, and the clipboard may hand back
        // another one, so both sides are converted.
        const QImage copied = QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32);
        EXPECT_EQ(copied, v->Drawing().convertToFormat(QImage::Format_RGB32)) << gif;
        EXPECT_EQ(copied.size(), QSize(57, 33));
        // Img_Orig keeps the copy, and a still image redraws from it.
        EXPECT_EQ(f.form2->Img_Orig->size(), QSize(57, 33));
        if (!gif) {
            // The 40 x 30 picture is no longer the source after a copy: a later resize would
            // stretch the 57 x 33 image.
            EXPECT_EQ(v->StillSource().size(), QSize(57, 33));
        }
        // Shift+C copies too; other keys do nothing.
        QGuiApplication::clipboard()->clear();
        QTest::keyClick(v, Qt::Key_C, Qt::ShiftModifier);
        EXPECT_FALSE(QGuiApplication::clipboard()->image().isNull());
        // For another key this checks that the window stays open.
        QTest::keyClick(v, Qt::Key_X);
        EXPECT_TRUE(v->isVisible());
    }
}

TEST(Viewer, EscClosesAndDeletesTheWindow)
{
    ProgramFixture f;
    f.MakeAlbum(2);
    f.app.state.CurrentIndex = 1;
    f.form1->PagDIR_Click();
    // The window deletes itself some time after closing; the QPointer turns null then, where a
    // plain pointer would dangle.
    QPointer<Form4> v = Viewer(f);
    ASSERT_TRUE(v);
    QTest::keyClick(v.data(), Qt::Key_Escape);
    EXPECT_TRUE(testing::WaitFor([&] { return v.isNull(); })) << "Esc left the viewer open";
    // The app's own reference must be empty as well once the window is gone.
    EXPECT_FALSE(f.app.form4);
}

}  // namespace
}  // namespace marlowen
