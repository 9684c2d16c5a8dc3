// The viewer opened on a photograph, with 24-megapixel JPEGs (6000 x 4000,
// landscape and portrait as phones store them) made at run time, through
// the book as the user does it:
//  - click/prepared: from the click on a page to the viewer's first paint,
//    its picture prepared while the spread was on show, against
//    click/unprepared (the same click with nothing prepared: the photo is
//    decoded at the click);
//  - turn/preparing: a page turn started the moment the turn's pages are
//    ready, while the workers prepare the viewer's pictures of the spread
//    on show, against turn/not_preparing (the same turn with the workers
//    idle). Each reports the longest gap between two frames as
//    longest_gap_ms: the turn's pacing is one frame per display refresh.
// Prints the ratios and the goals at the end.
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
#include "../support/time_keeper.h"
#include "pages/viewer_picture.h"
#include "photo_fixture.h"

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

// Runs the event loop until `done` holds; false after 20 s.
bool Await(const std::function<bool()>& done)
{
    QElapsedTimer waited;
    waited.start();
    while (!done()) {
        if (waited.elapsed() > 20000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
    }
    return true;
}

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
    QApplication app(argc, argv);
    const auto ms = benchmark::kMillisecond;
    benchmark::RegisterBenchmark("click/prepared", BM_Click, true)
        ->UseManualTime()->Unit(ms)->Iterations(8)->Repetitions(3);
    benchmark::RegisterBenchmark("click/unprepared", BM_Click, false)
        ->UseManualTime()->Unit(ms)->Iterations(8)->Repetitions(3);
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
    times.PrintRatios({{"click/prepared", "click/unprepared"}, {"turn/preparing", "turn/not_preparing"}},
                      /*cpu=*/false);
    if (times.Has("click/prepared"))
        std::printf("click on a prepared page to the viewer's first paint: %.1f ms (goal: at most 30 ms)\n",
                    times.At("click/prepared").real);
    std::printf("goal: turn/preparing lasts as long as turn/not_preparing, with the same longest gap\n");
    benchmark::Shutdown();
    g_photos = nullptr;
    photos.reset();
    return 0;
}
