// What the setups window's history costs on a full album (32767 entries of
// usual phone-photo names and folders): recording a step (Delete of the
// first entry, the folders moving up, and its Ctrl+Z), a step adding 500
// files, and taking a whole replacement back; beside copying the album
// once, the least any whole-album step could cost.

#include <benchmark/benchmark.h>

#include <string>

#include "state/album_list_model.h"

namespace {

using marlowen::Album;
using marlowen::AlbumListModel;

Album FullAlbum(const std::string& prefix = "IMG_")
{
    Album album;
    for (int i = 0; i < marlowen::kMaxAddedEntries; ++i)
        album.Append(prefix + std::to_string(100000 + i) + ".JPG",
                     "/home/someone/Pictures/2026/trip-" + std::to_string(i % 300) + "/");
    return album;
}

// Delete of the first entry as the setups window does it, and its Ctrl+Z.
void BM_DeleteStepAndUndo(benchmark::State& state)
{
    Album album = FullAlbum();
    AlbumListModel model(album);
    for (auto _ : state) {
        {
            const AlbumListModel::Step step(model);
            const int n = model.ListCount();
            for (int i = 0; i < n; ++i)
                album.EntryFolders(i) = album.EntryFolders(i + 1);
            album.EntryFolders(n) = std::string();
            model.RemoveItem(0);
        }
        if (!model.Undo())
            state.SkipWithError("undo failed");
    }
}
BENCHMARK(BM_DeleteStepAndUndo)->Unit(benchmark::kMillisecond);

// Delete of the first entry without any history: the peer of the above.
void BM_DeleteAndPutBackPlain(benchmark::State& state)
{
    Album album = FullAlbum();
    AlbumListModel model(album);
    for (auto _ : state) {
        const int n = model.ListCount();
        const std::string name = album.names[0];
        const std::string folder = album.EntryFolders(0);
        for (int i = 0; i < n; ++i)
            album.EntryFolders(i) = album.EntryFolders(i + 1);
        album.EntryFolders(n) = std::string();
        model.RemoveItem(0);
        album.names.insert(album.names.begin(), name);
        for (int i = n; i > 0; --i)
            album.EntryFolders(i) = album.EntryFolders(i - 1);
        album.EntryFolders(0) = folder;
        model.Reload();
    }
}
BENCHMARK(BM_DeleteAndPutBackPlain)->Unit(benchmark::kMillisecond);

// Recording "All" of 500 files onto a 32,267-entry album, then Ctrl+Z.
void BM_Add500StepAndUndo(benchmark::State& state)
{
    Album album = FullAlbum();
    album.names.resize(marlowen::kMaxAddedEntries - 500);
    AlbumListModel model(album);
    for (auto _ : state) {
        {
            const AlbumListModel::Step step(model);
            for (int i = 0; i < 500; ++i)
                model.AddItem("NEW_" + std::to_string(i) + ".JPG", "/home/someone/Pictures/new/");
        }
        if (!model.Undo())
            state.SkipWithError("undo failed");
    }
}
BENCHMARK(BM_Add500StepAndUndo)->Unit(benchmark::kMillisecond);

// Ctrl+Z and Ctrl+Shift+Z of a whole replacement (a scan that replaced).
void BM_ReplaceUndoRedo(benchmark::State& state)
{
    Album album = FullAlbum();
    AlbumListModel model(album);
    {
        const AlbumListModel::Step step(model);
        model.ReplaceAlbum(FullAlbum("DSC_"));
    }
    for (auto _ : state) {
        if (!model.Undo() || !model.Redo())
            state.SkipWithError("undo failed");
    }
    state.counters["history_MiB"] = static_cast<double>(model.History().Bytes()) / (1 << 20);
}
BENCHMARK(BM_ReplaceUndoRedo)->Unit(benchmark::kMillisecond);

// Copying the full album once.
void BM_CopyAlbum(benchmark::State& state)
{
    const Album album = FullAlbum();
    for (auto _ : state) {
        Album copy = album;
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_CopyAlbum)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
