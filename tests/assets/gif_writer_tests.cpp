// The GIF writer's files decoded by Qt's own GIF reader.
#include "gif_writer.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

using marlowen::art::EncodeGif;
using marlowen::art::GifOptions;
using marlowen::art::RgbImage;

// The two vectors run in step: delaysMs[i] belongs to frames[i]. loopCount is the number as Qt
// reports it, with -1 for endless looping.
struct Decoded {
    std::vector<QImage> frames;
    std::vector<int> delaysMs;
    int loopCount = 0;
};

// Reads until Qt has no more frames or fails on one. A failure is not reported here but leaves
// frames short, so callers check the frame count before they index into it.
Decoded Decode(const std::vector<uint8_t>& gif) {
    const QByteArray bytes(reinterpret_cast<const char*>(gif.data()), static_cast<qsizetype>(gif.size()));
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "gif");
    Decoded out;
    out.loopCount = reader.loopCount();
    while (reader.canRead()) {
        QImage frame = reader.read();
        if (frame.isNull()) break;
        out.frames.push_back(frame.convertToFormat(QImage::Format_RGB32));
        out.delaysMs.push_back(reader.nextImageDelay());
    }
    return out;
}

// Pixels drawn from `colours` distinct colours: random, or in runs.
RgbImage Pattern(int width, int height, int colours, uint32_t seed, bool runs) {
    // The multiplier below is odd, so modulo 2^24 different colour numbers stay different colours,
    // and the mask leaves the top byte zero, which the comparisons rely on. The colour count must
    // not be 0, as it is used as a divisor.
    RgbImage image{width, height, {}};
    uint32_t state = seed;
    auto next = [&state] {
        // A linear congruential step that wraps modulo 2^32. The low bits of such a generator
        // repeat after short periods, so they are shifted out before use.
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    };
    uint32_t current = 0;
    for (int i = 0; i < width * height; ++i) {
        // Without runs a new colour is drawn for every pixel. With runs the first draw decides
        // whether to change, about once in 23 pixels, and a second draw picks the colour; until
        // the first change the colour number stays 0.
        if (!runs || next() % 23 == 0) current = next() % colours;
        // Spread the colour numbers over the RGB cube.
        image.pixels.push_back((current * 0x9E3779u) & 0xFFFFFF);
    }
    return image;
}

// The error of a pixel is its largest channel difference, not the sum. A failed ASSERT leaves this
// helper but not the test that called it, so the caller carries on after a mismatch.
void ExpectSamePixels(const QImage& decoded, const RgbImage& expected, int tolerance = 0) {
    ASSERT_EQ(decoded.width(), expected.width);
    ASSERT_EQ(decoded.height(), expected.height);
    for (int y = 0; y < expected.height; ++y)
        for (int x = 0; x < expected.width; ++x) {
            const QRgb got = decoded.pixel(x, y);
            const uint32_t want = expected.pixels[static_cast<size_t>(y) * expected.width + x];
            // The casts to int come before the subtraction because unsigned arithmetic would wrap
            // on a negative difference.
            const int error = std::max({std::abs(qRed(got) - static_cast<int>(want >> 16)),
                                        std::abs(qGreen(got) - static_cast<int>((want >> 8) & 0xFF)),
                                        std::abs(qBlue(got) - static_cast<int>(want & 0xFF))});
            ASSERT_LE(error, tolerance) << "pixel " << x << "," << y;
        }
}

