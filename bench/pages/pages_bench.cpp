// Pages from photographs, with 24-megapixel JPEGs (6000 x 4000, photo-like
// content) made at run time:
//  - page/ours: one page as the book renders it, against
//    page/reader_scaled_decode (the reader's scaled decode alone: the floor)
//    and page/full_decode_and_draw (decoding the whole picture and drawing
//    it smoothly scaled, as pages were made before);
//  - tool/spread_24mp against tool/spread_600x400: marlowen-tool spread as
//    a whole process;
//  - turn/first_frame_prepared: from the key press to the turn's first
//    frame with the neighbouring spreads prepared, against
//    turn/first_frame_unprepared (every page decoded in place);
//  - viewer/first_paint: from the click on the page to the viewer's first
//    paint, against reader/full_decode (decoding the photo at full size);
//  - page/progressive_ours: a 24-megapixel progressive JPEG onto a page
//    (its scans counted in a walk of the file first), against
//    page/progressive_reader_scaled_decode;
//  - page/gif_ours: a 2000 x 2000 GIF onto a page from the program's own
//    decoder's first frame, against page/gif_toolkit (the toolkit's GIF
//    reader and a smooth shrink, as GIF pages were made before);
//  - tool/spread_bomb_*: marlowen-tool spread of a decompression bomb (a few
//    hundred bytes of JPEG whose header promises 20000 to 40000 pixels a
//    side), against tool/spread_600x400; each reports the process's peak
//    memory as peak_MB;
//  - book/first_spread_thumbnails: the book's first spread of two
//    24-megapixel photographs (landscape and portrait) with the desktop's
//    thumbnails of them present, against book/first_spread_decoded (the
//    same spread, decoded);
//  - turn/whole_writing_thumbnails: a whole page turn of photographs right
//    after their spread was first shown, while the thumbnails of it and of
//    the spreads prepared around it are being written, against
//    turn/whole_no_thumbnails (nothing written); each reports the longest
//    gap between two frames as max_gap_ms;
//  - spread/new_photos_thumbnails_written/NNmp: the first spread of two
//    new photographs (landscape, and portrait by EXIF) of 12 to 100
//    megapixels through the page workers, from asking for it until both
//    pages are ready and both pictures' large and x-large thumbnails are
//    written, against spread/scaled_decode_floor/NNmp (the reader's
//    scaled decode of the two, side by side on two threads as the workers
//    run, at the least size that gives both the page and the 512-pixel
//    thumbnail: what any program that writes that thumbnail must decode);
//    and spread/new_photos_no_thumbnails/NNmp (nothing written) against
//    spread/page_decode_floor/NNmp (decoded at the page's size alone).
// Every other benchmark runs without thumbnails: its cache folder cannot
// be made, so nothing is read or written there.
// Prints the ratios and the goals at the end.
//
// Runs on the offscreen platform unless a display is given.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <cstdio>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <tuple>
#include <vector>

#include "../../tests/support/program_fixture.h"
#include "album/album_file.h"
#include "pages/page_cache.h"
#include "pages/page_fitting.h"
#include "pages/page_picture.h"
#include "formats/picture_loader.h"
#include "pages/thumbnails.h"
#include "big_gif_fixture.h"
#include "bomb_fixture.h"
#include "photo_fixture.h"
#include "../support/first_paint.h"
#include "../support/time_keeper.h"
#include "viewer/form4.h"

namespace {

using clock_type = std::chrono::steady_clock;
using marlowen::testing::ProgramFixture;

double Seconds(clock_type::time_point since)
{
    return std::chrono::duration<double>(clock_type::now() - since).count();
}

// The photographs, written once.
struct Scene {
    QTemporaryDir dir;
    std::string landscape, portrait, small0, small1, progressive, gif;
    std::string photoAlbum, smallAlbum;
    std::map<std::string, std::string> bombAlbums;  // by benchmark name
    std::map<int, std::pair<std::string, std::string>> spreadPhotos;  // landscape, portrait by megapixels
    QByteArray thumbnailCache, noThumbnailCache;

