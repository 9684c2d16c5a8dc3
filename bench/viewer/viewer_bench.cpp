// The viewer with a large animation (60 frames of 800 x 600), through the
// book's page click as the user does it:
//  - click to first frame: from the click on the page to the first frame
//    drawn in the viewer window, against Qt's own GIF reader reading the
//    first frame of the same file (what any Qt viewer would have to do);
//  - click to all frames: until every frame is decoded and stored and the
//    playback has started, against Qt's reader reading every frame;
//  - the memory each stored frame takes: the bytes the viewer keeps, and the growth of
//    the process's resident memory per frame.
// Prints the time ratios at the end (ours / peer; below 1.0 is faster).
//
// Runs on the offscreen platform unless a display is given.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImageReader>
#include <QPointer>
#include <QTest>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "gif/bmp_renderer.h"
#include "gif/gif_image.h"
#include "gif/gif_reader.h"
#include "gif_builder.h"
#include "../support/time_keeper.h"
#include "viewer/form4.h"
#include "../../tests/support/program_fixture.h"

namespace {

using marlowen::Form4;
using marlowen::testing::ProgramFixture;

constexpr int kWidth = 800, kHeight = 600, kFrames = 60;

// Rings drifting out from a moving centre, with a light dither, so that the
// LZW strings are of middling length and every frame differs everywhere.
marlowen::giftest::Bytes RingAnimation()
{
    using namespace marlowen::giftest;
    GifBuilder gif;
    gif.Screen(kWidth, kHeight, RampLut(128));
    Bytes indices(static_cast<std::size_t>(kWidth) * kHeight);
    std::uint32_t noise = 12345;
    for (int t = 0; t < kFrames; ++t) {
        const int cx = kWidth / 2 + 4 * t, cy = kHeight / 2 - 2 * t;
        std::size_t at = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                noise = noise * 1103515245u + 12345u;
                const int d2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
                const int ring = ((d2 >> 9) + t) & 63;
                indices[at++] = static_cast<std::uint8_t>(ring << 1 | ((noise >> 30) & (x & 1)));
            }
        gif.Control(1, 4).Image({0, 0, kWidth, kHeight, false, {}, 7}, indices);
    }
    return gif.Trailer().bytes();
}

// The book with an album of one animation on its right page.
struct Scene {
    Scene()
    {
        path = fixture.scratch.Path("rings.gif");
        const auto bytes = RingAnimation();
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        marlowen::Album album;
        album.Append("rings.gif", fixture.scratch.Path());
        fixture.form3->List1->ReplaceAlbum(album);
        fixture.app.state.CurrentIndex = 0;
    }

    // Clicks the page and waits until the viewer has shown its first frame
    // (firstFrame) and until it has decoded every frame and started playing
    // (allFrames). Returns the viewer.
    Form4* Click(double& firstFrame, double& allFrames)
    {
        QElapsedTimer clock;
        bool shown = false;
        clock.start();
        fixture.form1->PagDIR_Click();
        auto* viewer = qobject_cast<Form4*>(fixture.app.form4.data());
        const QObject listening;  // the playback goes on after this returns
        QObject::connect(viewer, &Form4::FrameShown, &listening, [&](int i) {
            if (i == 1 && !shown) {
                shown = true;
                firstFrame = static_cast<double>(clock.nsecsElapsed()) * 1e-9;
            }
        });
        while (fixture.app.state.LoadingGif || !shown)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        allFrames = static_cast<double>(clock.nsecsElapsed()) * 1e-9;
        return viewer;
    }

    void Close()
    {
        QPointer<QWidget> viewer = fixture.app.form4;
        if (viewer)
            viewer->close();
        while (viewer)
            QTest::qWait(1);
    }

    ProgramFixture fixture;
    std::string path;
};

// Made and destroyed in main, while the application exists.
Scene* g_scene = nullptr;

Scene& TheScene()
{
    return *g_scene;
}

// Resident memory of this process in bytes.
double ResidentBytes()
{
    long pages = 0, resident = 0;
    std::ifstream("/proc/self/statm") >> pages >> resident;
    return static_cast<double>(resident) * 4096.0;
}

