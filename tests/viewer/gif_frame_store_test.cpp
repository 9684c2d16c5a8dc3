#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "gif/gif_frame_store.h"

namespace marlowen {
namespace {

// A composed frame as the renderer hands it over: blue, green, red bytes,
// rows `stride` bytes apart, one byte more at the end.
struct ScreenBytes {
    std::int32_t width = 0, height = 0;
    std::int64_t stride = 0;
    std::vector<std::uint8_t> bytes;

    cBmpRenderer::FrameBytes View() const
    {
        return {bytes.data(), bytes.size(), width, height, stride};
    }
};

using Painter = std::function<std::uint32_t(int x, int y)>;  // 0xRRGGBB

ScreenBytes Paint(int width, int height, const Painter& colourAt)
{
    ScreenBytes s{width, height, (std::int64_t{3} * width + 3) & ~std::int64_t{3}, {}};
    s.bytes.assign(static_cast<std::size_t>(s.stride * height + 1), 0xAA);  // filler that must never show
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::uint32_t c = colourAt(x, y);
            std::uint8_t* p = s.bytes.data() + y * s.stride + 3 * x;
            p[0] = c & 0xFF;
            p[1] = (c >> 8) & 0xFF;
            p[2] = (c >> 16) & 0xFF;
        }
    return s;
}

// Every pixel of frame `index` as the store draws it, against `colourAt`.
// Returns the first difference, or an empty text.
std::string Differences(const GifFrameStore& store, std::size_t index, const Painter& colourAt)
{
    const int w = store.Width(), h = store.Height();
    const std::size_t stride = static_cast<std::size_t>(w) + 5;  // rows wider than the picture
    std::vector<std::uint32_t> pixels(stride * static_cast<std::size_t>(h), 0x12345678u);
    if (!store.Draw(index, pixels.data(), stride * 4))
        return "frame " + std::to_string(index) + " not drawn";
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::uint32_t got = pixels[static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x)];
            const std::uint32_t want = 0xFF000000u | colourAt(x, y);
            if (got != want)
                return "frame " + std::to_string(index) + " at (" + std::to_string(x) + ", " + std::to_string(y) +
                       "): " + std::to_string(got) + " instead of " + std::to_string(want);
        }
    return {};
}

// Distinct colours, far apart in every byte: colour k of a set.
std::uint32_t Colour(std::uint32_t k)
{
    return (k * 0x9E3779u + 0x10203u) & 0xFFFFFFu;
}

