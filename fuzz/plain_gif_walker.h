// A plain, slow walk over a GIF's frames, written step for step as the
// reader's decoding is meant to behave: one byte at a time, a 32-bit bit
// buffer whose overflow gives code 0, every string through the 4097-byte
// decode stack. The fuzzer checks the real reader's colour indices against
// it, so that the reader's shortcuts (bulk reads, strings written straight
// into the frame) can never change a result.
#pragma once

#include <climits>
#include <cstdint>
#include <cstring>
#include <vector>

namespace marlowen::fuzzcheck {

class PlainGifWalker {
public:
    PlainGifWalker(const std::uint8_t* data, std::size_t size, std::size_t limit)
        : m_data(data), m_size(static_cast<std::int64_t>(size)), m_limit(limit) {}

    bool Init() {
        std::uint8_t screen[13];
        for (std::uint8_t& b : screen) b = ReadByte();
        if (std::memcmp(screen, "GIF89a", 6) != 0 && std::memcmp(screen, "GIF87a", 6) != 0) return false;
        // The low three bits k mean 2^(k+1) entries of three bytes: k = 7 skips 768 bytes. The
        // cursor may pass the end; MoveNext then reports the end.
        if (screen[10] & 0x80) m_position += 3 * (std::int64_t{2} << (screen[10] & 7));
        return true;
    }

    // Like the reader's MoveNext, for a reader that never meets an
    // unexpected failure of the platform.
    bool MoveNext() {
        if (m_eof) return false;
        for (;;) {
            if (m_position >= m_size) {
                m_eof = true;
                return false;
            }
            const std::uint8_t introducer = ReadByte();
            if (introducer == 0x2C) return ReadFrame();
            if (introducer == 0x21) {
                if (ReadByte() == 0xF9) {
                    // Size byte, four data bytes and terminator; none of them affects the colour
                    // indices.
                    for (int i = 0; i < 6; ++i) ReadByte();
                } else {
                    SkipBlock();
                }
            } else if (introducer == 0x3B) {
                m_eof = true;
                return false;
            } else if (introducer != 0x00) {
                m_eof = true;
                return false;
            }
        }
    }

    // Holds one byte more than width times height, and is overwritten by the next decoded frame.
    const std::vector<std::uint8_t>& Bits() const { return m_bits; }
    std::int32_t FrameIndex() const { return m_frameIndex; }
    bool Eof() const { return m_eof; }

private:
    static std::int32_t Pow2(std::int32_t k) {
        if (k < 0) return 0;
        if (k == 31) return INT32_MIN;
        return std::int32_t{1} << k;
    }

    std::uint8_t ReadByte() {
        // The cursor moves even past the end, where bytes read as 0. A zero length ends SkipBlock
        // and the drain in ReadFrame, so cut data cannot keep them looping.
        const std::int64_t at = m_position++;
        return at >= 0 && at < m_size ? m_data[at] : 0;
    }

    void SkipBlock() {
        for (;;) {
            const std::uint8_t size = ReadByte();
            if (size == 0) return;
            m_position += size;
        }
    }

    std::int32_t SubBlockByte() {
        if (m_blockLeft <= 0) {
            m_blockLeft = ReadByte();
            // Inside the code stream a zero length counts as 256 bytes; only the drain in
            // ReadFrame takes it as the terminator.
            if (m_blockLeft == 0) m_blockLeft = 256;
        }
        const std::uint8_t byte = ReadByte();
        --m_blockLeft;
        return byte;
    }

    // Codes are packed lowest bits first. With 3-bit codes, byte 0x8C gives code 4 and leaves 17
    // in the buffer with 5 bits; the next code is 1, leaving 2 with 2 bits.
    std::int32_t ReadCode() {
        while (m_bitCount < m_codeSize) {
            const std::int64_t shifted = static_cast<std::int64_t>(SubBlockByte()) * Pow2(m_bitCount);
            // Possible only with 24 or more bits waiting: 0x80 shifted by 24 no longer fits. The
            // byte is consumed, but the buffer and bit count stay as they were.
            if (shifted > INT32_MAX) return 0;
            m_bitBuffer |= static_cast<std::int32_t>(shifted);
            m_bitCount += 8;
        }
        const std::int32_t code = (Pow2(m_codeSize) - 1) & m_bitBuffer;
        m_bitBuffer /= Pow2(m_codeSize);
        m_bitCount -= m_codeSize;
        return code;
    }

