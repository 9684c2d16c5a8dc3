// The folder walk on generated trees of 2,000 and 40,000 image files, 25 to
// a folder, against two walks in this file that test the same sizes
// against the same minimums and read the same last two bytes of the files
// above them. Our walk goes over the tree three times, once per type, and
// yields once per folder entry each time, as the scanner does.
//
// Peers, printed at the end as ratios of mean times measured in this run,
// for each size N:
//   ScanAllTypes/N               the scan as the window and the tool run it
//   ScanAllTypes/qt-yield/N      the same, yielding to a Qt event loop
//   ScanFolderPerType/N          three walks that each list every folder
//   Reference/N                  one pass of recursive_directory_iterator
//   Floor/N                      the least a walk can do: each folder listed
//                                once in the order the file system gives,
//                                then per picture stat, open, a read of its
//                                last two bytes and close
//
// The trees live in the system's temporary folder and are removed at the
// end; every run reads them from the page cache after the first.

#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>

#include "scan/scan_folder.h"
#include "../support/time_keeper.h"

namespace {

namespace fs = std::filesystem;

// Each top folder holds nine folders; every folder holds 25 files.
constexpr int kFilesPerFolder = 25, kFoldersPerTop = 10;
constexpr int kSizes[] = {2000, 40000};
// Minimums in bytes: part of the BMP and JPG files are too small, GIFs all
// pass the size test.
constexpr std::array<int32_t, 3> kMinSize = {1024, 512, 0};

struct Tree {
    std::string root;
    int folders = 0;
    int files = 0;
};

void WriteImage(const fs::path& path, std::mt19937& random, int type)
{
    std::string bytes(200 + random() % 3000, 'x');
    const bool complete = random() % 10 != 0;  // one in ten lacks its ending
    if (type == 1 && complete) {
        bytes[bytes.size() - 2] = '\xFF';
        bytes[bytes.size() - 1] = '\xD9';
    } else if (type == 2 && complete) {
        bytes[bytes.size() - 2] = '\x00';
        bytes[bytes.size() - 1] = '\x3B';
    }
    std::ofstream(path, std::ios::binary) << bytes;
}

void FillFolder(Tree& tree, const fs::path& folder, std::mt19937& random)
{
    static const char* kExtensions[] = {"bmp", "jpg", "gif", "BMP", "JPG", "Gif"};
    fs::create_directories(folder);
    ++tree.folders;
    for (int i = 0; i < kFilesPerFolder; ++i) {
        const int pick = static_cast<int>(random() % 6);
        WriteImage(folder / ("photo" + std::to_string(i) + "." + kExtensions[pick]), random, pick % 3);
        ++tree.files;
    }
}

std::map<int, Tree> g_trees;

const Tree& TheTree(int files)
{
    auto it = g_trees.find(files);
    if (it != g_trees.end())
        return it->second;
    Tree t;
    std::string pattern = (fs::temp_directory_path() / "scan-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        std::abort();
    t.root = pattern;
    std::mt19937 random(7);
    for (int a = 0; t.files < files; ++a) {
        const fs::path top = fs::path(t.root) / ("Top" + std::to_string(a));
        FillFolder(t, top, random);
        for (int b = 1; b < kFoldersPerTop && t.files < files; ++b)
            FillFolder(t, top / ((b % 2 ? "middle" : "Leaf") + std::to_string(b)), random);
    }
    return g_trees.emplace(files, std::move(t)).first->second;
}

int TypeOf(const std::string& name)
{
    if (name.size() < 4 || name[name.size() - 4] != '.')
        return -1;
    std::string ext = name.substr(name.size() - 3);
    for (char& c : ext)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (int t = 0; t < 3; ++t) {
        if (ext == marlowen::kScanTypeNames[static_cast<size_t>(t)])
            return t;
    }
    return -1;
}

bool EndingComplete(const unsigned char* b, int type)
{
    if (type == 1)
        return b[0] == 0xFF && b[1] == 0xD9;
    if (type == 2)
        return b[0] == 0x00 && b[1] == 0x3B;
    return true;
}

bool LastTwoBytesComplete(const std::string& path, int type)
{
    const int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0)
        return false;
    unsigned char b[2];
    const off_t size = lseek(fd, 0, SEEK_END);
    const bool read2 = size >= 2 && pread(fd, b, 2, size - 2) == 2;
    close(fd);
    return read2 && EndingComplete(b, type);
}

// The floor: every folder listed once, and four system calls per picture.
int FloorWalk(const std::string& folder)
{
    int found = 0;
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return 0;
    std::vector<std::string> subfolders;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (entry->d_type == DT_DIR) {
            if (name != "." && name != "..")
                subfolders.push_back(folder + name + '/');
            continue;
        }
        const int type = TypeOf(name);
        if (type < 0)
            continue;
        const std::string path = folder + name;
        struct stat st {};
        if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
            st.st_size <= kMinSize[static_cast<size_t>(type)])
            continue;
        const int fd = open(path.c_str(), O_RDONLY);
        if (fd < 0)
            continue;
        unsigned char b[2];
        const bool read2 = st.st_size >= 2 && pread(fd, b, 2, st.st_size - 2) == 2;
        close(fd);
        if (read2 && EndingComplete(b, type))
            ++found;
    }
    closedir(dir);
    for (const auto& sub : subfolders)
        found += FloorWalk(sub);
    return found;
}