TEST(GifFrameStore, EveryFrameDrawsBackExactly)
{
    const struct {
        const char* what;
        int width, height;
        std::vector<Painter> frames;
    } cases[] = {
        {"two colours on a screen of part tiles", 70, 37,
         {[](int x, int y) { return (x + y) % 2 ? 0xFF0000u : 0x0000FFu; },
          [](int x, int) { return x < 35 ? 0x00FF00u : 0x102030u; }}},
        {"a screen three pixels wide, rows padded", 3, 2,
         {[](int x, int y) { return Colour(static_cast<std::uint32_t>(3 * y + x)); }}},
        {"300 colours in one frame", 300, 3,
         {[](int x, int) { return Colour(static_cast<std::uint32_t>(x)); },
          [](int x, int y) { return Colour(static_cast<std::uint32_t>(x + y)); }}},
        // The second frame's colours do not fit with the first's in one
        // table of 256; the third brings back the first's.
        {"frames of 200 colours each, none shared", 200, 40,
         {[](int x, int) { return Colour(static_cast<std::uint32_t>(x)); },
          [](int x, int) { return Colour(static_cast<std::uint32_t>(200 + x)); },
          [](int x, int) { return Colour(static_cast<std::uint32_t>(199 - x)); }}},
        // The later frames add colours to the first frame's table, which it
        // still draws from.
        {"colours added frame by frame", 128, 64,
         {[](int x, int) { return Colour(static_cast<std::uint32_t>(x / 2)); },
          [](int x, int y) { return y < 32 ? Colour(static_cast<std::uint32_t>(x / 2)) : Colour(64 + x); },
          [](int x, int y) { return Colour(static_cast<std::uint32_t>((x + y) % 250)); }}},
        // The second frame's right tile brings colours the first frame's
        // table has no room for; its left tile, unchanged, must be read
        // against the table of its own that the frame then takes.
        {"an unchanged tile in a frame that takes a table of its own", 128, 32,
         {[](int x, int y) { return Colour(static_cast<std::uint32_t>(x < 64 ? x + 64 * (y % 2) : 128 + x % 64)); },
          [](int x, int y) { return Colour(static_cast<std::uint32_t>(x < 64 ? x + 64 * (y % 2) : 300 + x + 64 * (y % 2))); }}},
        // Tiles of one colour, of two, of five, a ramp of 256 colours that
        // steps by one, by three and back, and a noise of 256.
        {"tiles of every kind, in part tiles too", 200, 70,
         {[](int x, int y) { return x < 64 ? 0x445566u : Colour(static_cast<std::uint32_t>((x ^ y) % 2 + 1)); },
          [](int x, int y) { return Colour(static_cast<std::uint32_t>((x * 7 + y * 3) % 5)); },
          [](int x, int y) {
              const int step = y % 3 == 0 ? 1 : y % 3 == 1 ? 3 : -1;
              return Colour(static_cast<std::uint32_t>((1000 + x * step + y) % 256));
          },
          [](int x, int y) {
              std::uint32_t n = static_cast<std::uint32_t>(y * 200 + x) * 2654435761u;
              return Colour((n >> 13) % 256);
          }}},
        // More than 256 colours, then few, then more again.
        {"three bytes a pixel and back", 64, 64,
         {[](int x, int y) { return Colour(static_cast<std::uint32_t>(64 * y + x)); },
          [](int, int y) { return Colour(static_cast<std::uint32_t>(y)); },
          [](int x, int y) { return Colour(static_cast<std::uint32_t>(64 * x + y)); }}},
    };
    // Tiles packed, and tiles kept a byte a pixel.
    for (const std::uint64_t packFrom : {std::uint64_t{0}, GifFrameStore::kPackFrom})
    for (const auto& c : cases) {
        SCOPED_TRACE(packFrom);
        GifFrameStore store(std::uint64_t{1} << 30, packFrom);
        for (const Painter& frame : c.frames)
            ASSERT_TRUE(store.Add(Paint(c.width, c.height, frame).View())) << c.what;
        ASSERT_EQ(store.Count(), c.frames.size()) << c.what;
        EXPECT_EQ(store.Width(), c.width) << c.what;
        EXPECT_EQ(store.Height(), c.height) << c.what;
        // Backwards, as the playback comes back.
        for (std::size_t i = c.frames.size(); i-- > 0;)
            EXPECT_EQ(Differences(store, i, c.frames[i]), "") << c.what;
        EXPECT_FALSE(store.Draw(c.frames.size(), nullptr, 0)) << c.what;
    }
}

TEST(GifFrameStore, AFrameOfFewColoursTakesAtMostAByteAPixelAndWhatStandsStillNothing)
{
    constexpr int w = 640, h = 480;
    GifFrameStore store(std::uint64_t{1} << 30);
    // A picture of 256 colours...
    const Painter first = [](int x, int y) { return Colour(static_cast<std::uint32_t>((x * 7 + y * 3) % 256)); };
    ASSERT_TRUE(store.Add(Paint(w, h, first).View()));
    const std::uint64_t one = store.Bytes();
    // ...on which a block of 100 x 50 moves: a frame of it costs its tiles.
    std::vector<Painter> frames{first};
    for (int t = 1; t <= 10; ++t) {
        frames.push_back([t, first](int x, int y) {
            const bool inBlock = x >= 40 * t && x < 40 * t + 100 && y >= 200 && y < 250;
            return inBlock ? Colour(static_cast<std::uint32_t>(t % 3)) : first(x, y);
        });
        ASSERT_TRUE(store.Add(Paint(w, h, frames.back()).View())) << t;
    }
    // The first frame: at most a byte a pixel, besides its table, the
    // colour index and the list of its tiles.
    EXPECT_LE(one, std::uint64_t{w} * h + 16 * 1024);
    // Each later frame: at most the 3 x 3 tiles of 64 x 32 the block touches
    // in two of its places, a byte a pixel, and the tile list; once, the
    // bytes of the last frame (three a pixel) to compare the next with.
    EXPECT_LE(store.Bytes() - one, std::uint64_t{w} * h * 3 + 10 * (2 * 9 * 64 * 32 + 64 * 1024));
    for (std::size_t i = 0; i < frames.size(); ++i)
        EXPECT_EQ(Differences(store, i, frames[i]), "");
}

