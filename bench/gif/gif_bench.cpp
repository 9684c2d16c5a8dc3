// GIF decoding and composition, each peer measured in the same run on the
// same bytes already in memory, on harvesters.gif and on a generated
// animation of 60 frames of 800 x 600:
//  - decoding every frame to colour indices: cGifReader against giflib
//    (DGifSlurp) and stb_image (stbi_load_gif_from_memory, which also
//    composes to RGBA);
//  - reader plus renderer, decoding and composing every frame, against
//    giflib's DGifSlurp, two ways:
//      warm: opened again and again in a loop, where the allocator hands the
//      same memory back each time;
//      single open: as the viewer opens a file, once and with fresh memory.
//      Each timed open has a new reader and renderer (or a new giflib
//      handle), the other peer runs in between, and memory that is freed
//      goes back to the system: blocks of 128 KiB or more are mapped on
//      their own (glibc's default, without its adaptive threshold) and the
//      heap is trimmed before each open. These run last, after the warm ones;
//  - frames per second of reader plus renderer, without and with the
//    picture hand-off.
// Prints the time ratios at the end (ours / peer; below 1.0 is faster).
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <gif_lib.h>
#include <stb_image.h>

#include "bmp_renderer.h"
#include "gif_builder.h"
#include "gif_image.h"
#include "gif_reader.h"
#include "../support/time_keeper.h"

using marlowen::giftest::Bytes;

namespace {

struct Sample {
    std::string name;
    Bytes bytes;
};

Bytes ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// 60 frames of 800 x 600: drifting colour bands with a dither, so that the
// LZW strings are of middling length, as in a real animation.
Bytes GenerateAnimation() {
    using namespace marlowen::giftest;
    constexpr int kWidth = 800, kHeight = 600, kFrames = 60;
    GifBuilder gif;
    gif.Screen(kWidth, kHeight, RampLut(128));
    Bytes indices(static_cast<std::size_t>(kWidth) * kHeight);
    for (int t = 0; t < kFrames; ++t) {
        std::uint32_t state = 2654435761u * static_cast<std::uint32_t>(t + 1);
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                state = state * 1664525u + 1013904223u;
                const int band = (((x + 3 * t) >> 3) + ((y + 2 * t) >> 3)) & 63;
                const int dither = (state >> 31) & ((x ^ y) & 1);
                indices[static_cast<std::size_t>(y) * kWidth + x] = static_cast<std::uint8_t>(band << 1 | dither);
            }
        }
        gif.Control(1, 4).Image({0, 0, kWidth, kHeight, false, {}, 7}, indices);
    }
    return gif.Trailer().bytes();
}

// 3000 x 3000 of one colour with a band of another at the bottom, minimum
// code size 2: a file of a few kilobytes whose strings grow as long as a
// full table lets them (about 4,090 bytes).
Bytes GenerateLongRun() {
    using namespace marlowen::giftest;
    constexpr int kSide = 3000, kBand = 2900;
    Bytes indices(static_cast<std::size_t>(kSide) * kSide, 1);
    std::fill(indices.begin() + static_cast<std::ptrdiff_t>(kBand) * kSide, indices.end(), 2);
    GifBuilder gif;
    gif.Screen(kSide, kSide, RampLut(4)).Image({0, 0, kSide, kSide, false, {}, 2}, indices);
    return gif.Trailer().bytes();
}

std::vector<Sample>& Samples() {
    static std::vector<Sample> samples;
    return samples;
}

// ------------------------------------------------------------------ peers

struct MemoryInput {
    const Bytes* bytes;
    std::size_t at;
};

int ReadFromMemory(GifFileType* file, GifByteType* out, int wanted) {
    auto* input = static_cast<MemoryInput*>(file->UserData);
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(wanted), input->bytes->size() - input->at);
    std::memcpy(out, input->bytes->data() + input->at, n);
    input->at += n;
    return static_cast<int>(n);
}

// Decodes every frame with giflib; calls `frame` with each frame's indices.
template <class Each>
bool GiflibDecode(const Bytes& bytes, Each&& frame) {
    MemoryInput input{&bytes, 0};
    int error = 0;
    GifFileType* file = DGifOpen(&input, ReadFromMemory, &error);
    if (!file) return false;
    const bool ok = DGifSlurp(file) == GIF_OK;
    if (ok)
        for (int i = 0; i < file->ImageCount; ++i) {
            const SavedImage& image = file->SavedImages[i];
            frame(image.RasterBits, static_cast<std::size_t>(image.ImageDesc.Width) * image.ImageDesc.Height,
                  image.ImageDesc.Interlace);
        }
    DGifCloseFile(file, &error);
    return ok;
}

