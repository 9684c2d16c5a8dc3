// The walk of a folder's book on a generated camera roll of 30,000 files
// (about as many pictures as an album holds), 25 to a folder: BMP, JPG and
// GIF files as the scanner takes them, and as many of the other formats
// (.jpeg, .jfif, .jpe) with a note among them, every picture complete. The
// book goes over the tree four times, once for each of the scanner's types
// and once for the other formats.
//
// Peers, printed at the end as ratios of mean times measured in this run
// (and, per benchmark, the time per picture found):
//   FolderBook              the walk of `marlowen FOLDER` (every format)
//   ScannersTypes           the scanner's walk of the same tree, which
//                           takes the three types only: what a folder's
//                           book took before it took every format; per
//                           picture the two should cost the same
//   PictureFolder           the walk of `marlowen PICTURE`: one folder of
//                           5,000 files, not its subfolders
//   PictureFloor            the least such a walk can do: the folder listed
//                           once, then per picture an open, a read of its
//                           last two bytes and a close
//
// The trees live in the system's temporary folder and are removed at the
// end; every run reads them from the page cache after the first.

#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "book/folder_book.h"
#include "scan/folder_album.h"
#include "scan/scan_folder.h"
#include "../support/time_keeper.h"

namespace {

namespace fs = std::filesystem;

constexpr int kTreeFiles = 30000, kFolderFiles = 5000, kFilesPerFolder = 25;

void WritePicture(const fs::path& path, std::mt19937& random, const std::string& ending)
{
    std::string bytes(200 + random() % 3000, 'x');
    if (ending == "gif") {
        bytes.replace(0, 6, "GIF89a");
        bytes[bytes.size() - 2] = '\x00';
        bytes[bytes.size() - 1] = '\x3B';
    } else if (ending != "bmp" && ending != "txt") {
        bytes[0] = '\xFF';
        bytes[1] = '\xD8';
        bytes[bytes.size() - 2] = '\xFF';
        bytes[bytes.size() - 1] = '\xD9';
    } else if (ending == "bmp") {
        bytes.replace(0, 2, "BM");
    }
    std::ofstream(path, std::ios::binary) << bytes;
}

const char* kEndings[] = {"bmp", "jpg", "gif", "jpeg", "JFIF", "jpe", "JPG", "txt"};

void Fill(const fs::path& folder, int files, std::mt19937& random)
{
    fs::create_directories(folder);
    for (int i = 0; i < files; ++i) {
        const std::string ending = kEndings[random() % 8];
        WritePicture(folder / ("IMG_" + std::to_string(i) + "." + ending), random, ending);
    }
}

struct Trees {
    std::string tree, folder;
    Trees()
    {
        char name[] = "/tmp/marlowen-folder-book-bench-XXXXXX";
        const std::string root = ::mkdtemp(name);
        std::mt19937 random(7);
        tree = root + "/Tree";
        for (int f = 0; f * kFilesPerFolder < kTreeFiles; ++f)
            Fill(fs::path(tree) / ("Top" + std::to_string(f / 10)) / ("Day" + std::to_string(f)), kFilesPerFolder,
                 random);
        folder = root + "/Camera";
        Fill(folder, kFolderFiles, random);
        fs::create_directories(folder + "/Edited");
    }
    ~Trees()
    {
        std::error_code ec;
        fs::remove_all(fs::path(tree).parent_path(), ec);
    }
};

Trees& TheTrees()
{
    static Trees trees;
    return trees;
}

int PictureFloor(const std::string& folder)
{
    DIR* dir = ::opendir(folder.c_str());
    int found = 0;
    while (dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name == "." || name == ".." || name.ends_with(".txt"))
            continue;
        const int fd = ::open((folder + "/" + name).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        unsigned char last[2];
        const off_t size = ::lseek(fd, 0, SEEK_END);
        if (size >= 2 && ::pread(fd, last, 2, size - 2) == 2)
            ++found;
        ::close(fd);
    }
    ::closedir(dir);
    return found;
}

enum class Walk { FolderBook, ScannersTypes, PictureFolder, PictureFloor };

void Run(benchmark::State& state, Walk walk)
{
    const Trees& trees = TheTrees();
    int found = 0;
    for (auto _ : state) {
        marlowen::Album album;
        marlowen::ScanState scan;
        switch (walk) {
        case Walk::FolderBook: found = marlowen::AddFolderPictures(trees.tree, true, album, scan); break;
        case Walk::ScannersTypes: found = marlowen::AddFolderToAlbum(trees.tree, album, scan); break;
        case Walk::PictureFolder: found = marlowen::AddFolderPictures(trees.folder, false, album, scan); break;
        case Walk::PictureFloor: found = PictureFloor(trees.folder); break;
        }
        benchmark::DoNotOptimize(found);
    }
    state.counters["found"] = found;
    state.counters["us/picture"] = benchmark::Counter(static_cast<double>(found),
                                                      benchmark::Counter::kIsIterationInvariantRate |
                                                          benchmark::Counter::kInvert);
}

}  // namespace

// Each walk five times; the peers' means are compared below.
#define WALK(name, walk) \
    BENCHMARK_CAPTURE(Run, name, walk)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly()
WALK(FolderBook, Walk::FolderBook);
WALK(ScannersTypes, Walk::ScannersTypes);
WALK(PictureFolder, Walk::PictureFolder);
WALK(PictureFloor, Walk::PictureFloor);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    marlowen::bench::TimeKeeper times("mean");
    benchmark::RunSpecifiedBenchmarks(&times);
    times.PrintRatios({{"Run/FolderBook", "Run/ScannersTypes"}, {"Run/PictureFolder", "Run/PictureFloor"}});
    std::printf("goals: FolderBook no dearer per picture than ScannersTypes; PictureFolder at most 1.30 times its floor\n");
    benchmark::Shutdown();
    return 0;
}