void BM_ClickToFirstFrame(benchmark::State& state)
{
    Scene& scene = TheScene();
    for (auto _ : state) {
        double first = 0, all = 0;
        scene.Click(first, all);
        state.SetIterationTime(first);
        state.PauseTiming();
        scene.Close();
        state.ResumeTiming();
    }
}

void BM_ClickToAllFrames(benchmark::State& state)
{
    Scene& scene = TheScene();
    double perFrame = 0, residentPerFrame = 0;
    for (auto _ : state) {
        double first = 0, all = 0;
        const double before = ResidentBytes();
        Form4* viewer = scene.Click(first, all);
        state.SetIterationTime(all);
        state.PauseTiming();
        perFrame = static_cast<double>(viewer->KeptBytes()) / viewer->FrameCount();
        residentPerFrame = (ResidentBytes() - before) / viewer->FrameCount();
        scene.Close();
        state.ResumeTiming();
    }
    state.counters["kept_bytes_per_frame"] = perFrame;
    state.counters["resident_bytes_per_frame"] = residentPerFrame;
}

// The decoder alone on the same file, without a window: reader, renderer
// and the picture hand-off of every frame. What the viewer adds is the rest.
void BM_DecoderAlone(benchmark::State& state)
{
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        auto reader = std::make_shared<marlowen::cGifReader>();
        reader->Init(TheScene().path);
        marlowen::cBmpRenderer renderer;
        (void)renderer.Init(reader);
        (void)renderer.MoveFirst();
        int frames = 0;
        while (renderer.MoveNext().ValueOr(false)) {
            auto image = marlowen::Image(renderer);
            benchmark::DoNotOptimize(image);
            ++frames;
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (frames != kFrames)
            state.SkipWithError("the decoder did not read every frame");
    }
}

// Qt's own reader on the same file: the first frame, or every frame.
void BM_QtReader(benchmark::State& state, bool everyFrame)
{
    const QString path = QString::fromStdString(TheScene().path);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        QImageReader reader(path);
        int frames = 0;
        QImage image;
        while (reader.read(&image)) {
            ++frames;
            if (!everyFrame)
                break;
        }
        benchmark::DoNotOptimize(image);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (frames < (everyFrame ? kFrames : 1))
            state.SkipWithError("Qt's reader did not read the file");
    }
}

void PrintRatios(const marlowen::bench::TimeKeeper& times)
{
    times.PrintRatios({
        {"viewer/click_to_first_frame", "qt_reader/first_frame"},
        {"viewer/click_to_all_frames", "qt_reader/every_frame"},
        {"viewer/click_to_all_frames", "decoder_alone/every_frame"},
    }, /*cpu=*/false);
    if (times.Has("viewer/click_to_first_frame"))
        std::printf("first frame %.1f ms after the click (goal: within 100 ms)\n",
                    times.At("viewer/click_to_first_frame").real);
    std::printf("goals: all frames stored and first frame each at most 1.0 times Qt's reader\n");
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    // Each pair runs one after the other, five times over, and the medians
    // are compared.
    benchmark::RegisterBenchmark("viewer/click_to_first_frame", BM_ClickToFirstFrame)
        ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(4)->Repetitions(5);
    benchmark::RegisterBenchmark("qt_reader/first_frame", BM_QtReader, false)
        ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10)->Repetitions(5);
    benchmark::RegisterBenchmark("viewer/click_to_all_frames", BM_ClickToAllFrames)
        ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(5);
    benchmark::RegisterBenchmark("qt_reader/every_frame", BM_QtReader, true)
        ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(5);
    benchmark::RegisterBenchmark("decoder_alone/every_frame", BM_DecoderAlone)
        ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(5);

    benchmark::Initialize(&argc, argv);
    auto scene = std::make_unique<Scene>();
    g_scene = scene.get();
    marlowen::bench::TimeKeeper times;
    benchmark::RunSpecifiedBenchmarks(&times);
    PrintRatios(times);
    benchmark::Shutdown();
    g_scene = nullptr;
    scene.reset();
    return 0;
}
