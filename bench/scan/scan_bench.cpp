// The folder walk on a generated tree of 50,000 image files in 2,000
// folders, against a reference walk in this file that lists every folder
// once (std::filesystem::recursive_directory_iterator), tests the same
// sizes against the same minimums and reads the same last two bytes of the
// files above them. Our walk goes over the tree three times, once per type,
// and yields once per folder entry each time, as the scanner does.
//
// Peers, printed at the end as ratios of mean times measured in this run:
//   ScanAllTypes                 the scan as the window and the tool run it
//   ScanAllTypes/qt-yield        the same, yielding to a Qt event loop
//   ScanFolderPerType            three walks that each list every folder
//   Reference                    the one-pass walk above
//
// The tree lives in the system's temporary folder and is removed at the
// end; every run reads it from the page cache after the first.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "scan/scan_folder.h"
#include "../support/time_keeper.h"

namespace {

namespace fs = std::filesystem;

constexpr int kTopFolders = 20, kMiddleFolders = 9, kLeafFolders = 10;  // 20 + 180 + 1800
constexpr int kFilesPerFolder = 25;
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

bool g_treeMade = false;

const Tree& TheTree()
{
    static const Tree tree = [] {
        Tree t;
        g_treeMade = true;
        std::string pattern = (fs::temp_directory_path() / "scan-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        t.root = pattern;
        std::mt19937 random(7);
        for (int a = 0; a < kTopFolders; ++a) {
            const fs::path top = fs::path(t.root) / ("Top" + std::to_string(a));
            FillFolder(t, top, random);
            for (int b = 0; b < kMiddleFolders; ++b) {
                const fs::path middle = top / ("middle" + std::to_string(b));
                FillFolder(t, middle, random);
                for (int c = 0; c < kLeafFolders; ++c)
                    FillFolder(t, middle / ("Leaf" + std::to_string(c)), random);
            }
        }
        return t;
    }();
    return tree;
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

bool LastTwoBytesComplete(const std::string& path, int type)
{
    const int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0)
        return false;
    unsigned char b[2];
    const off_t size = lseek(fd, 0, SEEK_END);
    const bool read2 = size >= 2 && pread(fd, b, 2, size - 2) == 2;
    close(fd);
    if (!read2)
        return false;
    if (type == 1)
        return b[0] == 0xFF && b[1] == 0xD9;
    if (type == 2)
        return b[0] == 0x00 && b[1] == 0x3B;
    return true;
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

int g_expected = -1;

void CheckFound(benchmark::State& state, int found)
{
    if (g_expected < 0)
        g_expected = found;
    if (found != g_expected)
        state.SkipWithError("the walks disagree on what they found");
    state.counters["found"] = found;
}

void BM_Reference(benchmark::State& state)
{
    const Tree& tree = TheTree();
    int found = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(found = ReferenceWalk(tree.root));
    CheckFound(state, found);
    state.counters["folders"] = tree.folders;
    state.counters["files"] = tree.files;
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

void BM_ScanAllTypes(benchmark::State& state)
{
    const Tree& tree = TheTree();
    int found = 0;
    long yields = 0;
    for (auto _ : state)
        found = OurScan(tree.root, false, [&yields] { ++yields; });
    CheckFound(state, found);
    state.counters["yields"] = static_cast<double>(yields) / static_cast<double>(state.iterations());
}

void BM_ScanAllTypesQtYield(benchmark::State& state)
{
    const Tree& tree = TheTree();
    int found = 0;
    for (auto _ : state)
        found = OurScan(tree.root, false, [] { QCoreApplication::processEvents(); });
    CheckFound(state, found);
}

void BM_ScanFolderPerType(benchmark::State& state)
{
    const Tree& tree = TheTree();
    int found = 0;
    for (auto _ : state)
        found = OurScan(tree.root, true, [] {});
    CheckFound(state, found);
}

BENCHMARK(BM_Reference)->Name("Reference")->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly();
BENCHMARK(BM_ScanAllTypes)->Name("ScanAllTypes")->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly();
BENCHMARK(BM_ScanAllTypesQtYield)
    ->Name("ScanAllTypes/qt-yield")
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly();
BENCHMARK(BM_ScanFolderPerType)->Name("ScanFolderPerType")->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly();


}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    marlowen::bench::TimeKeeper times("mean");
    benchmark::RunSpecifiedBenchmarks(&times);

    std::vector<marlowen::bench::TimeKeeper::Pair> againstReference;
    for (const auto& [name, t] : times.All())
        if (name != "Reference")
            againstReference.push_back({name, "Reference"});
    times.PrintRatios(againstReference);
    std::printf("goal: ScanAllTypes at most 2.00 times the reference walk\n");
    benchmark::Shutdown();
    std::error_code ec;
    if (g_treeMade)
        fs::remove_all(TheTree().root, ec);
    return 0;
}