    std::string Path(const char* name) const { return QDir(dir.path()).filePath(name).toStdString(); }

    Scene()
    {
        using namespace marlowen::phototest;
        // A cache home below a plain file is one no thumbnail folder can be
        // made in.
        WriteBytes(Path("not-a-folder"), "x");
        noThumbnailCache = QFile::encodeName(QString::fromStdString(Path("not-a-folder/cache")));
        thumbnailCache = QFile::encodeName(QString::fromStdString(Path("cache")));
        UseThumbnails(false);
        landscape = Path("landscape.jpg");
        portrait = Path("portrait.jpg");
        small0 = Path("small0.jpg");
        small1 = Path("small1.jpg");
        WritePhoto(landscape, 6000, 4000, 1);
        WritePhoto(portrait, 4000, 6000, 6);  // stored 6000 x 4000, turned by EXIF
        WritePhoto(small0, 600, 400, 1);
        WritePhoto(small1, 600, 400, 1);
        progressive = Path("progressive.jpg");
        WriteProgressivePhoto(progressive, 6000, 4000);
        gif = Path("big.gif");
        WriteBytes(gif, marlowen::giftest::BigGif(2000, 250));
        // Phone and camera photographs of 12 to 100 megapixels; the portrait
        // is the same pixels stored on their side.
        for (const auto& [mp, w, h] : {std::tuple{12, 4000, 3000}, std::tuple{24, 6000, 4000},
                                       std::tuple{48, 8000, 6000}, std::tuple{100, 12240, 8160}}) {
            const QImage stored = UprightScene(w, h, static_cast<std::uint32_t>(mp));
            const std::string base = "spread" + std::to_string(mp);
            spreadPhotos[mp] = {Path((base + "-landscape.jpg").c_str()), Path((base + "-portrait.jpg").c_str())};
            WriteBytes(spreadPhotos[mp].first, Jpeg(stored, 1, 90));
            WriteBytes(spreadPhotos[mp].second, Jpeg(stored, 6, 90));
        }
        photoAlbum = Path("photos.alb");
        smallAlbum = Path("small.alb");
        marlowen::Album photos, small;
        const std::string folder = dir.path().toStdString() + "/";
        photos.Append("landscape.jpg", folder);
        photos.Append("portrait.jpg", folder);
        small.Append("small0.jpg", folder);
        small.Append("small1.jpg", folder);
        marlowen::WriteAlbumFile(photoAlbum, photos);
        marlowen::WriteAlbumFile(smallAlbum, small);
        for (int side : {40000, 30000, 20000}) {
            for (bool progressive : {true, false}) {
                const std::string name =
                    "tool/spread_bomb_" + std::to_string(side) + (progressive ? "_progressive" : "_baseline");
                const std::string file = "bomb-" + std::to_string(side) + (progressive ? "-p" : "-b");
                WriteBytes(Path((file + ".jpg").c_str()), marlowen::bombtest::JpegBomb(side, side, progressive));
                marlowen::Album album;
                album.Append(file + ".jpg", folder);
                bombAlbums[name] = Path((file + ".alb").c_str());
                marlowen::WriteAlbumFile(bombAlbums[name], album);
            }
        }
    }

    // Where pages (here and in the tool's processes) look for the desktop's
    // thumbnails and write them. Only while no page is being prepared.
    void UseThumbnails(bool use) const { qputenv("XDG_CACHE_HOME", use ? thumbnailCache : noThumbnailCache); }

