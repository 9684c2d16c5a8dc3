// Builds GIF files byte by byte for the tests, the benchmarks and the fuzz
// seeds: records, colour tables, sub-blocks and LZW code streams, either
// encoded properly from colour indices or written code by code.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace marlowen::giftest {

using Bytes = std::vector<std::uint8_t>;

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
};

// Packs codes of given widths, lowest bit first, as a GIF code stream.
class CodeWriter {
public:
    void Put(std::uint32_t code, int width) {
        m_buffer |= static_cast<std::uint64_t>(code & ((1u << width) - 1)) << m_count;
        m_count += width;
        while (m_count >= 8) {
            m_bytes.push_back(static_cast<std::uint8_t>(m_buffer & 0xFF));
            m_buffer >>= 8;
            m_count -= 8;
        }
    }
    Bytes Finish() {
        if (m_count > 0) m_bytes.push_back(static_cast<std::uint8_t>(m_buffer & 0xFF));
        m_buffer = 0;
        m_count = 0;
        return std::move(m_bytes);
    }

private:
    Bytes m_bytes;
    std::uint64_t m_buffer = 0;
    int m_count = 0;
};

// A well-formed LZW stream: clear code first, a clear code whenever the
// table is full, end code last. Every code is written at the width the
// reader reads it with. The reader makes its table entries one code later
// than the encoder, and none for the first code after a clear code, so the
// width never grows after that first code. With a minimum code size of 1
// the second code is therefore still 2 bits wide: it cannot name entry 4,
// the first two-index string, which is then left unused there.
inline Bytes LzwEncode(const Bytes& indices, int minCodeSize) {
    const int clear = 1 << minCodeSize;
    const int end = clear + 1;
    CodeWriter out;
    std::vector<std::int32_t> table(4096 * 256, -1);
    std::vector<std::int32_t> used;
    int codeSize = minCodeSize + 1;
    int next = end + 1;
    bool firstCode = true;  // the next code written is the first of its table
    auto reset = [&] {
        for (std::int32_t key : used) table[static_cast<std::size_t>(key)] = -1;
        used.clear();
        codeSize = minCodeSize + 1;
        next = end + 1;
        firstCode = true;
    };
    out.Put(static_cast<std::uint32_t>(clear), codeSize);
    if (indices.empty()) {
        out.Put(static_cast<std::uint32_t>(end), codeSize);
        return out.Finish();
    }
    std::int32_t current = indices[0];
    for (std::size_t i = 1; i < indices.size(); ++i) {
        const std::int32_t key = current * 256 + indices[i];
        const std::int32_t known = table[static_cast<std::size_t>(key)];
        if (known >= 0 && known < (1 << codeSize)) {
            current = known;
            continue;
        }
        out.Put(static_cast<std::uint32_t>(current), codeSize);
        if (next < 4096) {
            // A string left unused keeps its key; the reader still makes
            // an entry here, so the key takes the new code.
            table[static_cast<std::size_t>(key)] = next++;
            used.push_back(key);
            if (!firstCode && next > (1 << codeSize) && codeSize < 12) ++codeSize;
            firstCode = false;
        } else {
            out.Put(static_cast<std::uint32_t>(clear), codeSize);
            reset();
        }
        current = indices[i];
    }
    out.Put(static_cast<std::uint32_t>(current), codeSize);
    // Reading that last code the reader makes one more entry, which may
    // widen the end code.
    if (!firstCode && next >= (1 << codeSize) && codeSize < 12) ++codeSize;
    out.Put(static_cast<std::uint32_t>(end), codeSize);
    return out.Finish();
}

// Data in sub-blocks of at most `chunk` bytes, ended by a zero-size block.
inline Bytes SubBlocks(const Bytes& data, std::size_t chunk = 255, bool terminate = true) {
    Bytes out;
    for (std::size_t at = 0; at < data.size(); at += chunk) {
        const std::size_t n = std::min(chunk, data.size() - at);
        out.push_back(static_cast<std::uint8_t>(n));
        out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(at),
                   data.begin() + static_cast<std::ptrdiff_t>(at + n));
    }
    if (terminate) out.push_back(0);
    return out;
}

