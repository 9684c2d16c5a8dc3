// The cost of one page-turn frame (clear, parallelogram blit of the sheet,
// outline update, refresh of the see-through turn canvas over the page
// below it) at the smallest, the start and the largest book size, on the
// offscreen platform.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QWidget>

#include "platform/blits.h"
#include "platform/canvas.h"
#include "platform/color_key.h"
#include "turn/turn_geometry.h"

namespace {

void BM_TurnFrame(benchmark::State& state)
{
    const int sw = static_cast<int>(state.range(0));
    const int sh = static_cast<int>(state.range(1));
    QWidget window;
    window.resize(2 * sw + 60, sh + 80);
    // The page under the turn, and the turn canvas over it as the book
    // holds them: the canvas's key colour lets the page show.
    marlowen::Canvas page(&window);
    page.SetSize(sw, sh);
    page.SetBackColor(0xFFFFFFFFu);
    page.Cls();
    marlowen::Canvas canvas(&window);
    canvas.SetSize(sw, sh + 50);
    canvas.SetBackColor(marlowen::kKeyColor);
    canvas.SetSeeThroughColor(marlowen::kKeyColor);
    canvas.Cls();
    const QRegion outline(page.geometry());
    QObject::connect(&canvas, &marlowen::Canvas::Refreshed, [&] {
        const QRegion layer = marlowen::NonKeyRegion(canvas.Drawing(), marlowen::kKeyColor).translated(canvas.pos());
        marlowen::SetWindowMask(&window, outline + layer);
    });
    window.show();

    QImage sheet(sw, sh, QImage::Format_RGB32);
    for (int y = 0; y < sh; ++y)
        for (int x = 0; x < sw; ++x)
            sheet.setPixel(x, y, qRgb(x * 255 / sw, y * 255 / sh, 128));

    const std::vector<int> xs = marlowen::FallingSequence(static_cast<float>(sw), 5);
    size_t i = 0;
    for (auto _ : state) {
        const int x = xs[i++ % xs.size()];
        const marlowen::TurnPointArray tp = marlowen::RightShape(x, static_cast<float>(sw), static_cast<float>(sh));
        const QPoint points[3] = {{tp[0].X, tp[0].Y}, {tp[1].X, tp[1].Y}, {tp[2].X, tp[2].Y}};
        canvas.Cls();
        marlowen::PlgBlt(canvas.Drawing(), points, sheet, 0, 0, sw, sh);
        canvas.Refresh();
    }
    state.counters["frames_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// Smallest pages (60 x 50), the start (200 x 150), the largest (380 x 450).
BENCHMARK(BM_TurnFrame)->Args({60, 50})->Args({200, 150})->Args({380, 450})->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
