// The viewer opened on a photograph, with 24-megapixel JPEGs (6000 x 4000,
// landscape and portrait as phones store them) made at run time, through
// the book as the user does it:
//  - click/prepared: from the click on a page to the viewer's first paint,
//    its picture prepared while the spread was on show, against
//    click/unprepared (the same click with nothing prepared: the photo is
//    decoded at the click);
//  - click/at_turns_end: a click on the new page as a turn's last frame is
//    drawn, from that frame to the viewer's first paint, the next spread's
//    viewer pictures prepared with its pages before the turn, against
//    click/at_turns_end_this_spread_only (asked for once the turn is over);
//  - turn/preparing: a page turn started the moment the turn's pages are
//    ready, while the workers prepare the viewer's pictures of the spread
//    on show, against turn/not_preparing (the same turn with the workers
//    idle). Each reports the longest gap between two frames as
//    longest_gap_ms: the turn's pacing is one frame per display refresh.
// Prints the ratios and the goals at the end.
//
// --heaps-keep leaves the C library to keep freed photographs in its heaps,
// as the program did before it gave big buffers back (GiveBigBuffersBack).
//
// Runs on the offscreen platform unless a display is given; run it on a
// display of a desktop's size (xvfb-run -s "-screen 0 1920x1080x24") to
// decode at the size a desktop's viewer opens at.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMouseEvent>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "../../tests/support/program_fixture.h"
#include "../support/first_paint.h"
#include "../support/await.h"
#include "../support/time_keeper.h"
#include "pages/viewer_picture.h"
#include "photo_fixture.h"
#include "shell/start.h"