// The colours Colour(first) to Colour(first + count - 1) as a colour table:
// red, green, blue bytes.
std::vector<std::uint8_t> Table(std::uint32_t first, std::uint32_t count)
{
    std::vector<std::uint8_t> table;
    for (std::uint32_t k = first; k < first + count; ++k) {
        const std::uint32_t c = Colour(k);
        table.insert(table.end(), {static_cast<std::uint8_t>(c >> 16), static_cast<std::uint8_t>(c >> 8),
                                   static_cast<std::uint8_t>(c)});
    }
    return table;
}

TEST(GifFrameStore, SmoothFramesTakeWhatTheirColoursTellAcrossTheFilesTableOrder)
{
    constexpr int w = 1024, h = 768;
    const std::vector<std::uint8_t> table = Table(0, 128);
    // First a noise of the table's 128 colours, in no order...
    const Painter noise = [](int x, int y) {
        return Colour(((static_cast<std::uint32_t>(y * w + x) * 2654435761u) >> 11) % 128);
    };
    // ...then frames that sweep the table in its order: 16 colours a tile.
    const Painter ramp = [](int x, int) { return Colour(static_cast<std::uint32_t>(x / 4 % 128)); };
    const Painter one = [](int, int) { return Colour(5); };
    GifFrameStore store(std::uint64_t{1} << 30, 0);
    ASSERT_TRUE(store.Add(Paint(w, h, noise).View(), table.data(), 128));
    // One colour: a few bytes a tile, besides the last frame's bytes kept
    // once from the second frame on, three a pixel.
    const std::uint64_t afterNoise = store.Bytes();
    ASSERT_TRUE(store.Add(Paint(w, h, one).View(), table.data(), 128));
    EXPECT_LE(store.Bytes() - afterNoise, std::uint64_t{w} * h * 3 + 8 * 1024);
    // Steps of 0 and 1 from a tile's first pixel: two bits a pixel.
    const std::uint64_t afterOne = store.Bytes();
    ASSERT_TRUE(store.Add(Paint(w, h, ramp).View(), table.data(), 128));
    EXPECT_LE(store.Bytes() - afterOne, std::uint64_t{w} * h / 4 + 4 * 1024);
    EXPECT_EQ(Differences(store, 2, ramp), "");
    EXPECT_EQ(Differences(store, 1, one), "");
    EXPECT_EQ(Differences(store, 0, noise), "");
}

TEST(GifFrameStore, TilesArePackedOnceTheStoreHasGrownToItsPackingSize)
{
    constexpr int w = 1024, h = 768;
    const std::vector<std::uint8_t> table = Table(0, 128);
    // Sweeps of the table in its order, shifted frame by frame.
    auto sweep = [](int k) -> Painter {
        return [k](int x, int) { return Colour(static_cast<std::uint32_t>((x / 4 + k) % 128)); };
    };
    GifFrameStore store(std::uint64_t{1} << 30, std::uint64_t{w} * h * 3 / 2);
    ASSERT_TRUE(store.Add(Paint(w, h, sweep(0)).View(), table.data(), 128));
    // Below the packing size: a byte a pixel.
    EXPECT_GE(store.Bytes(), std::uint64_t{w} * h);
    ASSERT_TRUE(store.Add(Paint(w, h, sweep(1)).View(), table.data(), 128));
    const std::uint64_t two = store.Bytes();
    ASSERT_TRUE(store.Add(Paint(w, h, sweep(2)).View(), table.data(), 128));
    // Past it: two bits a pixel, besides the tiles' heads and list.
    EXPECT_LE(store.Bytes() - two, std::uint64_t{w} * h / 4 + 8 * 1024);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(Differences(store, static_cast<std::size_t>(k), sweep(k)), "") << k;
}

