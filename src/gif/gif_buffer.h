// Zero-filled byte blocks for whole frames, screens and pictures.
//
// Such a block is written from end to end soon after it is made, so what it
// costs is mostly the system handing over fresh pages, one page fault per
// 4 KiB. Blocks of 256 KiB or more are therefore taken straight from the
// system, start on a 2 MiB boundary and are marked for transparent huge
// pages where the system has them: one fault per 2 MiB. Smaller blocks come
// from the heap. Either way the bytes start as zero, and untouched pages
// take no memory.
#pragma once

#include <cstddef>
#include <cstdint>

namespace marlowen {

// A zero-filled block of at least `bytes` bytes, or null when the memory
// cannot be had. Give it back with FreeZeroedBlock and the same size.
void* AllocateZeroedBlock(std::size_t bytes);
void FreeZeroedBlock(void* block, std::size_t bytes);
// The block made `bytes` long, its first `oldBytes` bytes kept and the rest
// zero, or null when the memory cannot be had (the block is then as it
// was). A large block grows in place or moves without being copied.
void* GrowZeroedBlock(void* block, std::size_t oldBytes, std::size_t bytes);

// The bytes of the blocks above held right now, and the most held at once
// since ResetZeroedBlockPeak: what decoding GIFs costs in memory, for the
// benchmarks and tests that watch it.
std::size_t ZeroedBlockBytesHeld();
std::size_t ZeroedBlockPeakBytes();
void ResetZeroedBlockPeak();

// An owned zero-filled buffer of `size()` bytes, with `head` bytes in front
// of it and `slack` bytes after it that its user may read and write freely
// (a decoder keeps tables in front and runs wide stores on past the end);
// head and slack hold anything.
class GifBuffer {
public:
    GifBuffer() = default;
    ~GifBuffer() { Release(); }
    GifBuffer(const GifBuffer&) = delete;
    GifBuffer& operator=(const GifBuffer&) = delete;
    GifBuffer(GifBuffer&& other) noexcept;
    GifBuffer& operator=(GifBuffer&& other) noexcept;

    // Replaces the content by `size` zero bytes, the head and the slack.
    // False when the memory cannot be had; the buffer is then empty.
    bool Allocate(std::size_t size, std::size_t slack = 0, std::size_t head = 0);
    // Like Allocate, but keeps the block when it is large enough and has the
    // same head; its bytes then hold what they held, and the caller writes
    // every one of them.
    bool Reuse(std::size_t size, std::size_t slack, std::size_t head = 0);
    // Makes the buffer `size` bytes long, keeping the head and the bytes it
    // holds; bytes it did not hold are zero, or what an earlier use of the
    // block left. Takes a larger block only when the one it has is too
    // small. False when the memory cannot be had; the buffer is then as it
    // was.
    bool Grow(std::size_t size, std::size_t slack);
    // Shortens the buffer to `size` bytes, keeping its block.
    void Shorten(std::size_t size) { m_lSize = size < m_lSize ? size : m_lSize; }
    void Release();

    std::uint8_t* data() { return m_pData; }
    const std::uint8_t* data() const { return m_pData; }
    std::size_t size() const { return m_lSize; }
    bool empty() const { return m_lSize == 0; }
    const std::uint8_t* begin() const { return m_pData; }
    const std::uint8_t* end() const { return m_pData + m_lSize; }

private:
    std::uint8_t* m_pData = nullptr;
    std::size_t m_lSize = 0;
    std::size_t m_lHead = 0;
    std::size_t m_lCapacity = 0;  // bytes of the block, head and slack included
};

}  // namespace marlowen
