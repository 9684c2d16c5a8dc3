#include "gif_writer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <unordered_map>

namespace marlowen::art {
namespace {

constexpr int kMaxLzwCodes = 4096;

int Channel(uint32_t rgb, int channel) { return static_cast<int>((rgb >> (16 - 8 * channel)) & 0xFF); }

uint32_t Rgb(int r, int g, int b) {
    auto clamp = [](int v) { return static_cast<uint32_t>(std::clamp(v, 0, 255)); };
    return (clamp(r) << 16) | (clamp(g) << 8) | clamp(b);
}

struct ColourCount {
    uint32_t rgb;
    uint64_t count;
};

// A box of the median cut: a run of the colour list.
struct Box {
    size_t begin;
    size_t end;
    uint64_t pixels = 0;
    int longestChannel = 0;
    int range = 0;
};

void Measure(const std::vector<ColourCount>& colours, Box& box) {
    std::array<int, 3> lo{255, 255, 255};
    std::array<int, 3> hi{0, 0, 0};
    box.pixels = 0;
    for (size_t i = box.begin; i < box.end; ++i) {
        box.pixels += colours[i].count;
        for (int c = 0; c < 3; ++c) {
            lo[c] = std::min(lo[c], Channel(colours[i].rgb, c));
            hi[c] = std::max(hi[c], Channel(colours[i].rgb, c));
        }
    }
    box.range = -1;
    for (int c = 0; c < 3; ++c) {
        if (hi[c] - lo[c] > box.range) {
            box.range = hi[c] - lo[c];
            box.longestChannel = c;
        }
    }
}

uint32_t MeanColour(const std::vector<ColourCount>& colours, const Box& box) {
    std::array<uint64_t, 3> sum{0, 0, 0};
    for (size_t i = box.begin; i < box.end; ++i)
        for (int c = 0; c < 3; ++c) sum[c] += static_cast<uint64_t>(Channel(colours[i].rgb, c)) * colours[i].count;
    auto mean = [&](int c) { return static_cast<int>((sum[c] + box.pixels / 2) / box.pixels); };
    return Rgb(mean(0), mean(1), mean(2));
}

int Distance(uint32_t a, uint32_t b) {
    int d = 0;
    for (int c = 0; c < 3; ++c) {
        const int e = Channel(a, c) - Channel(b, c);
        d += e * e;
    }
    return d;
}

class NearestColour {
public:
    explicit NearestColour(const std::vector<uint32_t>& palette) : m_aPalette(palette) {}

    uint8_t operator()(uint32_t rgb) {
        rgb &= 0xFFFFFF;
        if (auto it = m_aCache.find(rgb); it != m_aCache.end()) return it->second;
        uint8_t best = 0;
        int bestDistance = Distance(rgb, m_aPalette[0]);
        for (size_t i = 1; i < m_aPalette.size() && bestDistance > 0; ++i) {
            const int d = Distance(rgb, m_aPalette[i]);
            if (d < bestDistance) {
                bestDistance = d;
                best = static_cast<uint8_t>(i);
            }
        }
        m_aCache.emplace(rgb, best);
        return best;
    }

private:
    const std::vector<uint32_t>& m_aPalette;
    std::unordered_map<uint32_t, uint8_t> m_aCache;
};

std::vector<uint8_t> ToIndices(const RgbImage& image, const std::vector<uint32_t>& palette, NearestColour& nearest,
                               bool dither) {
    std::vector<uint8_t> indices(image.pixels.size());
    if (!dither) {
        for (size_t i = 0; i < indices.size(); ++i) indices[i] = nearest(image.pixels[i]);
        return indices;
    }
    // Errors are kept in sixteenths for two rows, with a guard column each side.
    const int w = image.width;
    std::vector<std::array<int, 3>> current(w + 2, {0, 0, 0});
    std::vector<std::array<int, 3>> next(w + 2, {0, 0, 0});
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < w; ++x) {
            const uint32_t source = image.pixels[static_cast<size_t>(y) * w + x];
            std::array<int, 3> wanted{};
            for (int c = 0; c < 3; ++c) wanted[c] = std::clamp(Channel(source, c) + current[x + 1][c] / 16, 0, 255);
            const uint8_t index = nearest(Rgb(wanted[0], wanted[1], wanted[2]));
            indices[static_cast<size_t>(y) * w + x] = index;
            for (int c = 0; c < 3; ++c) {
                const int error = wanted[c] - Channel(palette[index], c);
                current[x + 2][c] += error * 7;
                next[x][c] += error * 3;
                next[x + 1][c] += error * 5;
                next[x + 2][c] += error;
            }
        }
        std::swap(current, next);
        std::fill(next.begin(), next.end(), std::array<int, 3>{0, 0, 0});
    }
    return indices;
}

