// Pages of files that promise more than they hold, and BMP pages shrunk as
// they are read, all made at run time:
//  - bmp/page_cut_giant: a page of a 1,078-byte BMP whose header promises
//    16383 x 16383 pixels, against bmp/page_small (a 600 x 400 BMP's page);
//  - jpeg/page_dataless_progressive and jpeg/page_dataless_64_scans: pages
//    of a few hundred bytes of progressive JPEG promising 16384 x 16384
//    grey pixels (one scan, and 64), against jpeg/page_small (a 600 x 400
//    JPEG's page);
//  - bmp/page_24mp_shrunk_as_read: a page of a 6000 x 4000 BMP as the book
//    makes it, against bmp/page_24mp_whole_then_shrunk (decoding the whole
//    picture, then shrinking it smoothly, as BMP pages were made before).
// Each reports the process's peak memory so far above its peak before the
// first benchmark, as peak_above_start_MB; they run in the order above, so
// that the files that hold little are not hidden under the large
// pictures' peak (and the whole decode's peak shows above the shrunk one).
// Prints the ratios and the goals at the end.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <sys/resource.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "../support/time_keeper.h"
#include "bmp_fixture.h"
#include "formats/bmp_decoder.h"
#include "pages/page_picture.h"
#include "photo_fixture.h"

