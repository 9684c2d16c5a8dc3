// The program's start with an album of two 24-megapixel photographs
// (6000 x 4000, a landscape and a portrait stored sideways, made at run
// time), no thumbnails present: from the splash's end ("Close") to the
// book's first spread on screen.
//  - start/first_spread: the program as it starts, the first spread
//    prepared on the page workers while the splash shows (OpenSplash);
//  - start/first_spread_after_splash: the same splash and book with the
//    first spread decoded only once the splash has gone, as before.
// The splash is closed once the prepared pages are ready, or after the
// splash's five seconds at the most; the peer's splash lasts as long.
// Prints the ratio and the goal at the end.
//
// Runs on the offscreen platform unless a display is given.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "../../tests/support/program_fixture.h"
#include "../support/await.h"
#include "../support/time_keeper.h"
#include "album/album_file.h"
#include "photo_fixture.h"
#include "shell/start.h"

namespace {

using clock_type = std::chrono::steady_clock;
using marlowen::testing::ProgramFixture;

struct Scene {
    QTemporaryDir dir;
    std::string album, landscape, portrait;
    std::string Path(const char* name) const { return QDir(dir.path()).filePath(name).toStdString(); }
    Scene()
    {
        using namespace marlowen::phototest;
        // A cache home below a plain file: no thumbnail is read or written.
        WriteBytes(Path("not-a-folder"), "x");
        qputenv("XDG_CACHE_HOME", QFile::encodeName(QString::fromStdString(Path("not-a-folder/cache"))));
        landscape = Path("landscape.jpg");
        portrait = Path("portrait.jpg");
        WritePhoto(landscape, 6000, 4000, 1);
        WritePhoto(portrait, 4000, 6000, 6);
        marlowen::Album photos;
        const std::string folder = dir.path().toStdString() + "/";
        photos.Append("landscape.jpg", folder);
        photos.Append("portrait.jpg", folder);
        album = Path("photos.alb");
        marlowen::WriteAlbumFile(album, photos);
    }
};
Scene* g_scene = nullptr;

using marlowen::bench::Await;

void BM_FirstSpread(benchmark::State& state, bool prepared)
{
    for (auto _ : state) {
        ProgramFixture f;
        f.app.arguments = {g_scene->album};
        std::unique_ptr<marlowen::frmSplash> splash;
        if (prepared)
            splash = marlowen::OpenSplash(*f.form1, [] {});
        else
            splash = std::make_unique<marlowen::frmSplash>([&f] { f.form1->show(); }, [] {});
        splash->Timer2->SetEnabled(false);
        const marlowen::PageLook look = f.form2->CurrentPageLook();
        const auto ready = [&] {
            return f.app.pages.IsReady(g_scene->landscape, look) && f.app.pages.IsReady(g_scene->portrait, look);
        };
        // As long as the prepared pages take, for both.
        static double splashMs = 5000;
        if (prepared) {
            QElapsedTimer shown;
            shown.start();
            Await(ready, 5000);
            splashMs = std::max<double>(200, static_cast<double>(shown.elapsed()));
        } else {
            Await([] { return false; }, static_cast<int>(splashMs));
        }
        const auto start = clock_type::now();
        splash->Command1->click();
        if (!Await([&] { return f.form1->StartupDone(); }, 20000)) {
            state.SkipWithError("the book never showed its spread");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(clock_type::now() - start).count());
        f.app.pages.WaitForIdle();
        f.app.viewerPictures.WaitForIdle();
        QCoreApplication::processEvents();
    }
}

}  // namespace

int main(int argc, char** argv)
{
    marlowen::GiveBigBuffersBack();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const auto ms = benchmark::kMillisecond;
    benchmark::RegisterBenchmark("start/first_spread", BM_FirstSpread, true)
        ->UseManualTime()->Unit(ms)->Iterations(5)->Repetitions(3);
    benchmark::RegisterBenchmark("start/first_spread_after_splash", BM_FirstSpread, false)
        ->UseManualTime()->Unit(ms)->Iterations(5)->Repetitions(3);
    benchmark::Initialize(&argc, argv);
    auto scene = std::make_unique<Scene>();
    g_scene = scene.get();
    marlowen::bench::TimeKeeper times;
    benchmark::RunSpecifiedBenchmarks(&times);
    times.PrintRatios({{"start/first_spread", "start/first_spread_after_splash"}}, /*cpu=*/false);
    if (times.Has("start/first_spread"))
        std::printf("first spread on screen after the splash's end: %.1f ms (goal: at most 30 ms)\n",
                    times.At("start/first_spread").real);
    benchmark::Shutdown();
    g_scene = nullptr;
    scene.reset();
    return 0;
}