void Put16(std::vector<uint8_t>& out, int value) {
    out.push_back(static_cast<uint8_t>(value & 0xFF));
    out.push_back(static_cast<uint8_t>((value >> 8) & 0xFF));
}

void PutSubBlocks(std::vector<uint8_t>& out, const std::vector<uint8_t>& data) {
    for (size_t at = 0; at < data.size(); at += 255) {
        const size_t n = std::min<size_t>(255, data.size() - at);
        out.push_back(static_cast<uint8_t>(n));
        out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(at),
                   data.begin() + static_cast<std::ptrdiff_t>(at + n));
    }
    out.push_back(0);
}

class BitWriter {
public:
    void Put(int code, int bits) {
        m_lAccumulator |= static_cast<uint32_t>(code) << m_lBits;
        m_lBits += bits;
        while (m_lBits >= 8) {
            m_aBytes.push_back(static_cast<uint8_t>(m_lAccumulator & 0xFF));
            m_lAccumulator >>= 8;
            m_lBits -= 8;
        }
    }
    std::vector<uint8_t> Finish() {
        if (m_lBits > 0) m_aBytes.push_back(static_cast<uint8_t>(m_lAccumulator & 0xFF));
        m_lAccumulator = 0;
        m_lBits = 0;
        return std::move(m_aBytes);
    }

private:
    uint32_t m_lAccumulator = 0;
    int m_lBits = 0;
    std::vector<uint8_t> m_aBytes;
};

}  // namespace

std::vector<uint32_t> BuildPalette(const std::vector<RgbImage>& images, int maxColours) {
    maxColours = std::clamp(maxColours, 1, 256);
    std::unordered_map<uint32_t, uint64_t> histogram;
    for (const RgbImage& image : images)
        for (uint32_t p : image.pixels) ++histogram[p & 0xFFFFFF];

    std::vector<ColourCount> colours;
    colours.reserve(histogram.size());
    for (const auto& [rgb, count] : histogram) colours.push_back({rgb, count});
    std::sort(colours.begin(), colours.end(), [](const ColourCount& a, const ColourCount& b) { return a.rgb < b.rgb; });

    std::vector<uint32_t> palette;
    if (colours.size() <= static_cast<size_t>(maxColours)) {
        for (const ColourCount& c : colours) palette.push_back(c.rgb);
        if (palette.empty()) palette.push_back(0);
        return palette;
    }

    std::vector<Box> boxes{Box{0, colours.size()}};
    Measure(colours, boxes[0]);
    while (boxes.size() < static_cast<size_t>(maxColours)) {
        // Split the box whose spread weighs most: wide boxes holding many
        // pixels (a large sky gradient) get the most colours.
        size_t pick = boxes.size();
        uint64_t bestScore = 0;
        for (size_t i = 0; i < boxes.size(); ++i) {
            const uint64_t score = static_cast<uint64_t>(boxes[i].range) * boxes[i].pixels;
            if (boxes[i].end - boxes[i].begin > 1 && score > bestScore) {
                bestScore = score;
                pick = i;
            }
        }
        if (pick == boxes.size()) break;
        Box box = boxes[pick];
        const int channel = box.longestChannel;
        std::sort(colours.begin() + static_cast<std::ptrdiff_t>(box.begin),
                  colours.begin() + static_cast<std::ptrdiff_t>(box.end),
                  [channel](const ColourCount& a, const ColourCount& b) {
                      const int ca = Channel(a.rgb, channel), cb = Channel(b.rgb, channel);
                      return ca != cb ? ca < cb : a.rgb < b.rgb;
                  });
        uint64_t seen = 0;
        size_t cut = box.begin + 1;
        for (size_t i = box.begin; i + 1 < box.end; ++i) {
            seen += colours[i].count;
            cut = i + 1;
            if (seen * 2 >= box.pixels) break;
        }
        Box low{box.begin, cut};
        Box high{cut, box.end};
        Measure(colours, low);
        Measure(colours, high);
        boxes[pick] = low;
        boxes.push_back(high);
    }
    for (const Box& box : boxes) palette.push_back(MeanColour(colours, box));
    return palette;
}

