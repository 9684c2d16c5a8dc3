// The program's memory after a walk through photographs, as a user makes
// it: an album of 40 photographs of 24 megapixels (6000 x 4000, landscape
// and portrait as phones store them), made at run time; 20 turns forward,
// the viewer opened on a page of every other spread (10 times) and closed
// again, the book given time to settle after each step as a user looking at
// it does. Each walk runs in a process of its own, started before it has
// allocated anything, that reports:
//  - settled_MiB: the resident memory once the walk is over and the program
//    has been idle for two seconds;
//  - peak_MiB: the most resident memory it had at any time;
//  - heap_in_use_MiB: once settled, what the C library's heaps hold in use
//    (blocks mapped on their own included); the rest of the resident memory
//    beyond the empty album's is what they keep of freed blocks.
// walk/photos against its peers in the same run:
//  - walk/photos_this_spread_only: the viewer's pictures asked for only
//    once their spread shows (the next spread's not prepared);
//  - walk/photos_heaps_keep: the C library left to keep freed photographs
//    in its heaps (GiveBigBuffersBack not called);
//  - walk/photos_as_before: both, the program as it was;
//  - walk/empty_album: the same program on an album of no pictures, what
//    the program costs before any picture.
// Prints the figures and the goal at the end.
//
// Runs on the offscreen platform unless a display is given; run it on a
// display of a desktop's size (xvfb-run -s "-screen 0 1920x1080x24") to
// measure the program as it runs on a desktop.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <fstream>
#include <malloc.h>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "../../tests/support/program_fixture.h"
#include "../support/await.h"
#include "../support/first_paint.h"
#include "album/album_file.h"
#include "photo_fixture.h"
#include "shell/start.h"

namespace {

using marlowen::testing::ProgramFixture;

constexpr const char* kWalk = "--walk";

// A line of /proc/self/status, in MiB.
double StatusMiB(const char* key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(key) + ":";
    while (std::getline(status, line))
        if (line.rfind(prefix, 0) == 0)
            return std::stod(line.substr(prefix.size())) / 1024.0;
    return 0;
}

using marlowen::bench::Await;

// The book idle: nothing queued on the workers, every event handled.
void Settle(ProgramFixture& f)
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        f.app.pages.WaitForIdle();
        f.app.viewerPictures.WaitForIdle();
    }
}

// The walk itself, in its own process: prints "settled peak" in MiB.
int Walk(const std::string& albumPath, bool nextSpread)
{
    ProgramFixture f;
    f.app.viewerPictures.SetNextSpreadEnabled(nextSpread);
    marlowen::Album album;
    if (marlowen::ReadAlbumFile(albumPath, album) != marlowen::AlbumFileError::None)
        return 2;
    f.form3->List1->ReplaceAlbum(album);
    f.form3->Aspect->setChecked(true);
    f.StartBook();
    f.form3->Command3_Click();
    Settle(f);
    const int turns = album.Count() / 2;
    for (int turn = 0; turn < turns; ++turn) {
        if (turn % 2 == 0) {
            turn % 4 == 0 ? f.form1->PagDIR_Click() : f.form1->PagESQ_Click();
            if (!marlowen::bench::FirstPaintSince(f.app.form4.data(), std::chrono::steady_clock::now()))
                return 3;
            Settle(f);
            f.form1->CloseViewer();
            Settle(f);
        }
        // The last one is refused at the album's end, as the user's is.
        QTest::keyClick(f.form1.get(), Qt::Key_Left);
        Settle(f);
    }
    QElapsedTimer idle;
    idle.start();
    Await([&] { return idle.elapsed() >= 2000; });
    // What the C library's heaps hold in use, blocks mapped on their own
    // included, all threads' together.
    const struct mallinfo2 heaps = mallinfo2();
    std::printf("%.1f %.1f %.1f\n", StatusMiB("VmRSS"), StatusMiB("VmHWM"),
                static_cast<double>(heaps.uordblks + heaps.hblkhd) / (1024.0 * 1024.0));
    return 0;
}

