// How much memory and time the viewer's frames of a long animation take,
// against the way the viewer kept them before: a 32-bit picture of the
// logical screen a frame, for as long as they fitted in the frame budget
// (1 GiB, or a quarter of the memory), with the frames beyond it shown as
// a flat colour.
//
// Three animations, made here:
//  - everywhere_1024x768: 400 frames of 1024 x 768 in which every pixel
//    changes from one frame to the next (drifting rings with a light
//    dither, 128 colours), the worst case for keeping frames compactly;
//  - everywhere_1920x1080: the same with 200 frames of 1920 x 1080;
//  - moving_1024x768: 400 frames of 1024 x 768, a block of 160 x 120 moving
//    over a still picture, stored as the rectangle that changed, as GIF
//    encoders write screen recordings and most animations.
//
// For each, in the same run:
//  - viewer/...: the viewer window opened on the file, from its opening to
//    the first frame on screen and to every frame kept and the playback
//    started, with the process's resident memory it added;
//  - kept_frames/...: the decoder and the compact frame store alone;
//  - pictures/...: the decoder and a 32-bit picture a frame in one block,
//    frames beyond the budget dropped: the viewer's former path.
// Prints, per animation, the frames kept, the memory, the time to the first
// frame and to all frames, and the ratios ours / former (below 1.0: less).
//
// Runs on the offscreen platform unless a display is given.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTest>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "gif/bmp_renderer.h"
#include "gif/gif_frame_store.h"
#include "gif/gif_image.h"
#include "gif/gif_reader.h"
#include "gif_builder.h"
#include "../support/time_keeper.h"
#include "viewer/form4.h"
#include "viewer/viewer_rules.h"
#include "../../tests/support/program_fixture.h"

namespace {

using marlowen::Form4;
using marlowen::giftest::Bytes;
using marlowen::giftest::GifBuilder;
using marlowen::testing::ProgramFixture;

struct Animation {
    const char* name;
    int width, height, frames;
    bool everywhere;
};

const Animation kAnimations[] = {
    {"everywhere_1024x768", 1024, 768, 400, true},
    {"everywhere_1920x1080", 1920, 1080, 200, true},
    {"moving_1024x768", 1024, 768, 400, false},
};

// Colour indices of rings drifting out from a moving centre at time t, with
// a dither in the lowest bit.
void Rings(const Animation& a, int t, Bytes& indices)
{
    std::uint32_t noise = 12345u + static_cast<std::uint32_t>(t) * 7919u;
    const int cx = a.width / 2 + 2 * t, cy = a.height / 2 - t;
    std::size_t at = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            noise = noise * 1103515245u + 12345u;
            const int d2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
            const int ring = ((d2 >> 10) + t) & 63;
            indices[at++] = static_cast<std::uint8_t>(ring << 1 | ((noise >> 30) & (x & 1)));
        }
}

Bytes MakeAnimation(const Animation& a)
{
    GifBuilder gif;
    gif.Screen(a.width, a.height, marlowen::giftest::RampLut(128));
    Bytes screen(static_cast<std::size_t>(a.width) * a.height);
    Rings(a, 0, screen);
    gif.Control(1, 4).Image({0, 0, a.width, a.height, false, {}, 7}, screen);
    constexpr int kBlockW = 160, kBlockH = 120;
    auto blockAt = [&](int t) {
        return std::pair{(7 * t) % (a.width - kBlockW), (3 * t) % (a.height - kBlockH)};
    };
    for (int t = 1; t < a.frames; ++t) {
        if (a.everywhere) {
            Rings(a, t, screen);
            gif.Control(1, 4).Image({0, 0, a.width, a.height, false, {}, 7}, screen);
            continue;
        }
        // The rectangle that covers the block's last place and its new one;
        // the screen holds the still picture.
        const auto [x0, y0] = blockAt(t - 1);
        const auto [x1, y1] = blockAt(t);
        const int left = std::min(x0, x1), top = std::min(y0, y1);
        const int right = std::max(x0, x1) + kBlockW, bottom = std::max(y0, y1) + kBlockH;
        Bytes part;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x) {
                const bool inBlock = x >= x1 && x < x1 + kBlockW && y >= y1 && y < y1 + kBlockH;
                part.push_back(inBlock ? static_cast<std::uint8_t>(127 - (t % 16))
                                       : screen[static_cast<std::size_t>(y) * a.width + x]);
            }
        gif.Control(1, 4).Image({left, top, right - left, bottom - top, false, {}, 7}, part);
    }
    return gif.Trailer().bytes();
}