namespace {

using namespace marlowen;
using bmptest::Bmp;
using bmptest::Bytes;

const PageLook kLook{QSize(300, 225), 1.0, true, 0xFFFFFFFFu};

struct Files {
    phototest::ScratchDir dir;
    std::string cutGiant, smallBmp, dataless, dataless64, smallJpeg, photoBmp;
};
Files* g_files = nullptr;

QByteArray Segment(int marker, const QByteArray& body)
{
    const int length = static_cast<int>(body.size()) + 2;
    return Bytes({0xFF, marker, length >> 8, length & 0xFF}) + body;
}

// Progressive grey, 16384 x 16384: a DC scan of eight bytes and `acScans`
// scans of one AC band each.
QByteArray DatalessJpeg(int acScans)
{
    const QByteArray oneCode = Bytes({1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    QByteArray j = Bytes({0xFF, 0xD8}) + Segment(0xDB, Bytes({0}) + QByteArray(64, '\1')) +
                   Segment(0xC2, Bytes({8, 64, 0, 64, 0, 1, 1, 0x11, 0})) + Segment(0xC4, Bytes({0x00}) + oneCode) +
                   Segment(0xC4, Bytes({0x10}) + oneCode) + Segment(0xDA, Bytes({1, 1, 0, 0, 0, 0})) +
                   QByteArray(8, '\0');
    for (int k = 1; k <= acScans; ++k)
        j += Segment(0xDA, Bytes({1, 1, 0, k, k, 0})) + Bytes({0});
    return j + Bytes({0xFF, 0xD9});
}

// A photo-like 24-bit BMP (a sky over brown earth, with fine texture),
// written a row at a time so that making it raises no peak.
void WritePhotoBmp(const std::string& path, int w, int h)
{
    const int stride = (3 * w + 3) / 4 * 4;
    const QByteArray header = Bmp({w, h, 24, 0, 40, {}, {}, {}});  // its size fields are not read
    std::ofstream out(path, std::ios::binary);
    out.write(header.constData(), header.size());
    std::string row(static_cast<std::size_t>(stride), '\0');
    for (int r = 0; r < h; ++r) {
        const int y = h - 1 - r;  // stored from the bottom
        for (int x = 0; x < w; ++x) {
            const int grain = (x * 7 + y * 13) % 23;
            const bool sky = y < h / 2;
            row[static_cast<std::size_t>(3 * x)] = static_cast<char>(sky ? 200 + grain : 50 + grain);
            row[static_cast<std::size_t>(3 * x + 1)] = static_cast<char>(sky ? 110 + grain + y * 60 / h : 95 + grain);
            row[static_cast<std::size_t>(3 * x + 2)] = static_cast<char>(sky ? 60 + x * 80 / w : 140 + grain);
        }
        out.write(row.data(), stride);
    }
}

long PeakKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}
long g_startKb = 0;

double PeakAboveStartMb()
{
    return static_cast<double>(PeakKb() - g_startKb) / 1024.0;
}

void BM_Page(benchmark::State& state, const std::string* path)
{
    for (auto _ : state) {
        const QImage page = RenderPage(*path, kLook);
        benchmark::DoNotOptimize(page.constBits());
    }
    state.counters["peak_above_start_MB"] = PeakAboveStartMb();
}

// The whole picture decoded, then shrunk smoothly to the page's picture.
void BM_WholeThenShrunk(benchmark::State& state)
{
    for (auto _ : state) {
        std::FILE* file = std::fopen(g_files->photoBmp.c_str(), "rb");
        StreamByteSource source(file);
        BmpLayout layout;
        ReadBmpLayout(source, layout);
        QImage whole(static_cast<int>(layout.width), static_cast<int>(layout.height), QImage::Format_RGB32);
        DecodeBmp(source, layout, reinterpret_cast<std::uint32_t*>(whole.bits()));
        std::fclose(file);
        const QImage page = whole.scaled(300, 200, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        benchmark::DoNotOptimize(page.constBits());
    }
    state.counters["peak_above_start_MB"] = PeakAboveStartMb();
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    Files files;
    g_files = &files;
    files.cutGiant = files.dir.Path("cut.bmp");
    std::vector<std::uint32_t> grey(256);
    for (std::uint32_t i = 0; i < 256; ++i)
        grey[i] = i * 0x010101u;
    bmptest::WriteFile(files.cutGiant, Bmp({16383, 16383, 8, 0, 40, grey, {}, {}}));
    files.smallBmp = files.dir.Path("small.bmp");
    WritePhotoBmp(files.smallBmp, 600, 400);
    files.dataless = files.dir.Path("dataless.jpg");
    phototest::WriteBytes(files.dataless, DatalessJpeg(0));
    files.dataless64 = files.dir.Path("dataless64.jpg");
    phototest::WriteBytes(files.dataless64, DatalessJpeg(63));
    files.smallJpeg = files.dir.Path("small.jpg");
    phototest::WritePhoto(files.smallJpeg, 600, 400, 1);
    files.photoBmp = files.dir.Path("photo.bmp");
    WritePhotoBmp(files.photoBmp, 6000, 4000);

    g_startKb = PeakKb();
    const auto ms = benchmark::kMillisecond;
    benchmark::RegisterBenchmark("bmp/page_cut_giant", BM_Page, &files.cutGiant)->Unit(ms)->Repetitions(5);
    benchmark::RegisterBenchmark("jpeg/page_dataless_progressive", BM_Page, &files.dataless)->Unit(ms)->Repetitions(5);
    benchmark::RegisterBenchmark("jpeg/page_dataless_64_scans", BM_Page, &files.dataless64)->Unit(ms)->Repetitions(5);
    benchmark::RegisterBenchmark("bmp/page_small", BM_Page, &files.smallBmp)->Unit(ms)->Repetitions(5);
    benchmark::RegisterBenchmark("jpeg/page_small", BM_Page, &files.smallJpeg)->Unit(ms)->Repetitions(5);
    benchmark::RegisterBenchmark("bmp/page_24mp_shrunk_as_read", BM_Page, &files.photoBmp)->Unit(ms)->Repetitions(5);
    benchmark::RegisterBenchmark("bmp/page_24mp_whole_then_shrunk", BM_WholeThenShrunk)->Unit(ms)->Repetitions(5);

    benchmark::Initialize(&argc, argv);
    marlowen::bench::TimeKeeper times;
    benchmark::RunSpecifiedBenchmarks(&times);
    times.PrintRatios({
        {"bmp/page_cut_giant", "bmp/page_small"},
        {"jpeg/page_dataless_progressive", "jpeg/page_small"},
        {"jpeg/page_dataless_64_scans", "jpeg/page_small"},
        {"bmp/page_24mp_shrunk_as_read", "bmp/page_24mp_whole_then_shrunk"},
    });
    std::printf("goals: a file that cannot be shown costs well under a second and under 100 MB "
                "(peak_above_start_MB); a BMP page shrunk as read costs no more than the whole decode and shrink\n");
    return 0;
}