struct Case {
    const char* name;
    int width, height, colours;
    bool runs;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Case;
// without it a failure would print the raw bytes of the struct.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class LosslessStill : public ::testing::TestWithParam<Case> {};

// No case has more than 256 colours, so a palette can hold them all exactly and the comparison
// runs with tolerance 0.
TEST_P(LosslessStill, DecodesToTheSamePixels) {
    const Case& c = GetParam();
    const RgbImage image = Pattern(c.width, c.height, c.colours, 7, c.runs);
    const std::vector<uint8_t> gif = EncodeGif({image}, GifOptions{});
    ASSERT_GE(gif.size(), 2u);
    // The image data closes with an empty sub-block, whose length byte is 0, and the file with the
    // GIF trailer byte.
    EXPECT_EQ(gif[gif.size() - 2], 0x00);
    EXPECT_EQ(gif[gif.size() - 1], 0x3B);
    const Decoded decoded = Decode(gif);
    ASSERT_EQ(decoded.frames.size(), 1u);
    ExpectSamePixels(decoded.frames[0], image);
}

// The lambda at the end turns the case name into the last part of the test name, so names must be
// unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Writer, LosslessStill,
    ::testing::Values(Case{"OnePixel", 1, 1, 1, false},
                      Case{"TwoColoursSmallestCodeSize", 640, 9, 2, false},
                      Case{"FiveColoursInRuns", 97, 61, 5, true},
                      // Noise over 256 colours fills the 4096-code table many
                      // times: every table reset must line up with the decoder.
                      Case{"FullPaletteNoiseWithClearCodes", 300, 200, 256, false},
                      Case{"FullPaletteRuns", 311, 177, 256, true},
                      Case{"OddPaletteSize", 255, 3, 17, false}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// A strict reading of an LZW code stream: it must begin with a clear code,
// and end with the end code at exactly the width the table has grown to, with
// nothing after it but the padding of the last byte. Qt's reader forgives a
// misread end code; other decoders do not.
bool StrictLzwDecode(const std::vector<uint8_t>& data, int minCodeSize, std::vector<uint8_t>& out) {
    // With a minimum code size of 2, codes 0 to 3 are the symbols themselves, 4 is clear, 5 is
    // end, and the first table entry is code 6.
    const int clear = 1 << minCodeSize, end = clear + 1;
    std::vector<std::pair<int, uint8_t>> table;  // prefix code, last symbol
    size_t bit = 0;
    // Codes are packed from the lowest bit of each byte upwards. Bits past the end read as 0 while
    // the position still advances, so a stream without an end code finally leaves the main loop
    // and is refused.
    auto read = [&](int width) {
        int code = 0;
        for (int i = 0; i < width; ++i, ++bit)
            if (bit / 8 < data.size() && (data[bit / 8] >> (bit % 8) & 1)) code |= 1 << i;
        return code;
    };
    // Follows the prefixes from the last symbol back to the first, then reverses. The code must be
    // a symbol or an existing table entry: clear and end would index before the table.
    auto expand = [&](int code, std::vector<uint8_t>& s) {
        s.clear();
        for (; code >= clear; code = table[code - clear - 2].first) s.push_back(table[code - clear - 2].second);
        s.push_back(static_cast<uint8_t>(code));
        std::reverse(s.begin(), s.end());
    };
    int width = minCodeSize + 1, previous = -1;
    if (read(width) != clear) return false;
    std::vector<uint8_t> s, p;
    while (bit <= data.size() * 8) {
        const int code = read(width);
        if (code == clear) {
            table.clear();
            width = minCodeSize + 1;
            previous = -1;
            continue;
        }
        // The bits read, rounded up to bytes, must be the whole stream. Clear, one symbol and end
        // at 3 bits make 9 bits, so exactly 2 bytes are accepted.
        if (code == end) return (bit + 7) / 8 == data.size();
        const int known = clear + 2 + static_cast<int>(table.size());
        // Right after a clear the table is empty, so the next code must be a plain symbol. Later,
        // a code equal to known is allowed, since it names the entry about to be added.
        if (code > known || (previous < 0 && code >= clear)) return false;
        if (previous >= 0) {
            expand(previous, p);
            if (code < known) expand(code, s);
            // The new entry is the previous string plus the first symbol of the current one. If
            // the code is that very entry, its string starts like the previous one, hence p[0].
            // Indices 1, 1, 1 can arrive as codes 1 and 6: reading 6 adds the entry (1, 1), which
            // then expands to 1, 1.
            table.push_back({previous, code < known ? s[0] : p[0]});
            // The width must grow before the next read. From minimum size 2, adding codes 6 and 7
            // makes 8 the next free code, which no longer fits 3 bits, so reading goes on with 4.
            // It stops at 12, the GIF limit.
            if (clear + 2 + static_cast<int>(table.size()) >= (1 << width) && width < 12) ++width;
        }
        expand(code, s);
        out.insert(out.end(), s.begin(), s.end());
        previous = code;
    }
    return false;
}

TEST(GifWriter, CodeStreamEndsExactlyWhereAStrictDecoderExpects) {
    for (const auto& [colours, pixels] : {std::pair{4, 1}, std::pair{4, 2}, std::pair{4, 5000}, std::pair{256, 1},
                                          std::pair{256, 70000}, std::pair{2, 333}}) {
        // GIF has no smaller minimum code size than 2, so two colours use 2 as well; 256 colours
        // give 8.
        int minCodeSize = 2;
        while ((1 << minCodeSize) < colours) ++minCodeSize;
        // Many lengths, so that the last code falls on every table size.
        for (int length = pixels; length < pixels + 40; ++length) {
            const RgbImage noise = Pattern(length, 1, colours, static_cast<uint32_t>(length), false);
            std::vector<uint8_t> indices;
            // The colour counts here are powers of two and the multiplier in Pattern is odd, so
            // the remainder maps the colour numbers one to one onto the indices from 0 to colours
            // - 1.
            for (uint32_t p : noise.pixels) indices.push_back(static_cast<uint8_t>(p % colours));
            std::vector<uint8_t> decoded;
            ASSERT_TRUE(StrictLzwDecode(marlowen::art::LzwEncode(indices, minCodeSize), minCodeSize, decoded))
                << colours << " colours, " << length << " pixels";
            ASSERT_EQ(decoded, indices) << colours << " colours, " << length << " pixels";
        }
    }
}

TEST(GifWriter, AnimationKeepsFramesDelaysAndLooping) {
    // A square moving over a striped background: later frames are stored as
    // the changed rectangle only, drawn over the frame before.
    constexpr int kFrames = 12, W = 40, H = 30;
    std::vector<RgbImage> frames;
    for (int f = 0; f < kFrames; ++f) {
        RgbImage frame{W, H, {}};
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                // An 8 x 8 square that goes 2 right and 1 down per frame. In the last step, f =
                // 11, it covers x 24 to 31 and y 16 to 23, still inside the picture.
                const bool square = x >= 2 + 2 * f && x < 10 + 2 * f && y >= 5 + f && y < 13 + f;
                frame.pixels.push_back(square ? 0xE02030 : (y / 4 % 2 ? 0x3060C0 : 0xF0F0E0));
            }
        frames.push_back(std::move(frame));
    }
    frames.push_back(frames[kFrames - 1]);  // an unchanged frame too
    GifOptions options;
    // One delay is given for thirteen frames and is expected on all of them: 7 hundredths of a
    // second, which Qt reports as 70 ms.
    options.delaysCs = {7};
    options.loop = true;
    const Decoded decoded = Decode(EncodeGif(frames, options));
    ASSERT_EQ(decoded.frames.size(), frames.size());
    EXPECT_EQ(decoded.loopCount, -1) << "Qt reports looping for ever as -1";
    for (size_t f = 0; f < frames.size(); ++f) {
        EXPECT_EQ(decoded.delaysMs[f], 70) << "frame " << f;
        ExpectSamePixels(decoded.frames[f], frames[f]);
    }
}

TEST(GifWriter, FiniteLoopCountIsWritten) {
    GifOptions options;
    options.delaysCs = {10};
    options.loop = true;
    options.loopCount = 3;
    const RgbImage a = Pattern(8, 8, 3, 1, false), b = Pattern(8, 8, 3, 2, false);
    EXPECT_EQ(Decode(EncodeGif({a, b}, options)).loopCount, 3);
}

TEST(GifWriter, ManyColoursAreQuantisedClosely) {
    // A smooth two-way gradient: thousands of colours for a 256-colour table.
    RgbImage image{256, 96, {}};
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            image.pixels.push_back((static_cast<uint32_t>(x) << 16) | (static_cast<uint32_t>(y * 2) << 8) | (255 - x));
    for (bool dither : {false, true}) {
        GifOptions options;
        options.dither = dither;
        const Decoded decoded = Decode(EncodeGif({image}, options));
        ASSERT_EQ(decoded.frames.size(), 1u);
        double total = 0;
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x) {
                const QRgb got = decoded.frames[0].pixel(x, y);
                const uint32_t want = image.pixels[static_cast<size_t>(y) * image.width + x];
                total += std::abs(qRed(got) - static_cast<int>(want >> 16)) +
                         std::abs(qGreen(got) - static_cast<int>((want >> 8) & 0xFF)) +
                         std::abs(qBlue(got) - static_cast<int>(want & 0xFF));
            }
        // The sum runs over three channels, so this is the mean error per channel, on a scale of 0
        // to 255.
        EXPECT_LT(total / (3.0 * image.width * image.height), 6.0) << (dither ? "dithered" : "plain");
        // Dithering gives up accuracy in single pixels for a better local average, so the limit
        // per pixel is checked for the plain result alone.
        if (!dither) ExpectSamePixels(decoded.frames[0], image, 40);
    }
}

// An empty result is how EncodeGif refuses: here for no frames at all, for widths 4 and 5
// together, and for a 3 x 3 image holding 2 pixels instead of 9.
TEST(GifWriter, RefusesFramesOfDifferentSizes) {
    EXPECT_TRUE(EncodeGif({}, GifOptions{}).empty());
    EXPECT_TRUE(EncodeGif({Pattern(4, 4, 2, 1, false), Pattern(5, 4, 2, 1, false)}, GifOptions{}).empty());
    EXPECT_TRUE(EncodeGif({RgbImage{3, 3, {0, 0}}}, GifOptions{}).empty());
}

}  // namespace
