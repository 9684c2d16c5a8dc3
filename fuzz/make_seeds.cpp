// Writes the fuzzer's seed GIFs into the folder given as the argument.
#include <cstdio>
#include <fstream>
#include <string>

#include "gif_builder.h"

using namespace marlowen::giftest;

namespace {

// Each seed is a GifBuilder chain whose calls add blocks in file order and whose bytes go to
// Write, with Pattern or an inline fill supplying one colour index per pixel. The folder given
// must already exist, as nothing here creates it.
void Write(const std::string& folder, const std::string& name, const Bytes& bytes) {
    std::ofstream out(folder + "/" + name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Gives indices row by row, each below the colour count. Pixels go in pairs and each row shifts by
// one: with width 8 and 4 colours, row 0 is 0 0 1 1 2 2 3 3 and row 1 is 1 1 2 2 3 3 0 0.
Bytes Pattern(int width, int height, int colours) {
    Bytes indices;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) indices.push_back(static_cast<std::uint8_t>((x / 2 + y) % colours));
    return indices;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: gif_fuzz_seeds FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];

    GifBuilder still;
    still.Screen(8, 6, RampLut(4)).Image({0, 0, 8, 6, false, {}, 2}, Pattern(8, 6, 4)).Trailer();
    Write(folder, "still.gif", still.bytes());

    GifBuilder animation;
    // The later frames cover only part of the screen; the last starts at column 6 and is 6 wide,
    // so it runs past the 10-pixel screen.
    animation.Screen(10, 10, RampLut(16), 3)
        .Comment("seed")
        .Control(1, 5, 2)
        .Image({0, 0, 10, 10, false, {}, 4}, Pattern(10, 10, 16))
        .Control(2, 10)
        .Image({2, 3, 5, 4, false, RampLut(4), 2}, Pattern(5, 4, 4))
        .Control(3, 20, 0)
        .Image({6, 6, 6, 3, false, {}, 4}, Pattern(6, 3, 16))
        .Trailer();
    Write(folder, "animation.gif", animation.bytes());

    GifBuilder interlaced;
    // Ten rows give every interlace pass something to hold: rows 0 and 8, then 4, then 2 and 6,
    // then the odd ones.
    interlaced.Screen(4, 10, RampLut(8), 0, "GIF87a").Image({0, 0, 4, 10, true, {}, 3}, Pattern(4, 10, 8)).Trailer();
    Write(folder, "interlaced.gif", interlaced.bytes());

    // Long strings, a table that fills up, and data cut short.
    GifBuilder solid;
    // With one index repeated, each new LZW string can be one pixel longer than the last.
    solid.Screen(64, 64, RampLut(2)).Image({0, 0, 64, 64, false, {}, 2}, Bytes(64 * 64, 1)).Trailer();
    Write(folder, "solid.gif", solid.bytes());

    GifBuilder full;
    Bytes noise;
    std::uint32_t state = 12345;
    for (int i = 0; i < 48 * 48; ++i) {
        // Unsigned arithmetic wraps, and the fixed start makes the same noise on every run. The
        // top byte is taken because the low bits of such a generator repeat quickly.
        state = state * 1103515245u + 12345u;
        noise.push_back(static_cast<std::uint8_t>(state >> 24));
    }
    full.Screen(48, 48, RampLut(256)).Image({0, 0, 48, 48, false, {}, 8}, noise).Trailer();
    // This is a copy, so noise.gif is still written whole below.
    Bytes truncated = full.bytes();
    truncated.resize(truncated.size() / 2);
    Write(folder, "noise.gif", full.bytes());
    Write(folder, "truncated.gif", truncated);
    return 0;
}