    std::int32_t DecodeString(std::uint8_t* stack, std::int32_t p, std::int32_t code) {
        while (code >= m_clear) {
            if (code > 4096) return 0;
            stack[p] = m_suffix[code];
            ++p;
            code = m_prefix[code];
            if (p > 4096) return 0;
        }
        if (code > 255) return 0;
        stack[p] = static_cast<std::uint8_t>(code);
        return p;
    }

    void Expand(std::int64_t count) {
        std::uint8_t stack[4097] = {};
        std::int32_t next = m_clear + 2;
        bool first = true;
        std::int32_t old = 0;
        std::uint8_t lastByte = 0;
        std::int64_t j = 0;
        ReadCode();
        while (j < count) {
            const std::int32_t code = ReadCode();
            if (code == m_clear + 1) return;
            if (first) {
                first = false;
                old = code;
                if (code > 255) return;
                lastByte = static_cast<std::uint8_t>(code);
                m_bits[static_cast<std::size_t>(j++)] = lastByte;
            } else if (code == m_clear) {
                first = true;
                m_codeSize = m_initCodeSize;
                m_maxCode = Pow2(m_codeSize) - 1;
                next = m_clear + 2;
            } else {
                std::int32_t top = 0;
                if (code < next) {
                    top = DecodeString(stack, 0, code);
                } else if (code == next) {
                    stack[0] = lastByte;
                    top = DecodeString(stack, 1, old);
                } else {
                    return;
                }
                lastByte = stack[top];
                for (std::int32_t k = top; k >= 0; --k) {
                    if (j > count) return;
                    m_bits[static_cast<std::size_t>(j++)] = stack[k];
                }
                if (next > 4096) return;
                m_prefix[next] = old;
                m_suffix[next] = lastByte;
                ++next;
                if (next > m_maxCode && m_codeSize < 12) {
                    ++m_codeSize;
                    m_maxCode = Pow2(m_codeSize) - 1;
                }
                old = code;
            }
        }
    }

    bool ReadFrame() {
        ++m_frameIndex;
        std::uint8_t image[9];
        for (std::uint8_t& b : image) b = ReadByte();
        if (image[8] & 0x80) m_position += 3 * (std::int64_t{2} << (image[8] & 7));
        const std::int32_t s = ReadByte();
        m_initCodeSize = s + 1;
        if (s > 29) return Fail();
        m_clear = Pow2(s);
        m_bitCount = 0;
        m_bitBuffer = 0;
        m_codeSize = s + 1;
        m_maxCode = Pow2(s + 1) - 1;
        m_blockLeft = 0;
        const auto width = std::int32_t{image[4] | image[5] << 8};
        const auto height = std::int32_t{image[6] | image[7] << 8};
        const std::int64_t count = static_cast<std::int64_t>(width) * height;
        if (count < 0 || static_cast<std::uint64_t>(count) + 1 > m_limit) return Fail();
        m_bits.assign(static_cast<std::size_t>(count) + 1, 0);
        Expand(count);
        while (m_blockLeft > 0) SubBlockByte();
        for (;;) {
            m_blockLeft = ReadByte();
            if (m_blockLeft == 0) break;
            while (m_blockLeft > 0) SubBlockByte();
        }
        return true;
    }

    bool Fail() {
        m_eof = true;
        return false;
    }

    // Not owned: the bytes must outlive the walker.
    const std::uint8_t* m_data;
    std::int64_t m_size;
    std::size_t m_limit;
    std::int64_t m_position = 0;
    bool m_eof = false;
    std::int32_t m_frameIndex = -1;
    std::vector<std::uint8_t> m_bits;
    std::int32_t m_prefix[4097] = {};
    std::uint8_t m_suffix[4097] = {};
    std::int32_t m_initCodeSize = 0, m_clear = 0, m_codeSize = 0, m_maxCode = 0;
    std::int32_t m_bitBuffer = 0, m_bitCount = 0, m_blockLeft = 0;
};

}  // namespace marlowen::fuzzcheck