TEST(GifFrameStore, AFrameMixingTwoFullTablesStillTakesAByteAPixel)
{
    constexpr int w = 256, h = 64;
    const std::vector<std::uint8_t> a = Table(0, 256), b = Table(1000, 256);
    const Painter first = [](int x, int y) { return Colour(static_cast<std::uint32_t>((x + y) % 256)); };
    // A local table of 256 colours over the left half only: 200 colours in
    // all, though neither table holds them all.
    const Painter mixed = [](int x, int y) {
        return Colour(static_cast<std::uint32_t>(x < w / 2 ? 1000 + (x * 3 + y) % 100 : 100 + (x + y) % 100));
    };
    GifFrameStore store(std::uint64_t{1} << 30, 0);
    ASSERT_TRUE(store.Add(Paint(w, h, first).View(), a.data(), 256));
    ASSERT_TRUE(store.Add(Paint(w, h, first).View(), a.data(), 256));
    const std::uint64_t before = store.Bytes();
    ASSERT_TRUE(store.Add(Paint(w, h, mixed).View(), b.data(), 256));
    EXPECT_LE(store.Bytes() - before, std::uint64_t{w} * h + 4 * 1024);
    EXPECT_EQ(Differences(store, 2, mixed), "");
    EXPECT_EQ(Differences(store, 0, first), "");
}

TEST(GifFrameStore, AFrameBeyondTheBudgetIsRefusedAndTheOthersStay)
{
    const Painter a = [](int x, int) { return Colour(static_cast<std::uint32_t>(x % 5)); };
    const Painter b = [](int, int y) { return Colour(static_cast<std::uint32_t>(y % 7)); };
    for (const std::uint64_t packFrom : {std::uint64_t{0}, GifFrameStore::kPackFrom}) {
    SCOPED_TRACE(packFrom);
    GifFrameStore probe(std::uint64_t{1} << 30, packFrom);
    ASSERT_TRUE(probe.Add(Paint(100, 100, a).View()));
    ASSERT_TRUE(probe.Add(Paint(100, 100, b).View()));
    const std::uint64_t two = probe.Bytes();

    GifFrameStore store(two, packFrom);
    EXPECT_EQ(store.Budget(), two);
    ASSERT_TRUE(store.Add(Paint(100, 100, a).View()));
    ASSERT_TRUE(store.Add(Paint(100, 100, b).View()));
    EXPECT_EQ(store.Bytes(), two);
    EXPECT_FALSE(store.Add(Paint(100, 100, a).View()));
    EXPECT_EQ(store.Count(), 2u);
    EXPECT_EQ(store.Bytes(), two);
    EXPECT_EQ(Differences(store, 0, a), "");
    EXPECT_EQ(Differences(store, 1, b), "");
    }

    GifFrameStore tiny(1000);
    EXPECT_FALSE(tiny.Add(Paint(100, 100, a).View()));
    EXPECT_EQ(tiny.Count(), 0u);
    EXPECT_EQ(tiny.Bytes(), 0u);
}

TEST(GifFrameStore, RefusesFramesThatAreNotTheScreensOrNotWhole)
{
    GifFrameStore store(std::uint64_t{1} << 30);
    const Painter grey = [](int, int) { return 0x808080u; };
    ASSERT_TRUE(store.Add(Paint(20, 10, grey).View()));
    EXPECT_FALSE(store.Add(Paint(10, 20, grey).View()));  // another size
    ScreenBytes cut = Paint(20, 10, grey);
    cut.bytes.resize(static_cast<std::size_t>(cut.stride * 9 + 59));  // one byte short
    EXPECT_FALSE(store.Add(cut.View()));
    ScreenBytes narrow = Paint(20, 10, grey);
    narrow.stride = 59;
    EXPECT_FALSE(store.Add(narrow.View()));
    EXPECT_FALSE(store.Add({}));
    EXPECT_EQ(store.Count(), 1u);
    EXPECT_EQ(Differences(store, 0, grey), "");
}

}  // namespace
}  // namespace marlowen