// Decodes every frame with our reader; calls `frame` with each frame's
// indices as far as its data reached, and the count of its pixels.
template <class Each>
int OursDecode(const Bytes& bytes, Each&& frame) {
    marlowen::cGifReader reader;
    reader.InitFromMemory(bytes.data(), bytes.size());
    int frames = 0;
    while (reader.MoveNext()) {
        const auto bits = reader.ImageBitsShared();
        frame(bits->data(), bits->size(), static_cast<std::size_t>(reader.ImageWidth()) * reader.ImageHeight());
        ++frames;
    }
    return frames;
}

// One open of a GIF as the viewer does it: a new reader and renderer,
// every frame decoded and composed. Gives the number of frames.
int ComposeOnce(const Bytes& bytes, bool withImage) {
    auto reader = std::make_shared<marlowen::cGifReader>();
    reader->InitFromMemory(bytes.data(), bytes.size());
    reader->MoveFirst();
    marlowen::cBmpRenderer renderer;
    (void)renderer.Init(reader);
    (void)renderer.MoveFirst();
    int frames = 0;
    while (renderer.MoveNext().ValueOr(false)) {
        ++frames;
        if (withImage) {
            auto image = marlowen::Image(renderer);
            benchmark::DoNotOptimize(image);
        }
    }
    return frames;
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// ------------------------------------------------------------------ benchmarks

void BM_DecodeOurs(benchmark::State& state, const Sample* sample) {
    for (auto _ : state) {
        std::size_t pixels = 0;
        OursDecode(sample->bytes, [&](const std::uint8_t*, std::size_t, std::size_t n) { pixels += n; });
        benchmark::DoNotOptimize(pixels);
    }
}

void BM_DecodeGiflib(benchmark::State& state, const Sample* sample) {
    for (auto _ : state) {
        std::size_t pixels = 0;
        GiflibDecode(sample->bytes, [&](const GifByteType*, std::size_t n, bool) { pixels += n; });
        benchmark::DoNotOptimize(pixels);
    }
}

void BM_DecodeStb(benchmark::State& state, const Sample* sample) {
    for (auto _ : state) {
        int* delays = nullptr;
        int x = 0, y = 0, z = 0, comp = 0;
        stbi_uc* pixels = stbi_load_gif_from_memory(sample->bytes.data(), static_cast<int>(sample->bytes.size()),
                                                    &delays, &x, &y, &z, &comp, 4);
        benchmark::DoNotOptimize(pixels);
        stbi_image_free(pixels);
        std::free(delays);
    }
}

void BM_Compose(benchmark::State& state, const Sample* sample, bool withImage) {
    std::int64_t frames = 0;
    for (auto _ : state) frames += ComposeOnce(sample->bytes, withImage);
    state.counters["fps"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}

// Freed blocks of 128 KiB or more go back to the system from now on.
void ReturnFreedMemory() {
    static const bool fixed = mallopt(M_MMAP_THRESHOLD, 128 * 1024) != 0;
    benchmark::DoNotOptimize(fixed);
    malloc_trim(0);
}

// A single open with fresh memory, of our reader plus renderer or of giflib;
// the other one runs, untimed, before each timed open.
void BM_SingleOpen(benchmark::State& state, const Sample* sample, bool ours) {
    for (auto _ : state) {
        if (ours)
            GiflibDecode(sample->bytes, [](const GifByteType*, std::size_t, bool) {});
        else
            ComposeOnce(sample->bytes, false);
        ReturnFreedMemory();
        const auto start = std::chrono::steady_clock::now();
        if (ours) {
            benchmark::DoNotOptimize(ComposeOnce(sample->bytes, false));
        } else {
            std::size_t pixels = 0;
            GiflibDecode(sample->bytes, [&](const GifByteType*, std::size_t n, bool) { pixels += n; });
            benchmark::DoNotOptimize(pixels);
        }
        state.SetIterationTime(SecondsSince(start));
    }
}

// Our colour indices must be giflib's before their times mean anything.
bool SameIndicesAsGiflib(const Sample& sample) {
    std::vector<Bytes> ours;
    // Pixels past what the data reached are index 0.
    OursDecode(sample.bytes, [&](const std::uint8_t* bits, std::size_t held, std::size_t n) {
        ours.emplace_back(bits, bits + std::min(held, n));
        ours.back().resize(n, 0);
    });
    std::size_t i = 0;
    bool same = true;
    const bool read = GiflibDecode(sample.bytes, [&](const GifByteType* bits, std::size_t n, bool interlaced) {
        // giflib puts interlaced rows in place; ours are in file order.
        if (!interlaced) same = same && i < ours.size() && ours[i] == Bytes(bits, bits + n);
        ++i;
    });
    return read && same && i == ours.size();
}

void PrintRatios(const marlowen::bench::TimeKeeper& times) {
    std::vector<marlowen::bench::TimeKeeper::Pair> pairs;
    for (const Sample& sample : Samples()) {
        const std::string f = sample.name;
        pairs.insert(pairs.end(), {
            {"decode/" + f + "/marlowen", "decode/" + f + "/giflib"},
            {"decode/" + f + "/marlowen", "decode/" + f + "/stb_image"},
            {"compose/" + f + "/reader+renderer", "decode/" + f + "/giflib"},
            {"single_open/" + f + "/reader+renderer", "single_open/" + f + "/giflib"},
        });
    }
    times.PrintRatios(pairs);
    std::printf("goal: reader+renderer at most 0.6 times giflib, as a single open with fresh memory\n");
}

}  // namespace

int main(int argc, char** argv) {
    const Bytes harvesters = ReadFile(std::string(MARLOWEN_TESTDATA_DIR) + "/bench/harvesters.gif");
    if (!harvesters.empty()) Samples().push_back({"harvesters", harvesters});
    else std::fprintf(stderr, "harvesters.gif not found under %s; measuring the generated file only\n", MARLOWEN_TESTDATA_DIR);
    Samples().push_back({"animation60", GenerateAnimation()});
    // The long run is made, checked and measured after the others: decoding
    // its single large frame leaves the process composing the other samples
    // about a tenth slower (in page faults), which is not theirs to carry.
    // Its benchmarks need the step "prepare/longrun3000" before them.
    Samples().push_back({"longrun3000", {}});
    const std::size_t late = Samples().size() - 1;

    for (std::size_t i = 0; i < late; ++i) {
        if (!SameIndicesAsGiflib(Samples()[i])) {
            std::fprintf(stderr, "%s: our colour indices differ from giflib's\n", Samples()[i].name.c_str());
            return 1;
        }
    }
    auto add = [](const std::string& name, auto&&... args) {
        return benchmark::RegisterBenchmark(name.c_str(), args...)
            ->Unit(benchmark::kMillisecond)
            ->Repetitions(5)
            ->DisplayAggregatesOnly(true);
    };
    auto addDecodes = [&](const Sample* s) {
        add("decode/" + s->name + "/marlowen", BM_DecodeOurs, s);
        add("decode/" + s->name + "/giflib", BM_DecodeGiflib, s);
        add("decode/" + s->name + "/stb_image", BM_DecodeStb, s);
        add("compose/" + s->name + "/reader+renderer", BM_Compose, s, false);
        add("compose/" + s->name + "/reader+renderer+Image", BM_Compose, s, true);
    };
    // From the first of these on, freed memory goes back to the system.
    auto addSingleOpens = [&](const Sample* s) {
        const int opens = s->bytes.size() > (std::size_t{4} << 20) ? 2 : 10;
        add("single_open/" + s->name + "/reader+renderer", BM_SingleOpen, s, true)->UseManualTime()->Iterations(opens);
        add("single_open/" + s->name + "/giflib", BM_SingleOpen, s, false)->UseManualTime()->Iterations(opens);
    };
    for (std::size_t i = 0; i < late; ++i) addDecodes(&Samples()[i]);
    for (std::size_t i = 0; i < late; ++i) addSingleOpens(&Samples()[i]);
    Sample* longRun = &Samples()[late];
    benchmark::RegisterBenchmark("prepare/longrun3000", [longRun](benchmark::State& state) {
        for (auto _ : state) longRun->bytes = GenerateLongRun();
        if (!SameIndicesAsGiflib(*longRun)) {
            std::fprintf(stderr, "%s: our colour indices differ from giflib's\n", longRun->name.c_str());
            std::exit(1);
        }
    })->Iterations(1)->Unit(benchmark::kMillisecond);
    addDecodes(longRun);
    addSingleOpens(longRun);
    benchmark::Initialize(&argc, argv);
    marlowen::bench::TimeKeeper times;
    benchmark::RunSpecifiedBenchmarks(&times);
    PrintRatios(times);
    benchmark::Shutdown();
    return 0;
}
