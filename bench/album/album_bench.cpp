// Opening and saving a full album (32767 entries) against reading and
// writing the same number of bytes with plain buffered I/O; opening a
// one-entry album (65,542 bytes, nearly all empty folder records), whose
// cost should follow its size; and keeping a full unsaved album after a
// change, whose work on the user-interface thread has the save as its peer.

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "album/album_file.h"
#include "setup/kept_album.h"
#include "state/album_list_model.h"

namespace {

namespace fs = std::filesystem;

struct Fixture {
    fs::path dir = fs::temp_directory_path() / ("album-bench-" + std::to_string(::getpid()));
    marlowen::Album album;
    std::string albumPath, bytes;
    std::string smallPath, smallBytes;

    Fixture()
    {
        fs::create_directories(dir);
        for (int i = 0; i < marlowen::kMaxEntries; ++i)
            album.Append("IMG_" + std::to_string(100000 + i) + ".JPG",
                         "/home/someone/Pictures/2026/trip-" + std::to_string(i % 300) + "/");
        albumPath = (dir / "full.alb").string();
        marlowen::WriteAlbumFile(albumPath, album);
        bytes = marlowen::EncodeAlbum(album);

        marlowen::Album small;
        small.Append("IMG_0001.JPG", "/home/someone/Pictures/");
        smallPath = (dir / "small.alb").string();
        marlowen::WriteAlbumFile(smallPath, small);
        smallBytes = marlowen::EncodeAlbum(small);
    }
    ~Fixture() { fs::remove_all(dir); }
};

Fixture& Data()
{
    static Fixture f;
    return f;
}

void BM_OpenAlbum(benchmark::State& state)
{
    for (auto _ : state) {
        marlowen::Album read;
        if (marlowen::ReadAlbumFile(Data().albumPath, read) != marlowen::AlbumFileError::None)
            state.SkipWithError("read failed");
        benchmark::DoNotOptimize(read);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(Data().bytes.size()));
}

void BM_PlainRead(benchmark::State& state)
{
    std::vector<char> buffer(Data().bytes.size());
    for (auto _ : state) {
        FILE* f = std::fopen(Data().albumPath.c_str(), "rb");
        const size_t n = std::fread(buffer.data(), 1, buffer.size(), f);
        std::fclose(f);
        benchmark::DoNotOptimize(n);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(buffer.size()));
}

void BM_OpenSmallAlbum(benchmark::State& state)
{
    for (auto _ : state) {
        marlowen::Album read;
        if (marlowen::ReadAlbumFile(Data().smallPath, read) != marlowen::AlbumFileError::None)
            state.SkipWithError("read failed");
        benchmark::DoNotOptimize(read);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(Data().smallBytes.size()));
}

void BM_PlainReadSmall(benchmark::State& state)
{
    std::vector<char> buffer(Data().smallBytes.size());
    for (auto _ : state) {
        FILE* f = std::fopen(Data().smallPath.c_str(), "rb");
        const size_t n = std::fread(buffer.data(), 1, buffer.size(), f);
        std::fclose(f);
        benchmark::DoNotOptimize(n);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(buffer.size()));
}

void BM_SaveAlbum(benchmark::State& state)
{
    const std::string path = (Data().dir / "saved.alb").string();
    for (auto _ : state) {
        if (marlowen::WriteAlbumFile(path, Data().album) != marlowen::AlbumFileError::None)
            state.SkipWithError("write failed");
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(Data().bytes.size()));
}

// The same bytes written the plain way, with the same flush to disk the
// album writer does so that a failure never loses the old album.
void BM_PlainWriteSynced(benchmark::State& state)
{
    const std::string path = (Data().dir / "plain.bin").string();
    for (auto _ : state) {
        FILE* f = std::fopen(path.c_str(), "wb");
        std::fwrite(Data().bytes.data(), 1, Data().bytes.size(), f);
        std::fflush(f);
        ::fsync(fileno(f));
        std::fclose(f);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(Data().bytes.size()));
}

void BM_PlainWriteUnsynced(benchmark::State& state)
{
    const std::string path = (Data().dir / "plain.bin").string();
    for (auto _ : state) {
        FILE* f = std::fopen(path.c_str(), "wb");
        std::fwrite(Data().bytes.data(), 1, Data().bytes.size(), f);
        std::fclose(f);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(Data().bytes.size()));
}

// Changes of a full album, each followed by its keeping: with `onlyHandOver`
// what the user-interface thread does (the change itself, then the copy
// handed to the keeper's thread), else the whole of it, the writing on the
// keeper's thread included.
void KeepAfterChanges(benchmark::State& state, bool onlyHandOver)
{
    marlowen::Album album = Data().album;
    album.names.pop_back();
    marlowen::AlbumListModel model(album);
    marlowen::AlbumKeeper keeper(model, album, (Data().dir / "state").string());
    keeper.Offered();
    bool added = false;
    for (auto _ : state) {
        if (added)
            model.RemoveItem(model.ListCount() - 1);
        else
            model.AddItem("IMG_999999.JPG", "/home/someone/Pictures/2026/last/");
        added = !added;
        if (!onlyHandOver) {
            keeper.Flush();
            continue;
        }
        keeper.KeepNow();
        state.PauseTiming();
        keeper.Flush();
        state.ResumeTiming();
    }
}

void BM_KeepAfterChange(benchmark::State& state)
{
    KeepAfterChanges(state, true);
}

void BM_KeepAfterChangeWritten(benchmark::State& state)
{
    KeepAfterChanges(state, false);
}

BENCHMARK(BM_OpenAlbum)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenSmallAlbum)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainReadSmall)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SaveAlbum)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainWriteSynced)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainWriteUnsynced)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeepAfterChange)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeepAfterChangeWritten)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    // The keeper's wait is a Qt timer.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
