#include "gif_buffer.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <utility>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace marlowen {

namespace {

#if defined(__linux__)
constexpr std::size_t kHugePage = std::size_t{2} << 20;
// From this size on a block is mapped on its own.
constexpr std::size_t kMapFrom = std::size_t{256} << 10;
// Sizes read from files are checked long before this; it keeps the
// rounding below from overflowing.
constexpr std::size_t kLargestBlock = std::size_t{1} << 40;

std::size_t MappedLength(std::size_t bytes) { return (bytes + kHugePage - 1) & ~(kHugePage - 1); }
#endif

std::atomic<std::size_t> g_held{0};
std::atomic<std::size_t> g_peak{0};

void CountTaken(std::size_t bytes) {
    const std::size_t held = g_held.fetch_add(bytes, std::memory_order_relaxed) + bytes;
    std::size_t peak = g_peak.load(std::memory_order_relaxed);
    while (held > peak && !g_peak.compare_exchange_weak(peak, held, std::memory_order_relaxed)) {
    }
}

void CountGiven(std::size_t bytes) { g_held.fetch_sub(bytes, std::memory_order_relaxed); }

void* TakeZeroedBlock(std::size_t bytes) {
#if defined(__linux__)
    if (bytes >= kMapFrom) {
        if (bytes > kLargestBlock) return nullptr;
        const std::size_t length = MappedLength(bytes);
        // One huge page more than needed, so that the block can start on a
        // huge-page boundary; the rest is handed back at once.
        void* raw = mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (raw == MAP_FAILED) return nullptr;
        const auto rawAt = reinterpret_cast<std::uintptr_t>(raw);
        const std::uintptr_t at = (rawAt + kHugePage - 1) & ~(std::uintptr_t{kHugePage} - 1);
        const std::size_t head = at - rawAt;
        if (head > 0) munmap(raw, head);
        const std::size_t tail = kHugePage - head;
        if (tail > 0) munmap(reinterpret_cast<void*>(at + length), tail);
        // Only a hint: where huge pages are off, the block works all the same.
        madvise(reinterpret_cast<void*>(at), length, MADV_HUGEPAGE);
        return reinterpret_cast<void*>(at);
    }
#endif
    return std::calloc(bytes > 0 ? bytes : 1, 1);
}

}  // namespace

std::size_t ZeroedBlockBytesHeld() { return g_held.load(std::memory_order_relaxed); }
std::size_t ZeroedBlockPeakBytes() { return g_peak.load(std::memory_order_relaxed); }
void ResetZeroedBlockPeak() { g_peak.store(g_held.load(std::memory_order_relaxed), std::memory_order_relaxed); }

void* AllocateZeroedBlock(std::size_t bytes) {
    void* block = TakeZeroedBlock(bytes);
    if (block) CountTaken(bytes);
    return block;
}

void FreeZeroedBlock(void* block, std::size_t bytes) {
    if (!block) return;
    CountGiven(bytes);
#if defined(__linux__)
    if (bytes >= kMapFrom) {
        munmap(block, MappedLength(bytes));
        return;
    }
#else
    (void)bytes;
#endif
    std::free(block);
}

void* GrowZeroedBlock(void* block, std::size_t oldBytes, std::size_t bytes) {
    if (!block || bytes <= oldBytes) return block;
#if defined(__linux__)
    if (oldBytes >= kMapFrom) {
        if (bytes > kLargestBlock) return nullptr;
        if (MappedLength(bytes) == MappedLength(oldBytes)) {
            // The block's last huge page has the room.
            CountGiven(oldBytes);
            CountTaken(bytes);
            return block;
        }
        // The pages move to the start of a new block, on its huge-page
        // boundary; none are copied, and the others start as zero.
        void* grown = TakeZeroedBlock(bytes);
        if (!grown) return nullptr;
        if (mremap(block, MappedLength(oldBytes), MappedLength(oldBytes), MREMAP_MAYMOVE | MREMAP_FIXED, grown) ==
            MAP_FAILED) {
            munmap(grown, MappedLength(bytes));
            return nullptr;
        }
        CountGiven(oldBytes);
        CountTaken(bytes);
        return grown;
    }
#endif
    void* grown = AllocateZeroedBlock(bytes);
    if (!grown) return nullptr;
    std::memcpy(grown, block, oldBytes);
    FreeZeroedBlock(block, oldBytes);
    return grown;
}

GifBuffer::GifBuffer(GifBuffer&& other) noexcept
    : m_pData(std::exchange(other.m_pData, nullptr)),
      m_lSize(std::exchange(other.m_lSize, 0)),
      m_lHead(std::exchange(other.m_lHead, 0)),
      m_lCapacity(std::exchange(other.m_lCapacity, 0)) {}

GifBuffer& GifBuffer::operator=(GifBuffer&& other) noexcept {
    if (this != &other) {
        Release();
        m_pData = std::exchange(other.m_pData, nullptr);
        m_lSize = std::exchange(other.m_lSize, 0);
        m_lHead = std::exchange(other.m_lHead, 0);
        m_lCapacity = std::exchange(other.m_lCapacity, 0);
    }
    return *this;
}

bool GifBuffer::Allocate(std::size_t size, std::size_t slack, std::size_t head) {
    Release();
    if (slack > SIZE_MAX / 4 || head > SIZE_MAX / 4 || size > SIZE_MAX / 2) return false;
    const std::size_t bytes = head + size + slack;
    void* block = AllocateZeroedBlock(bytes);
    if (!block) return false;
    m_pData = static_cast<std::uint8_t*>(block) + head;
    m_lSize = size;
    m_lHead = head;
    m_lCapacity = bytes;
    return true;
}

bool GifBuffer::Reuse(std::size_t size, std::size_t slack, std::size_t head) {
    if (m_pData && head == m_lHead && slack <= SIZE_MAX / 4 && size <= SIZE_MAX / 2 &&
        head + size + slack <= m_lCapacity) {
        m_lSize = size;
        return true;
    }
    return Allocate(size, slack, head);
}

bool GifBuffer::Grow(std::size_t size, std::size_t slack) {
    if (!m_pData) return Allocate(size, slack);
    if (slack > SIZE_MAX / 4 || size > SIZE_MAX / 2) return false;
    const std::size_t bytes = m_lHead + size + slack;
    if (bytes <= m_lCapacity) {
        m_lSize = size;
        return true;
    }
    void* block = GrowZeroedBlock(m_pData - m_lHead, m_lCapacity, bytes);
    if (!block) return false;
    m_pData = static_cast<std::uint8_t*>(block) + m_lHead;
    m_lSize = size;
    m_lCapacity = bytes;
    return true;
}

void GifBuffer::Release() {
    if (m_pData) FreeZeroedBlock(m_pData - m_lHead, m_lCapacity);
    m_pData = nullptr;
    m_lSize = 0;
    m_lHead = 0;
    m_lCapacity = 0;
}

}  // namespace marlowen