// Resident memory of this process in bytes, with the heap's free memory
// handed back first, so that what one run freed does not hide what the
// next one takes.
double ResidentBytes()
{
    malloc_trim(0);
    long pages = 0, resident = 0;
    std::ifstream("/proc/self/statm") >> pages >> resident;
    return static_cast<double>(resident) * 4096.0;
}

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

struct Measure {
    double firstFrame = 0;  // seconds
    double allFrames = 0;   // seconds
    double resident = 0;    // bytes the process grew by
    double kept = 0;        // bytes the frames take, as counted
    int framesKept = 0;
};

// The last measure of each benchmark, by name.
std::map<std::string, Measure> g_measures;

class Files {
public:
    Files()
    {
        for (const Animation& a : kAnimations) {
            const std::string path = fixture.scratch.Path(std::string(a.name) + ".gif");
            const Bytes bytes = MakeAnimation(a);
            std::ofstream(path, std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
            paths[a.name] = path;
        }
    }
    ProgramFixture fixture;
    std::map<std::string, std::string> paths;
};

Files* g_files = nullptr;

std::uint64_t Budget()
{
    return marlowen::FrameTableBudget(marlowen::PhysicalMemoryBytes());
}

// The viewer window on the file, as a page click opens it once the book has
// given up on starting it itself.
void BM_Viewer(benchmark::State& state, const Animation& a)
{
    ProgramFixture& f = g_files->fixture;
    Measure m;
    for (auto _ : state) {
        const double before = ResidentBytes();
        const auto start = std::chrono::steady_clock::now();
        f.app.state.ViewPath = g_files->paths[a.name];
        QPointer<Form4> v = new Form4(f.app);
        f.app.form4 = v;
        bool shown = false;
        QObject::connect(v, &Form4::FrameShown, v, [&](int i) {
            if (i == 1 && !shown) {
                shown = true;
                m.firstFrame = Seconds(start);
            }
        });
        v->show();
        while (f.app.state.LoadingGif || !shown)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        m.allFrames = Seconds(start);
        state.SetIterationTime(m.allFrames);
        m.resident = ResidentBytes() - before;
        m.kept = static_cast<double>(v->KeptBytes());
        m.framesKept = v->FramesKept();
        if (v->FramesKept() != a.frames)
            state.SkipWithError("the viewer did not keep every frame");
        v->close();
        while (v)
            QTest::qWait(1);
    }
    g_measures[std::string("viewer/") + a.name] = m;
}

// Times one way of keeping the frames of an animation, without a window.
// `keep(renderer, frames, first, m)` gets the renderer at the file's start
// and the count of its frames, decodes and keeps them, calls `first()` once
// the first is ready to be shown, notes in `m` what it kept, and returns it.
template <typename Keep>
void TimeKeeping(benchmark::State& state, const std::string& name, const Animation& a, Keep keep)
{
    Measure m;
    for (auto _ : state) {
        const double before = ResidentBytes();
        const auto start = std::chrono::steady_clock::now();
        auto reader = std::make_shared<marlowen::cGifReader>();
        reader->Init(g_files->paths[a.name]);
        marlowen::cBmpRenderer renderer;
        (void)renderer.Init(reader);
        reader->MoveLast();
        const auto frames = static_cast<std::uint64_t>(reader->FrameIndex() + 1);
        (void)renderer.MoveFirst();
        const std::shared_ptr<void> kept = keep(renderer, frames, [&] { m.firstFrame = Seconds(start); }, m);
        m.allFrames = Seconds(start);
        state.SetIterationTime(m.allFrames);
        m.resident = ResidentBytes() - before;
    }
    g_measures[name + a.name] = m;
}

// Reader, renderer and the frame store.
void BM_KeptFrames(benchmark::State& state, const Animation& a)
{
    TimeKeeping(state, "kept_frames/", a, [](marlowen::cBmpRenderer& renderer, std::uint64_t frames, auto first,
                                              Measure& m) {
        auto store = std::make_shared<marlowen::GifFrameStore>(Budget() - frames * sizeof(Form4::FrameEntry));
        while (renderer.MoveNext().ValueOr(false)) {
            if (!marlowen::KeepComposedFrame(*store, renderer))
                break;
            if (store->Count() == 1) {
                // What the viewer then shows.
                QImage picture(store->Width(), store->Height(), QImage::Format_RGB32);
                store->Draw(0, reinterpret_cast<std::uint32_t*>(picture.bits()),
                            static_cast<std::size_t>(picture.bytesPerLine()));
                benchmark::DoNotOptimize(picture.constBits());
                first();
            }
        }
        m.kept = static_cast<double>(store->Bytes());
        m.framesKept = static_cast<int>(store->Count());
        return std::shared_ptr<void>(store);
    });
}

// The viewer's former path: a 32-bit picture a frame, drawn into one block
// sized for every picture that fits the budget; the frames beyond it kept
// without a picture.
void BM_Pictures(benchmark::State& state, const Animation& a)
{
    TimeKeeping(state, "pictures/", a, [&a](marlowen::cBmpRenderer& renderer, std::uint64_t frames, auto first,
                                            Measure& m) {
        // The former table entry: a picture and a delay.
        struct Entry {
            QImage Pic;
            std::int32_t Delay = 0;
        };
        auto table = std::make_shared<std::vector<Entry>>(frames);
        const std::uint64_t budget = Budget();
        std::uint64_t used = frames * sizeof(Entry);
        const std::uint64_t each = std::uint64_t{4} * static_cast<std::uint64_t>(a.width) * a.height;
        auto pictures = marlowen::GifPictureStore::Create(
            a.width, a.height, static_cast<std::size_t>(std::min(frames, (budget - used) / each)));
        std::size_t i = 0;
        while (renderer.MoveNext().ValueOr(false) && used + each <= budget) {
            Entry& entry = (*table)[i];
            auto picture = marlowen::Image(renderer, pictures.get());
            if (!picture.Failed()) {
                entry.Pic = std::move(picture.Value());
                used += static_cast<std::uint64_t>(entry.Pic.sizeInBytes());
            }
            entry.Delay = renderer.Reader()->DelayTime();
            if (++i == 1)
                first();
        }
        m.kept = static_cast<double>(used);
        m.framesKept = static_cast<int>(i);
        return std::shared_ptr<void>(table);
    });
}

// Per animation, `value` of each of ours against the former path's.
template <typename Value>
void PrintMeasureRatios(const char* title, Value value)
{
    std::printf("\n%s\n", title);
    for (const Animation& a : kAnimations) {
        const std::string former = std::string("pictures/") + a.name;
        if (!g_measures.count(former) || value(g_measures[former]) <= 0)
            continue;
        for (const char* ours : {"viewer/", "kept_frames/"}) {
            const std::string name = ours + std::string(a.name);
            if (g_measures.count(name))
                std::printf("  %-34s vs %-30s %7.3f\n", name.c_str(), former.c_str(),
                            value(g_measures[name]) / value(g_measures[former]));
        }
    }
}

void PrintSummary(const marlowen::bench::TimeKeeper& times)
{
    std::vector<marlowen::bench::TimeKeeper::Pair> pairs;
    for (const Animation& a : kAnimations) {
        pairs.push_back({std::string("viewer/") + a.name, std::string("pictures/") + a.name});
        pairs.push_back({std::string("kept_frames/") + a.name, std::string("pictures/") + a.name});
    }
    times.PrintRatios(pairs, /*cpu=*/false);
    std::printf("\n%-34s %7s %12s %12s %10s %10s %10s\n", "memory and time (last run)", "frames", "resident MB",
                "counted MB", "first ms", "all ms", "a frame ms");
    for (const auto& [name, m] : g_measures)
        std::printf("%-34s %7d %12.1f %12.1f %10.1f %10.1f %10.2f\n", name.c_str(), m.framesKept, m.resident / 1e6,
                    m.kept / 1e6, m.firstFrame * 1e3, m.allFrames * 1e3,
                    m.framesKept > 0 ? m.allFrames * 1e3 / m.framesKept : 0.0);
    PrintMeasureRatios("resident memory, ours / former (below 1.0: less)",
                       [](const Measure& m) { return m.resident; });
    PrintMeasureRatios("time a frame kept, ours / former (last run; below 1.0: faster)", [](const Measure& m) {
        return m.framesKept > 0 ? m.allFrames / m.framesKept : 0.0;
    });
    std::printf("goals: every frame kept; at most 300 MB for the 400 frames of 1024 x 768; "
                "the first frame no later than the former path's\n");
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    // Each animation's three benchmarks run one after the other, three
    // times over, and the medians are compared.
    for (const Animation& a : kAnimations) {
        benchmark::RegisterBenchmark((std::string("viewer/") + a.name).c_str(), BM_Viewer, a)
            ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
        benchmark::RegisterBenchmark((std::string("kept_frames/") + a.name).c_str(), BM_KeptFrames, a)
            ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
        benchmark::RegisterBenchmark((std::string("pictures/") + a.name).c_str(), BM_Pictures, a)
            ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
    }

    benchmark::Initialize(&argc, argv);
    auto files = std::make_unique<Files>();
    g_files = files.get();
    marlowen::bench::TimeKeeper times;
    benchmark::RunSpecifiedBenchmarks(&times);
    PrintSummary(times);
    benchmark::Shutdown();
    g_files = nullptr;
    files.reset();
    return 0;
}