struct ImageSpec {
    int left = 0, top = 0, width = 0, height = 0;
    bool interlaced = false;
    std::vector<Rgb> localLut;  // empty: none; else 2^(n+1) entries
    int minCodeSize = 8;
};

class GifBuilder {
public:
    GifBuilder& Raw(const Bytes& bytes) {
        m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
        return *this;
    }
    GifBuilder& Byte(std::uint8_t b) {
        m_bytes.push_back(b);
        return *this;
    }
    GifBuilder& Word(int value) {
        m_bytes.push_back(static_cast<std::uint8_t>(value & 0xFF));
        m_bytes.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
        return *this;
    }
    // Header and logical screen; a non-empty table becomes the global one.
    GifBuilder& Screen(int width, int height, const std::vector<Rgb>& globalLut = {}, int background = 0,
                       const std::string& signature = "GIF89a") {
        for (char c : signature) m_bytes.push_back(static_cast<std::uint8_t>(c));
        Word(width).Word(height);
        Byte(static_cast<std::uint8_t>(globalLut.empty() ? 0 : 0x80 | SizeCode(globalLut.size())));
        Byte(static_cast<std::uint8_t>(background)).Byte(0);
        return Lut(globalLut);
    }
    GifBuilder& Control(int disposal, int delay, int transparentIndex = -1, bool userInput = false) {
        Byte(0x21).Byte(0xF9).Byte(4);
        Byte(static_cast<std::uint8_t>((disposal & 7) << 2 | (userInput ? 2 : 0) | (transparentIndex >= 0 ? 1 : 0)));
        Word(delay).Byte(static_cast<std::uint8_t>(transparentIndex >= 0 ? transparentIndex : 0)).Byte(0);
        return *this;
    }
    // Image descriptor and local table, without the image data.
    GifBuilder& Descriptor(const ImageSpec& spec) {
        Byte(0x2C).Word(spec.left).Word(spec.top).Word(spec.width).Word(spec.height);
        std::uint8_t flags = spec.interlaced ? 0x40 : 0;
        if (!spec.localLut.empty()) flags = static_cast<std::uint8_t>(flags | 0x80 | SizeCode(spec.localLut.size()));
        Byte(flags);
        return Lut(spec.localLut);
    }
    // A whole frame: descriptor, minimum code size, encoded indices (in the
    // order the file stores the rows).
    GifBuilder& Image(const ImageSpec& spec, const Bytes& indices) {
        Descriptor(spec).Byte(static_cast<std::uint8_t>(spec.minCodeSize));
        return Raw(SubBlocks(LzwEncode(indices, spec.minCodeSize)));
    }
    GifBuilder& Comment(const std::string& text) {
        Byte(0x21).Byte(0xFE);
        return Raw(SubBlocks(Bytes(text.begin(), text.end())));
    }
    GifBuilder& Trailer() { return Byte(0x3B); }
    const Bytes& bytes() const { return m_bytes; }

private:
    static int SizeCode(std::size_t entries) {
        int code = 0;
        while ((std::size_t{2} << code) < entries && code < 7) ++code;
        return code;
    }
    GifBuilder& Lut(const std::vector<Rgb>& lut) {
        if (lut.empty()) return *this;
        const std::size_t entries = std::size_t{2} << SizeCode(lut.size());
        for (std::size_t i = 0; i < entries; ++i) {
            const Rgb c = i < lut.size() ? lut[i] : Rgb{};
            Byte(c.r).Byte(c.g).Byte(c.b);
        }
        return *this;
    }
    Bytes m_bytes;
};

// A grey ramp of `entries` colours: entry i is (i, 255 - i, i / 2).
inline std::vector<Rgb> RampLut(int entries) {
    std::vector<Rgb> lut;
    for (int i = 0; i < entries; ++i)
        lut.push_back(Rgb{static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i),
                          static_cast<std::uint8_t>(i / 2)});
    return lut;
}

}  // namespace marlowen::giftest