    // A photograph stored progressive, as some cameras and most web
    // encoders write it.
    static void WriteProgressivePhoto(const std::string& path, int w, int h)
    {
        using namespace marlowen::phototest;
        WriteBytes(path, Jpeg(UprightScene(w, h), 1, 90, true));
    }
    static void WriteBytes(const std::string& path, const QByteArray& bytes)
    {
        marlowen::phototest::WriteBytes(path, bytes);
    }
};
Scene* g_scene = nullptr;

const marlowen::PageLook kLook{QSize(200, 150), 1.0, true, 0xFFFFFFFFu};

void BM_PageOurs(benchmark::State& state)
{
    for (auto _ : state) {
        QImage page = marlowen::RenderPage(g_scene->landscape, kLook);
        benchmark::DoNotOptimize(page);
    }
}

void BM_PageFloor(benchmark::State& state)
{
    for (auto _ : state) {
        QImageReader reader(QString::fromStdString(g_scene->landscape));
        reader.setScaledSize(QSize(750, 500));  // 1/8 from the DCT: the least that covers 200 x 133
        QImage img = reader.read();
        benchmark::DoNotOptimize(img);
    }
}

void BM_PageFullDecode(benchmark::State& state)
{
    for (auto _ : state) {
        QImageReader reader(QString::fromStdString(g_scene->landscape));
        reader.setAutoTransform(false);
        const QImage picture = reader.read().convertToFormat(QImage::Format_RGB32);
        QImage page(200, 150, QImage::Format_RGB32);
        page.fill(Qt::white);
        QPainter p(&page);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(QRectF(0, 8.33f, 200, 133.33f), picture);
        p.end();
        benchmark::DoNotOptimize(page);
    }
}

void BM_PageProgressive(benchmark::State& state, bool ours)
{
    for (auto _ : state) {
        if (ours) {
            QImage page = marlowen::RenderPage(g_scene->progressive, kLook);
            benchmark::DoNotOptimize(page);
        } else {
            QImageReader reader(QString::fromStdString(g_scene->progressive));
            reader.setScaledSize(QSize(750, 500));
            QImage img = reader.read();
            benchmark::DoNotOptimize(img);
        }
    }
}

void BM_PageGif(benchmark::State& state, bool ours)
{
    const marlowen::PageLook look{QSize(200, 150), 1.0, false, 0xFFFFFFFFu};
    for (auto _ : state) {
        if (ours) {
            QImage page = marlowen::RenderPage(g_scene->gif, look);
            benchmark::DoNotOptimize(page);
        } else {
            QImageReader reader(QString::fromStdString(g_scene->gif));
            const QImage frame = reader.read().convertToFormat(QImage::Format_RGB32);
            QImage page = frame.scaled(look.size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            benchmark::DoNotOptimize(page);
        }
    }
}

// The peak memory of a process, told right: a child's peak counts the
// memory of the process it was started from until it runs its own program,
// so this benchmark starts itself again in this small mode, before it has
// allocated anything, and that process starts the program to measure and
// prints its peak in kilobytes. Returns the program's exit status.
int PeakMemoryOf(char** argv)
{
    const pid_t pid = fork();
    if (pid == 0) {
        execv(argv[0], argv);
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid)
        return 127;
    std::printf("%ld\n", usage.ru_maxrss);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 127;
}
constexpr const char* kPeakMemoryOf = "--peak-memory-of";

// marlowen-tool spread as a process, its time and its peak memory.
void BM_ToolSpreadPeak(benchmark::State& state, const std::string& name)
{
    const QString tool = QCoreApplication::applicationDirPath() + "/marlowen-tool";
    const QString album = QString::fromStdString(g_scene->bombAlbums.at(name));
    const QString out = QString::fromStdString(g_scene->Path("bomb.png"));
    double peakMb = 0;
    for (auto _ : state) {
        const auto start = clock_type::now();
        QProcess p;
        p.start(QCoreApplication::applicationFilePath(), {kPeakMemoryOf, tool, "spread", album, "0", out});
        if (!p.waitForFinished(60000) || p.exitCode() != 0) {
            state.SkipWithError("marlowen-tool spread failed");
            return;
        }
        state.SetIterationTime(Seconds(start));
        peakMb = std::max(peakMb, p.readAllStandardOutput().trimmed().toDouble() / 1024.0);
    }
    state.counters["peak_MB"] = peakMb;
}

void BM_ToolSpread(benchmark::State& state, bool photos)
{
    const QString tool = QCoreApplication::applicationDirPath() + "/marlowen-tool";
    const QString album = QString::fromStdString(photos ? g_scene->photoAlbum : g_scene->smallAlbum);
    const QString out = QString::fromStdString(g_scene->Path("spread.png"));
    for (auto _ : state) {
        const auto start = clock_type::now();
        QProcess p;
        p.start(tool, {"spread", album, "1", out, "--aspect"});
        if (!p.waitForFinished(60000) || p.exitCode() != 0) {
            state.SkipWithError("marlowen-tool spread failed");
            return;
        }
        state.SetIterationTime(Seconds(start));
    }
}

// A book on an album of photographs: landscape, portrait, landscape,
// portrait.
struct PhotoBook {
    ProgramFixture f;
    PhotoBook()
    {
        marlowen::Album album;
        for (int i = 0; i < 4; ++i) {
            const std::string name = "photo" + std::to_string(i) + ".jpg";
            QFile::copy(QString::fromStdString(i % 2 ? g_scene->portrait : g_scene->landscape),
                        QString::fromStdString(f.scratch.Path(name)));
            album.Append(name, f.scratch.Path());
        }
        f.form3->List1->ReplaceAlbum(album);
        f.form3->Aspect->setChecked(true);
        f.StartBook();
        f.form3->Command3_Click();
        Settle();
    }
    void Settle()
    {
        QCoreApplication::processEvents();
        f.app.pages.WaitForIdle();
    }
};

void BM_TurnFirstFrame(benchmark::State& state, bool prepared)
{
    PhotoBook book;
    marlowen::Canvas* right = book.f.form2->picDST[0];
    marlowen::Canvas* left = book.f.form2->picDST[1];
    bool forward = true;
    for (auto _ : state) {
        if (!prepared)
            book.f.app.pages.Clear();
        std::optional<double> first;
        const auto start = clock_type::now();
        auto note = [&] {
            if (!first)
                first = Seconds(start);
        };
        // The first frame lands on the right canvas going forward, on the
        // left one going back.
        auto c = QObject::connect(forward ? right : left, &marlowen::Canvas::Refreshed, note);
        QTest::keyClick(book.f.form1.get(), forward ? Qt::Key_Left : Qt::Key_Right);
        QObject::disconnect(c);
        if (!first) {
            state.SkipWithError("the turn drew no frame");
            return;
        }
        state.SetIterationTime(*first);
        forward = !forward;
        book.Settle();
    }
}

// The book showing its first spread, of a landscape and a portrait
// 24-megapixel photograph, with nothing prepared.
void BM_FirstSpread(benchmark::State& state, bool thumbnails)
{
    PhotoBook book;
    g_scene->UseThumbnails(thumbnails);
    if (thumbnails) {
        // Shown once, so that its thumbnails are written.
        book.f.app.pages.Clear();
        book.f.app.book->ShowSpread();
        book.Settle();
    }
    for (auto _ : state) {
        book.f.app.pages.Clear();
        book.f.app.pages.WaitForIdle();
        const auto start = clock_type::now();
        book.f.app.book->ShowSpread();
        state.SetIterationTime(Seconds(start));
        book.Settle();
    }
    g_scene->UseThumbnails(false);
}

void BM_WholeTurn(benchmark::State& state, bool thumbnails)
{
    PhotoBook book;
    g_scene->UseThumbnails(thumbnails);
    const QString folder = QString::fromLatin1(g_scene->thumbnailCache) + "/thumbnails";
    std::vector<clock_type::time_point> frames;
    auto note = [&] { frames.push_back(clock_type::now()); };
    auto right = QObject::connect(book.f.form2->picDST[0], &marlowen::Canvas::Refreshed, note);
    auto left = QObject::connect(book.f.form2->picDST[1], &marlowen::Canvas::Refreshed, note);
    bool forward = true;
    double maxGap = 0;
    for (auto _ : state) {
        book.f.app.pages.Clear();
        book.f.app.pages.WaitForIdle();
        QDir(folder).removeRecursively();
        // The spread is decoded, its neighbours are being prepared, and the
        // thumbnails of all of them are waiting to be written.
        book.f.app.book->ShowSpread();
        QCoreApplication::processEvents();
        frames.clear();
        const auto start = clock_type::now();
        QTest::keyClick(book.f.form1.get(), forward ? Qt::Key_Left : Qt::Key_Right);
        state.SetIterationTime(Seconds(start));
        for (size_t i = 1; i < frames.size(); ++i)
            maxGap = std::max(maxGap, std::chrono::duration<double, std::milli>(frames[i] - frames[i - 1]).count());
        forward = !forward;
        book.Settle();
    }
    QObject::disconnect(right);
    QObject::disconnect(left);
    state.counters["max_gap_ms"] = maxGap;
    g_scene->UseThumbnails(false);
}

// The first spread of two new photographs through the page workers, as
// the book asks for it (the other page prepared on a worker while this one
// is taken), until the pages are ready and, with `thumbnails`, both
// pictures' thumbnails are written.
void BM_NewSpread(benchmark::State& state, int megapixels, bool thumbnails)
{
    const auto& [landscape, portrait] = g_scene->spreadPhotos.at(megapixels);
    const QString folder = QString::fromLatin1(g_scene->thumbnailCache) + "/thumbnails";
    g_scene->UseThumbnails(thumbnails);
    marlowen::PageCache cache;
    for (auto _ : state) {
        cache.Clear();
        cache.WaitForIdle();
        QDir(folder).removeRecursively();
        const auto start = clock_type::now();
        cache.Prefetch({landscape}, kLook);
        QImage right = cache.Take(portrait, kLook);
        QImage left = cache.Take(landscape, kLook);
        cache.WaitForIdle();
        state.SetIterationTime(Seconds(start));
        benchmark::DoNotOptimize(right);
        benchmark::DoNotOptimize(left);
    }
    if (thumbnails && !QFileInfo::exists(folder + "/x-large/" +
                                         QString::fromStdString(marlowen::ThumbnailFileName(marlowen::ThumbnailUri(portrait)))))
        state.SkipWithError("no thumbnail was written");
    g_scene->UseThumbnails(false);
}

// The least scale of the DCT (1/1 to 1/8) whose decode of a picture
// stored at `stored` covers `cover` (upright; `sideways` turns it).
QSize DctCover(QSize stored, QSize cover, bool sideways)
{
    if (sideways)
        cover.transpose();
    QSize best = stored;
    for (int denom : {2, 4, 8}) {
        const QSize s((stored.width() + denom - 1) / denom, (stored.height() + denom - 1) / denom);
        if (s.width() >= cover.width() && s.height() >= cover.height())
            best = s;
    }
    return best;
}

// The reader's own scaled decode of the spread's two photographs, side by
// side on two threads, at the least size that covers the page and, with
// `thumbnails`, the x-large thumbnail too.
void BM_SpreadFloor(benchmark::State& state, int megapixels, bool thumbnails)
{
    const auto& [landscape, portrait] = g_scene->spreadPhotos.at(megapixels);
    const QSize stored = QImageReader(QString::fromStdString(landscape)).size();
    const QSize natural = stored;
    const marlowen::FitRect fit = marlowen::FitPicture(natural.width(), natural.height(), 200, 150, true);
    const QSize page = marlowen::FittedPixels(fit, 1.0).size();
    const QSize large = marlowen::ThumbnailSize(natural, 512);
    const QSize cover = thumbnails ? page.expandedTo(large) : page;
    auto decode = [](const std::string& path, QSize size) {
        QImageReader reader(QString::fromStdString(path));
        reader.setScaledSize(size);
        return reader.read();
    };
    const QSize landscapeSize = DctCover(stored, cover, false);
    // The portrait's page is upright, narrow and tall.
    const marlowen::FitRect upright = marlowen::FitPicture(natural.height(), natural.width(), 200, 150, true);
    const QSize portraitCover = thumbnails ? marlowen::FittedPixels(upright, 1.0).size().expandedTo(large.transposed())
                                           : marlowen::FittedPixels(upright, 1.0).size();
    const QSize portraitSize = DctCover(stored, portraitCover, true);
    for (auto _ : state) {
        const auto start = clock_type::now();
        QFuture<QImage> other = QtConcurrent::run(decode, landscape, landscapeSize);
        QImage mine = decode(portrait, portraitSize);
        QImage theirs = other.result();
        state.SetIterationTime(Seconds(start));
        benchmark::DoNotOptimize(mine);
        benchmark::DoNotOptimize(theirs);
    }
    state.counters["decode_px"] = landscapeSize.width() * landscapeSize.height();
}

void BM_ViewerFirstPaint(benchmark::State& state)
{
    PhotoBook book;
    for (auto _ : state) {
        const auto start = clock_type::now();
        book.f.app.state.CurrentIndex = 1;  // the landscape photo on the left page
        book.f.form1->PagESQ_Click();
        const std::optional<double> first = marlowen::bench::FirstPaintSince(book.f.app.form4.data(), start);
        if (!first) {
            state.SkipWithError("the viewer never painted");
            return;
        }
        state.SetIterationTime(*first);
        book.f.form1->CloseViewer();
        QCoreApplication::processEvents();
    }
}

void BM_FullDecode(benchmark::State& state)
{
    for (auto _ : state) {
        QImage img = marlowen::ReadPicture(g_scene->landscape);
        benchmark::DoNotOptimize(img);
    }
}

void PrintRatios(const marlowen::bench::TimeKeeper& times)
{
    times.PrintRatios({
        {"page/ours", "page/reader_scaled_decode"},
        {"page/ours", "page/full_decode_and_draw"},
        {"tool/spread_24mp", "tool/spread_600x400"},
        {"turn/first_frame_prepared", "turn/first_frame_unprepared"},
        {"viewer/first_paint", "reader/full_decode"},
        {"page/progressive_ours", "page/progressive_reader_scaled_decode"},
        {"page/gif_ours", "page/gif_toolkit"},
        {"tool/spread_bomb_40000_progressive", "tool/spread_600x400"},
        {"tool/spread_bomb_40000_baseline", "tool/spread_600x400"},
        {"tool/spread_bomb_30000_progressive", "tool/spread_600x400"},
        {"tool/spread_bomb_30000_baseline", "tool/spread_600x400"},
        {"tool/spread_bomb_20000_progressive", "tool/spread_600x400"},
        {"tool/spread_bomb_20000_baseline", "tool/spread_600x400"},
        {"book/first_spread_thumbnails", "book/first_spread_decoded"},
        {"turn/whole_writing_thumbnails", "turn/whole_no_thumbnails"},
        {"spread/new_photos_thumbnails_written/12mp", "spread/scaled_decode_floor/12mp"},
        {"spread/new_photos_thumbnails_written/24mp", "spread/scaled_decode_floor/24mp"},
        {"spread/new_photos_thumbnails_written/48mp", "spread/scaled_decode_floor/48mp"},
        {"spread/new_photos_thumbnails_written/100mp", "spread/scaled_decode_floor/100mp"},
        {"spread/new_photos_no_thumbnails/12mp", "spread/page_decode_floor/12mp"},
        {"spread/new_photos_no_thumbnails/24mp", "spread/page_decode_floor/24mp"},
        {"spread/new_photos_no_thumbnails/48mp", "spread/page_decode_floor/48mp"},
        {"spread/new_photos_no_thumbnails/100mp", "spread/page_decode_floor/100mp"},
    }, /*cpu=*/false);
    std::printf("goals: page <= 1.3 x floor; tool spread <= 3 x small; first frame <= 20 ms; "
                "viewer first paint < 150 ms; a bomb's spread well under 1 s and 100 MB; "
                "first spread from thumbnails <= 0.1 x decoded; "
                "first spread of new photos, thumbnails written, <= 1.3 x its floor\n");
    for (const char* name : {"turn/first_frame_prepared", "viewer/first_paint"})
        if (times.Has(name))
            std::printf("  %-28s %8.1f ms\n", name, times.At(name).real);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc >= 3 && std::string(argv[1]) == kPeakMemoryOf)
        return PeakMemoryOf(argv + 2);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const auto ms = benchmark::kMillisecond;

    benchmark::RegisterBenchmark("page/ours", BM_PageOurs)->Unit(ms)->MinTime(2.0);
    benchmark::RegisterBenchmark("page/reader_scaled_decode", BM_PageFloor)->Unit(ms)->MinTime(2.0);
    benchmark::RegisterBenchmark("page/full_decode_and_draw", BM_PageFullDecode)->Unit(ms)->Iterations(3);
    benchmark::RegisterBenchmark("tool/spread_24mp", BM_ToolSpread, true)->UseManualTime()->Unit(ms)->Iterations(8);
    benchmark::RegisterBenchmark("tool/spread_600x400", BM_ToolSpread, false)->UseManualTime()->Unit(ms)->Iterations(8);
    benchmark::RegisterBenchmark("turn/first_frame_prepared", BM_TurnFirstFrame, true)
        ->UseManualTime()->Unit(ms)->Iterations(6);
    benchmark::RegisterBenchmark("turn/first_frame_unprepared", BM_TurnFirstFrame, false)
        ->UseManualTime()->Unit(ms)->Iterations(4);
    benchmark::RegisterBenchmark("viewer/first_paint", BM_ViewerFirstPaint)->UseManualTime()->Unit(ms)->Iterations(6);
    benchmark::RegisterBenchmark("reader/full_decode", BM_FullDecode)->Unit(ms)->Iterations(3);
    benchmark::RegisterBenchmark("page/progressive_ours", BM_PageProgressive, true)->Unit(ms)->MinTime(2.0);
    benchmark::RegisterBenchmark("page/progressive_reader_scaled_decode", BM_PageProgressive, false)
        ->Unit(ms)->MinTime(2.0);
    benchmark::RegisterBenchmark("page/gif_ours", BM_PageGif, true)->Unit(ms)->MinTime(1.0);
    benchmark::RegisterBenchmark("page/gif_toolkit", BM_PageGif, false)->Unit(ms)->MinTime(1.0);
    for (int side : {40000, 30000, 20000})
        for (const char* kind : {"_progressive", "_baseline"}) {
            const std::string name = "tool/spread_bomb_" + std::to_string(side) + kind;
            benchmark::RegisterBenchmark(name.c_str(), BM_ToolSpreadPeak, name)
                ->UseManualTime()->Unit(ms)->Iterations(4);
        }

    benchmark::RegisterBenchmark("book/first_spread_thumbnails", BM_FirstSpread, true)
        ->UseManualTime()->Unit(ms)->Iterations(10);
    benchmark::RegisterBenchmark("book/first_spread_decoded", BM_FirstSpread, false)
        ->UseManualTime()->Unit(ms)->Iterations(10);
    benchmark::RegisterBenchmark("turn/whole_writing_thumbnails", BM_WholeTurn, true)
        ->UseManualTime()->Unit(ms)->Iterations(6);
    benchmark::RegisterBenchmark("turn/whole_no_thumbnails", BM_WholeTurn, false)
        ->UseManualTime()->Unit(ms)->Iterations(6);

    for (int mp : {12, 24, 48, 100}) {
        const std::string n = std::to_string(mp) + "mp";
        const int iterations = mp >= 48 ? 4 : 8;
        benchmark::RegisterBenchmark(("spread/new_photos_thumbnails_written/" + n).c_str(), BM_NewSpread, mp, true)
            ->UseManualTime()->Unit(ms)->Iterations(iterations);
        benchmark::RegisterBenchmark(("spread/scaled_decode_floor/" + n).c_str(), BM_SpreadFloor, mp, true)
            ->UseManualTime()->Unit(ms)->Iterations(iterations);
        benchmark::RegisterBenchmark(("spread/new_photos_no_thumbnails/" + n).c_str(), BM_NewSpread, mp, false)
            ->UseManualTime()->Unit(ms)->Iterations(iterations);
        benchmark::RegisterBenchmark(("spread/page_decode_floor/" + n).c_str(), BM_SpreadFloor, mp, false)
            ->UseManualTime()->Unit(ms)->Iterations(iterations);
    }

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