std::vector<uint8_t> LzwEncode(const std::vector<uint8_t>& indices, int minCodeSize) {
    const int clearCode = 1 << minCodeSize;
    const int endCode = clearCode + 1;
    const int alphabet = clearCode;
    BitWriter bits;
    // next[prefix * alphabet + symbol] is the code of prefix followed by
    // symbol, or 0 when that string has no code yet (0 is never a string code
    // longer than one symbol).
    std::vector<uint16_t> next(static_cast<size_t>(kMaxLzwCodes) * alphabet, 0);
    int codeSize = minCodeSize + 1;
    int nextCode = endCode + 1;

    bits.Put(clearCode, codeSize);
    if (indices.empty()) {
        bits.Put(endCode, codeSize);
        return bits.Finish();
    }
    int prefix = indices[0] & (alphabet - 1);
    for (size_t i = 1; i < indices.size(); ++i) {
        const int symbol = indices[i] & (alphabet - 1);
        const size_t slot = static_cast<size_t>(prefix) * alphabet + symbol;
        if (next[slot] != 0) {
            prefix = next[slot];
            continue;
        }
        bits.Put(prefix, codeSize);
        // Stop one short of the 12-bit limit and start a fresh table: the
        // decoder never has to deal with a full table.
        if (nextCode < kMaxLzwCodes - 1) {
            next[slot] = static_cast<uint16_t>(nextCode++);
            if (nextCode > (1 << codeSize) && codeSize < 12) ++codeSize;
        } else {
            bits.Put(clearCode, codeSize);
            std::fill(next.begin(), next.end(), 0);
            codeSize = minCodeSize + 1;
            nextCode = endCode + 1;
        }
        prefix = symbol;
    }
    bits.Put(prefix, codeSize);
    // The decoder adds one more table entry on reading that last code, which
    // may widen the code that follows it.
    if (nextCode >= (1 << codeSize) && codeSize < 12) ++codeSize;
    bits.Put(endCode, codeSize);
    return bits.Finish();
}

std::vector<uint8_t> EncodeGif(const std::vector<RgbImage>& frames, const GifOptions& options) {
    if (frames.empty()) return {};
    const int width = frames[0].width;
    const int height = frames[0].height;
    if (width <= 0 || height <= 0 || width > 0xFFFF || height > 0xFFFF) return {};
    for (const RgbImage& frame : frames)
        if (frame.width != width || frame.height != height ||
            frame.pixels.size() != static_cast<size_t>(width) * height)
            return {};

    const std::vector<uint32_t> palette = BuildPalette(frames);
    int tableBits = 1;
    while ((1 << tableBits) < static_cast<int>(palette.size())) ++tableBits;
    const int minCodeSize = std::max(2, tableBits);

    std::vector<uint8_t> out{'G', 'I', 'F', '8', '9', 'a'};
    Put16(out, width);
    Put16(out, height);
    out.push_back(static_cast<uint8_t>(0x80 | (7 << 4) | (tableBits - 1)));  // global table, 8-bit colour
    out.push_back(0);                                                         // background index
    out.push_back(0);                                                         // square pixels
    for (int i = 0; i < (1 << tableBits); ++i) {
        const uint32_t rgb = i < static_cast<int>(palette.size()) ? palette[i] : 0;
        for (int c = 0; c < 3; ++c) out.push_back(static_cast<uint8_t>(Channel(rgb, c)));
    }
    if (options.loop) {
        const uint8_t netscape[] = {0x21, 0xFF, 0x0B, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 0x03, 0x01};
        out.insert(out.end(), std::begin(netscape), std::end(netscape));
        Put16(out, std::clamp(options.loopCount, 0, 0xFFFF));
        out.push_back(0);
    }

    NearestColour nearest(palette);
    std::vector<uint8_t> previous;
    for (size_t f = 0; f < frames.size(); ++f) {
        std::vector<uint8_t> indices = ToIndices(frames[f], palette, nearest, options.dither);
        int left = 0, top = 0, right = width - 1, bottom = height - 1;
        if (!previous.empty()) {
            left = width;
            top = height;
            right = -1;
            bottom = -1;
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) {
                    const size_t i = static_cast<size_t>(y) * width + x;
                    if (indices[i] == previous[i]) continue;
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
            if (right < 0) left = right = top = bottom = 0;  // unchanged: redraw one pixel as it is
        }
        const int w = right - left + 1;
        const int h = bottom - top + 1;
        std::vector<uint8_t> part;
        part.reserve(static_cast<size_t>(w) * h);
        for (int y = top; y <= bottom; ++y)
            for (int x = left; x <= right; ++x) part.push_back(indices[static_cast<size_t>(y) * width + x]);

        if (!options.delaysCs.empty()) {
            const int delay = options.delaysCs[std::min(f, options.delaysCs.size() - 1)];
            out.insert(out.end(), {0x21, 0xF9, 0x04, static_cast<uint8_t>(1 << 2)});  // leave in place
            Put16(out, std::clamp(delay, 0, 0xFFFF));
            out.push_back(0);  // no transparent colour
            out.push_back(0);
        }
        out.push_back(0x2C);
        Put16(out, left);
        Put16(out, top);
        Put16(out, w);
        Put16(out, h);
        out.push_back(0);  // no local table, not interlaced
        out.push_back(static_cast<uint8_t>(minCodeSize));
        PutSubBlocks(out, LzwEncode(part, minCodeSize));
        previous = std::move(indices);
    }
    out.push_back(0x3B);
    return out;
}

}  // namespace marlowen::art