// The photographs and the albums, written once.
struct Scene {
    QTemporaryDir dir;
    std::map<std::string, std::string> albums;  // by benchmark name
    std::string Path(const std::string& name) const { return QDir(dir.path()).filePath(QString::fromStdString(name)).toStdString(); }
    Scene()
    {
        using namespace marlowen::phototest;
        const std::string landscape = Path("landscape.jpg"), portrait = Path("portrait.jpg");
        WritePhoto(landscape, 6000, 4000, 1);
        WritePhoto(portrait, 4000, 6000, 6);  // stored 6000 x 4000, turned by EXIF
        marlowen::Album photos, empty;
        for (int i = 0; i < 40; ++i) {
            const std::string name = "photo" + std::to_string(i) + ".jpg";
            QFile::copy(QString::fromStdString(i % 2 ? portrait : landscape), QString::fromStdString(Path(name)));
            photos.Append(name, dir.path().toStdString() + "/");
        }
        albums["walk/photos"] = Path("photos.alb");
        for (const char* peer : {"walk/photos_this_spread_only", "walk/photos_heaps_keep", "walk/photos_as_before"})
            albums[peer] = albums["walk/photos"];
        albums["walk/empty_album"] = Path("empty.alb");
        marlowen::WriteAlbumFile(albums["walk/photos"], photos);
        // An album without entries is never saved: its bytes are written
        // as they are.
        QFile emptyFile(QString::fromStdString(albums["walk/empty_album"]));
        const std::string bytes = marlowen::EncodeAlbum(empty);
        if (emptyFile.open(QIODevice::WriteOnly))
            emptyFile.write(bytes.data(), static_cast<qint64>(bytes.size()));
    }
};
Scene* g_scene = nullptr;
struct Figures {
    double settled, peak, inUse;
};
std::map<std::string, Figures> g_results;

void BM_Walk(benchmark::State& state, const std::string& name)
{
    double settled = 0, peak = 0, inUse = 0;
    for (auto _ : state) {
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // No thumbnails read or written: the cache folder cannot be made.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_CACHE_HOME", QString::fromStdString(g_scene->Path("not-a-folder/cache")));
        p.setProcessEnvironment(env);
        QStringList args{kWalk, QString::fromStdString(g_scene->albums.at(name))};
        const bool before = name == "walk/photos_as_before";
        args << (before || name == "walk/photos_this_spread_only" ? "--no-next-spread" : "--next-spread");
        if (before || name == "walk/photos_heaps_keep")
            args << "--heaps-keep";
        p.start(QCoreApplication::applicationFilePath(), args);
        if (!p.waitForFinished(600000) || p.exitCode() != 0) {
            state.SkipWithError("the walk failed");
            return;
        }
        const QList<QByteArray> figures = p.readAllStandardOutput().trimmed().split(' ');
        if (figures.size() != 3) {
            state.SkipWithError("the walk told nothing");
            return;
        }
        settled = figures[0].toDouble();
        peak = figures[1].toDouble();
        inUse = figures[2].toDouble();
    }
    state.counters["settled_MiB"] = settled;
    state.counters["peak_MiB"] = peak;
    state.counters["heap_in_use_MiB"] = inUse;
    g_results[name] = {settled, peak, inUse};
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc >= 3 && std::string(argv[1]) == kWalk) {
        // As the program's main does; the peer without it shows what it saves.
        if (!(argc >= 5 && std::string(argv[4]) == "--heaps-keep"))
            marlowen::GiveBigBuffersBack();
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication app(argc, argv);
        return Walk(argv[2], !(argc >= 4 && std::string(argv[3]) == "--no-next-spread"));
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    for (const char* name : {"walk/photos", "walk/photos_this_spread_only", "walk/photos_heaps_keep",
                             "walk/photos_as_before", "walk/empty_album"})
        benchmark::RegisterBenchmark(name, BM_Walk, std::string(name))->Iterations(1)->Unit(benchmark::kSecond);
    benchmark::Initialize(&argc, argv);
    auto scene = std::make_unique<Scene>();
    g_scene = scene.get();
    QFile(QString::fromStdString(g_scene->Path("not-a-folder"))).open(QIODevice::WriteOnly);
    benchmark::RunSpecifiedBenchmarks();
    std::printf("\nMiB: resident settled, resident peak, in use in the heaps settled\n");
    for (const auto& [name, f] : g_results)
        std::printf("  %-30s %7.1f %7.1f %7.1f\n", name.c_str(), f.settled, f.peak, f.inUse);
    std::printf("\nratio of settled memory, ours / peer\n");
    for (const char* peer : {"walk/photos_as_before", "walk/photos_this_spread_only", "walk/photos_heaps_keep"})
        if (g_results.count("walk/photos") && g_results.count(peer) && g_results.at(peer).settled > 0)
            std::printf("  walk/photos vs %-30s %6.3f\n", peer,
                        g_results.at("walk/photos").settled / g_results.at(peer).settled);
    std::printf("goal: walk/photos settles at 100 MiB or less\n");
    benchmark::Shutdown();
    g_scene = nullptr;
    scene.reset();
    return 0;
}