// One pass over the tree, in whatever order the file system lists it.
int ReferenceWalk(const std::string& root)
{
    int found = 0;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, fs::directory_options::skip_permission_denied, ec);
         it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (!it->is_regular_file(ec))
            continue;
        const std::string name = it->path().filename().string();
        const int type = TypeOf(name);
        if (type < 0)
            continue;
        const auto size = it->file_size(ec);
        if (ec || size <= static_cast<uintmax_t>(kMinSize[static_cast<size_t>(type)]))
            continue;
        if (LastTwoBytesComplete(it->path().string(), type))
            ++found;
    }
    return found;
}

std::map<int, int> g_expected;

void CheckFound(benchmark::State& state, int files, int found)
{
    auto [it, first] = g_expected.emplace(files, found);
    if (found != it->second)
        state.SkipWithError("the walks disagree on what they found");
    state.counters["found"] = found;
}

// The entries go into a plain list: the tree holds more than an album can.
int OurScan(const std::string& root, bool perTypeListings, const std::function<void()>& yield)
{
    std::vector<std::pair<std::string, std::string>> entries;
    marlowen::ScanState scan;
    scan.MinSize = kMinSize;
    const marlowen::ScanCallbacks callbacks{yield,
                                            [&entries](const std::string& name, const std::string& folder) {
                                                entries.emplace_back(name, folder);
                                                return true;
                                            },
                                            [](int, int) {}};
    if (perTypeListings) {
        for (int type = 0; type < 3; ++type) {
            std::string folder = root;
            scan.ScanType = static_cast<int16_t>(type);
            marlowen::ScanFolder(folder, marlowen::ScanPattern(type), scan, callbacks);
        }
    } else {
        marlowen::ScanAllTypes(root, [](int) { return true; }, scan, callbacks);
    }
    return static_cast<int>(entries.size());
}

enum class Walker { Ours, OursQtYield, OursPerType, Reference, Floor };

void RunWalk(benchmark::State& state, Walker walker, int files)
{
    const Tree& tree = TheTree(files);
    int found = 0;
    long yields = 0;
    for (auto _ : state) {
        switch (walker) {
        case Walker::Ours: found = OurScan(tree.root, false, [&yields] { ++yields; }); break;
        case Walker::OursQtYield: found = OurScan(tree.root, false, [] { QCoreApplication::processEvents(); }); break;
        case Walker::OursPerType: found = OurScan(tree.root, true, [] {}); break;
        case Walker::Reference: found = ReferenceWalk(tree.root); break;
        case Walker::Floor: found = FloorWalk(tree.root + '/'); break;
        }
        benchmark::DoNotOptimize(found);
    }
    CheckFound(state, files, found);
    state.counters["files"] = tree.files;
    state.counters["folders"] = tree.folders;
    state.counters["us/file"] = benchmark::Counter(static_cast<double>(tree.files),
                                                   benchmark::Counter::kIsIterationInvariantRate |
                                                       benchmark::Counter::kInvert);
    if (walker == Walker::Ours)
        state.counters["yields"] = static_cast<double>(yields) / static_cast<double>(state.iterations());
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const struct {
        const char* name;
        Walker walker;
    } walkers[] = {{"Floor", Walker::Floor},
                   {"Reference", Walker::Reference},
                   {"ScanAllTypes", Walker::Ours},
                   {"ScanAllTypes/qt-yield", Walker::OursQtYield},
                   {"ScanFolderPerType", Walker::OursPerType}};
    for (const int files : kSizes) {
        for (const auto& w : walkers) {
            const Walker walker = w.walker;
            benchmark::RegisterBenchmark((std::string(w.name) + "/" + std::to_string(files)).c_str(),
                                         [walker, files](benchmark::State& state) { RunWalk(state, walker, files); })
                ->Unit(benchmark::kMillisecond)
                ->Repetitions(5)
                ->ReportAggregatesOnly();
        }
    }
    benchmark::Initialize(&argc, argv);
    marlowen::bench::TimeKeeper times("mean");
    benchmark::RunSpecifiedBenchmarks(&times);

    std::vector<marlowen::bench::TimeKeeper::Pair> pairs;
    for (const int files : kSizes) {
        const std::string n = "/" + std::to_string(files);
        for (const char* ours : {"ScanAllTypes", "ScanAllTypes/qt-yield", "ScanFolderPerType", "Reference"})
            pairs.push_back({ours + n, "Floor" + n});
        pairs.push_back({"ScanAllTypes" + n, "Reference" + n});
    }
    times.PrintRatios(pairs);
    std::printf("goal: ScanAllTypes at most 1.30 times the floor, at each size\n");
    benchmark::Shutdown();
    std::error_code ec;
    for (const auto& [files, tree] : g_trees)
        fs::remove_all(tree.root, ec);
    return 0;
}