namespace {

using clock_type = std::chrono::steady_clock;
using marlowen::testing::ProgramFixture;

double Seconds(clock_type::time_point since)
{
    return std::chrono::duration<double>(clock_type::now() - since).count();
}

// The two photographs, written once.
struct Photos {
    QTemporaryDir dir;
    std::string landscape = QDir(dir.path()).filePath("landscape.jpg").toStdString();
    std::string portrait = QDir(dir.path()).filePath("portrait.jpg").toStdString();
    Photos()
    {
        marlowen::phototest::WritePhoto(landscape, 6000, 4000, 1);
        marlowen::phototest::WritePhoto(portrait, 4000, 6000, 6);  // stored 6000 x 4000, turned by EXIF
    }
};
Photos* g_photos = nullptr;

using marlowen::bench::Await;

// A book of eight photographs, landscape and portrait by turns, on its
// second spread (entries 1 and 2).
struct PhotoBook {
    ProgramFixture f;
    explicit PhotoBook(bool preparing)
    {
        marlowen::Album album;
        for (int i = 0; i < 8; ++i) {
            const std::string name = "photo" + std::to_string(i) + ".jpg";
            QFile::copy(QString::fromStdString(i % 2 ? g_photos->portrait : g_photos->landscape),
                        QString::fromStdString(f.scratch.Path(name)));
            album.Append(name, f.scratch.Path());
        }
        f.form3->List1->ReplaceAlbum(album);
        f.form3->Aspect->setChecked(true);
        f.app.viewerPictures.SetEnabled(preparing);
        f.StartBook();
        f.app.state.CurrentIndex = 2;
        f.form3->Command3_Click();
    }
    bool Prepared(int entry)
    {
        return f.app.viewerPictures.IsReady(f.app.state.album.FullPath(entry), marlowen::ViewerScreenOf(f.form1.get()));
    }
    bool PageReady(int entry)
    {
        return f.app.pages.IsReady(f.app.state.album.FullPath(entry), f.form2->CurrentPageLook());
    }
};

// From the click on the left page to the viewer's first paint.
std::optional<double> ClickToFirstPaint(PhotoBook& book)
{
    const auto start = clock_type::now();
    book.f.form1->PagESQ_Click();
    const std::optional<double> first = marlowen::bench::FirstPaintSince(book.f.app.form4.data(), start);
    book.f.form1->CloseViewer();
    QCoreApplication::processEvents();
    return first;
}

void BM_Click(benchmark::State& state, bool prepared)
{
    PhotoBook book(prepared);
    const int left = book.f.app.state.CurrentIndex - 1;
    for (auto _ : state) {
        if (prepared && !Await([&] { return book.Prepared(left); })) {
            state.SkipWithError("the picture was never prepared");
            return;
        }
        const std::optional<double> first = ClickToFirstPaint(book);
        if (!first) {
            state.SkipWithError("the viewer never painted");
            return;
        }
        state.SetIterationTime(*first);
    }
}

// A turn forward, and a click on the new left page that comes as the
// turn's last frame is drawn: from that frame to the viewer's first paint.
// Before each turn the book is left to settle, as a user looks at a spread
// before turning on. `nextSpread`: the next spread's viewer pictures are
// prepared with its pages, before the turn; without, they are asked for
// once the turn is over.
void BM_ClickAtTurnsEnd(benchmark::State& state, bool nextSpread)
{
    PhotoBook book(true);
    book.f.app.viewerPictures.SetNextSpreadEnabled(nextSpread);
    marlowen::ProgramState& s = book.f.app.state;
    std::optional<clock_type::time_point> lastFrame;
    QObject::connect(book.f.form2->picDST[1], &marlowen::Canvas::Refreshed, &s,
                     [&] { lastFrame = clock_type::now(); });
    marlowen::Canvas* page = book.f.form1->PagESQ;
    const QPoint centre = page->rect().center();
    for (auto _ : state) {
        if (s.CurrentIndex + 2 > 7) {
            // Back to the start at the book's last photograph, out of the
            // timing.
            s.CurrentIndex = 2;
            book.f.form3->Command3_Click();
        }
        QCoreApplication::processEvents();
        book.f.app.pages.WaitForIdle();
        book.f.app.viewerPictures.WaitForIdle();
        QCoreApplication::processEvents();
        lastFrame.reset();
        book.f.form2->Command1_Click();
        if (!lastFrame) {
            state.SkipWithError("the turn drew no frame");
            return;
        }
        // The click waits in the queue behind what the turn posted.
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
            QCoreApplication::postEvent(page, new QMouseEvent(type, centre, page->mapToGlobal(centre), Qt::LeftButton,
                                                              type == QEvent::MouseButtonPress ? Qt::LeftButton
                                                                                                : Qt::NoButton,
                                                              Qt::NoModifier));
        if (!Await([&] { return !book.f.app.form4.isNull(); })) {
            state.SkipWithError("the click opened no viewer");
            return;
        }
        const std::optional<double> first = marlowen::bench::FirstPaintSince(book.f.app.form4.data(), *lastFrame);
        book.f.form1->CloseViewer();
        QCoreApplication::processEvents();
        if (!first) {
            state.SkipWithError("the viewer never painted");
            return;
        }
        state.SetIterationTime(*first);
    }
}

void BM_Turn(benchmark::State& state, bool preparing)
{
    PhotoBook book(preparing);
    marlowen::ProgramState& s = book.f.app.state;
    std::vector<double> frames;
    const auto start = clock_type::now();
    const auto note = [&] { frames.push_back(Seconds(start)); };
    for (marlowen::Canvas* c : book.f.form2->picDST)
        QObject::connect(c, &marlowen::Canvas::Refreshed, &s, note);
    double longestGap = 0;
    bool forward = true;
    for (auto _ : state) {
        state.PauseTiming();
        // Until the turn's pages are ready; the viewer's pictures of the
        // spread on show are asked for right behind them.
        const int to = forward ? s.CurrentIndex + 2 : s.CurrentIndex - 2;
        if (!Await([&] { return book.PageReady(to) && book.PageReady(to - 1); })) {
            state.SkipWithError("the turn's pages were never prepared");
            return;
        }
        frames.clear();
        state.ResumeTiming();
        const double began = Seconds(start);
        forward ? book.f.form2->Command1_Click() : book.f.form2->Command2_Click();
        state.SetIterationTime(Seconds(start) - began);
        state.PauseTiming();
        for (size_t i = 1; i < frames.size(); ++i)
            longestGap = std::max(longestGap, frames[i] - frames[i - 1]);
        forward = !forward;
        // Whatever the workers were making is made before the next turn
        // waits for its pages.
        QCoreApplication::processEvents();
        book.f.app.viewerPictures.WaitForIdle();
        book.f.app.pages.WaitForIdle();
        state.ResumeTiming();
    }
    state.counters["longest_gap_ms"] = longestGap * 1000;
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // As the program's main does, unless asked to leave the C library's
    // heaps as they are (to compare).
    bool heapsKeep = false;
    for (int i = 1; i < argc; ++i)
        heapsKeep = heapsKeep || std::string(argv[i]) == "--heaps-keep";
    if (!heapsKeep)
        marlowen::GiveBigBuffersBack();
    QApplication app(argc, argv);
    const auto ms = benchmark::kMillisecond;
    benchmark::RegisterBenchmark("click/prepared", BM_Click, true)
        ->UseManualTime()->Unit(ms)->Iterations(8)->Repetitions(3);
    benchmark::RegisterBenchmark("click/unprepared", BM_Click, false)
        ->UseManualTime()->Unit(ms)->Iterations(8)->Repetitions(3);
    benchmark::RegisterBenchmark("click/at_turns_end", BM_ClickAtTurnsEnd, true)
        ->UseManualTime()->Unit(ms)->Iterations(4)->Repetitions(3);
    benchmark::RegisterBenchmark("click/at_turns_end_this_spread_only", BM_ClickAtTurnsEnd, false)
        ->UseManualTime()->Unit(ms)->Iterations(4)->Repetitions(3);
    benchmark::RegisterBenchmark("turn/preparing", BM_Turn, true)
        ->UseManualTime()->Unit(ms)->Iterations(4)->Repetitions(3);
    benchmark::RegisterBenchmark("turn/not_preparing", BM_Turn, false)
        ->UseManualTime()->Unit(ms)->Iterations(4)->Repetitions(3);

    benchmark::Initialize(&argc, argv);
    auto photos = std::make_unique<Photos>();
    g_photos = photos.get();
    const marlowen::ViewerScreen screen = marlowen::ViewerScreenOf(nullptr);
    std::printf("screen's free area %d x %d at ratio %.2f\n", screen.available.width(), screen.available.height(),
                screen.ratio);
    marlowen::bench::TimeKeeper times;
    benchmark::RunSpecifiedBenchmarks(&times);
    times.PrintRatios({{"click/prepared", "click/unprepared"},
                       {"click/at_turns_end", "click/at_turns_end_this_spread_only"},
                       {"turn/preparing", "turn/not_preparing"}},
                      /*cpu=*/false);
    if (times.Has("click/prepared"))
        std::printf("click on a prepared page to the viewer's first paint: %.1f ms (goal: at most 30 ms)\n",
                    times.At("click/prepared").real);
    if (times.Has("click/at_turns_end"))
        std::printf("click at a turn's last frame to the viewer's first paint: %.1f ms (goal: at most 30 ms)\n",
                    times.At("click/at_turns_end").real);
    std::printf("goal: turn/preparing lasts as long as turn/not_preparing, with the same longest gap\n");
    benchmark::Shutdown();
    g_photos = nullptr;
    photos.reset();
    return 0;
}
