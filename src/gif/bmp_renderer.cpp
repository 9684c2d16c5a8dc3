#include "bmp_renderer.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

#include "gif_pow2.h"

namespace marlowen {

namespace {

constexpr std::int32_t kDisposeToBackground = 2;
constexpr std::int32_t kDisposeToPrevious = 3;

// Rows of a buffer start on four-byte boundaries.
std::int32_t pvAlignDword(std::int32_t n) { return (n + 3) & ~3; }

GifFailure ObjectNotSet() {
    return MakeGifFailure(kFailObjectNotSet, "Object variable or With block variable not set");
}

GifFailure OutOfMemory() { return MakeGifFailure(kFailOutOfMemory, "Out of memory"); }

}  // namespace

GifFailure PassGifFailureOn(GifFailure failure, const std::string& routine) {
    failure.Source = "cBmpRenderer." + routine + "\r\n" + failure.Source;
    return failure;
}

GifOutcome<bool> cBmpRenderer::Init(std::shared_ptr<cGifReader> reader) {
    m_oReader = std::move(reader);
    if (!m_oReader) return PassGifFailureOn(ObjectNotSet(), "Init");

    m_lStride = pvAlignDword(m_oReader->ScreenWidth() * 3);
    const std::int64_t last = static_cast<std::int64_t>(m_lStride) * m_oReader->ScreenHeight();
    if (last > INT32_MAX || last < INT32_MIN)
        return PassGifFailureOn(MakeGifFailure(kFailOverflow, "Overflow"), "Init");
    if (last < 0) return PassGifFailureOn(MakeGifFailure(kFailSubscript, "Subscript out of range"), "Init");
    const auto bytes = static_cast<std::size_t>(last) + 1;
    if (bytes > m_lAllocationLimit) return PassGifFailureOn(OutOfMemory(), "Init");
    // A frame composed before stays the picture until the next one is
    // composed. Otherwise the black screen is made now; its pages are only
    // taken as the frames are drawn on it.
    if (!m_bHasFrame && (m_aFrame.size() != bytes || !m_bFrameIsBlack)) {
        if (!m_aFrame.Allocate(bytes)) return PassGifFailureOn(OutOfMemory(), "Init");
        m_bFrameIsBlack = true;
    }
    m_lScreenBytes = bytes;
    m_eRestore = Restore::Black;
    return true;
}

GifOutcome<bool> cBmpRenderer::MoveFirst() {
    if (!m_oReader) return ObjectNotSet();
    if (!m_oReader->MoveFirst()) return false;
    m_eRestore = Restore::Black;
    return true;
}

GifOutcome<bool> cBmpRenderer::MoveNext() {
    if (!m_oReader) return PassGifFailureOn(ObjectNotSet(), "MoveNext");
    if (!m_oReader->MoveNext()) return false;
    m_aBits = m_oReader->ImageBitsShared();
    m_aLut = m_oReader->ImageLutRef();
    MergeCurrentImage();
    return true;
}

// Turns the last composed frame into the screen the next frame starts from.
// False when there is no buffer of the screen's size to compose onto.
bool cBmpRenderer::pvPrepareFrame() {
    if (m_aFrame.size() != m_lScreenBytes || !m_aFrame.data()) {
        // Init gave another screen size since the last frame.
        GifBuffer black;
        if (!black.Allocate(m_lScreenBytes)) return false;
        m_aFrame = std::move(black);
        m_bFrameIsBlack = true;
        m_eRestore = Restore::None;
        return true;
    }
    std::uint8_t* const frame = m_aFrame.data();
    switch (m_eRestore) {
        case Restore::None:
            break;
        case Restore::Black:
            if (!m_bFrameIsBlack) std::memset(frame, 0, m_aFrame.size());
            m_bFrameIsBlack = true;
            break;
        case Restore::Background:
        case Restore::Previous: {
            const std::uint8_t* saved = m_aSaved.data();
            for (const SavedRange& range : m_aSavedRanges) {
                std::memcpy(frame + range.at, saved, static_cast<std::size_t>(range.length));
                saved += range.length;
            }
            if (m_eRestore == Restore::Background) pvClearRectangle(m_uDisposed);
            break;
        }
    }
    m_eRestore = Restore::None;
    return true;
}

void cBmpRenderer::MergeCurrentImage() {
    // The frame starts as the screen; when that cannot be made, the frame
    // is composed onto what it holds.
    const bool prepared = pvPrepareFrame();
    if (prepared) m_bHasFrame = !m_aFrame.empty();
    if (!m_oReader) return;

    const std::int32_t disposal = m_oReader->DisposalMethod();
    const std::int32_t width = m_oReader->ImageWidth();
    const std::int32_t height = m_oReader->ImageHeight();
    const Rectangle rect{m_oReader->ImageLeft(), m_oReader->ImageTop(), width, height};

    // What the frame covers is kept when the next screen needs it back:
    // all of it for "restore to previous"; for "restore to background" only
    // rows that start before the buffer, which are written in part but not
    // emptied afterwards.
    Restore restore = Restore::None;
    if (prepared && (disposal == kDisposeToPrevious || disposal == kDisposeToBackground)) {
        restore = disposal == kDisposeToPrevious ? Restore::Previous : Restore::Background;
        pvSaveCovered(rect, restore == Restore::Background);
        m_uDisposed = rect;
    }

    // Rows come in stored order; an interlaced frame stores every eighth row
    // from 0, then every eighth from 4, every fourth from 2, every second
    // from 1. Pass p places rows start, start + step, ...
    const std::int32_t transparent = m_oReader->IsTransparent() ? m_oReader->TransparentIndex() : -1;
    for (std::size_t c = 0; c < 256; ++c) m_aPalette[c] = {m_aLut[3 * c + 2], m_aLut[3 * c + 1], m_aLut[3 * c], 0};
    m_lTransparent = transparent;
    const std::int32_t firstPass = m_oReader->IsInterlaced() ? 3 : -1;
    const std::int32_t lastPass = m_oReader->IsInterlaced() ? 0 : -1;
    std::int64_t k = 0;
    if (width > 0 && height > 0) m_bFrameIsBlack = false;
    for (std::int32_t p = firstPass; p >= lastPass; --p) {
        const std::int32_t step = std::min(GifPow2(p + 1), 8);
        const std::int32_t start = GifPow2(p) % 8;
        for (std::int64_t r = start; r <= height - 1; r += step) {
            pvCopyRow(rect.left * 3 + (rect.top + r) * m_lStride, k * width, width);
            ++k;
        }
    }
    m_eRestore = restore;
}

void cBmpRenderer::pvSaveCovered(const Rectangle& rect, bool onlyBeforeStart) {
    m_aSavedRanges.clear();
    const auto size = static_cast<std::int64_t>(m_aFrame.size());
    try {
        for (std::int64_t r = 0; r <= rect.height - 1 && rect.width > 0; ++r) {
            const std::int64_t at = rect.left * 3 + (rect.top + r) * m_lStride;
            if (onlyBeforeStart && at >= 0) continue;
            const std::int64_t from = std::max<std::int64_t>(at, 0);
            const std::int64_t to = std::min(at + 3 * rect.width, size);
            if (from < to) m_aSavedRanges.push_back({from, to - from});
        }
        // Rows wider than the screen overlap: keep each byte once.
        std::sort(m_aSavedRanges.begin(), m_aSavedRanges.end(),
                  [](const SavedRange& a, const SavedRange& b) { return a.at < b.at; });
        std::size_t merged = 0;
        for (const SavedRange& range : m_aSavedRanges) {
            if (merged > 0) {
                SavedRange& last = m_aSavedRanges[merged - 1];
                if (range.at <= last.at + last.length) {
                    last.length = std::max(last.length, range.at + range.length - last.at);
                    continue;
                }
            }
            m_aSavedRanges[merged++] = range;
        }
        m_aSavedRanges.resize(merged);
    } catch (const std::bad_alloc&) {
        m_aSavedRanges.clear();
    }
    std::int64_t total = 0;
    for (const SavedRange& range : m_aSavedRanges) total += range.length;
    // Without the memory to keep them, the covered bytes stay as drawn.
    if (!m_aSaved.Reuse(static_cast<std::size_t>(total), 0)) {
        m_aSavedRanges.clear();
        return;
    }
    std::uint8_t* saved = m_aSaved.data();
    for (const SavedRange& range : m_aSavedRanges) {
        std::memcpy(saved, m_aFrame.data() + range.at, static_cast<std::size_t>(range.length));
        saved += range.length;
    }
}

void cBmpRenderer::pvCopyRow(std::int64_t dst, std::int64_t src, std::int32_t count) {
    if (count <= 0) return;
    const std::int32_t transparent = m_lTransparent;
    const std::uint8_t* const bits = m_aBits ? m_aBits->data() : nullptr;
    const auto bitsSize = static_cast<std::int64_t>(m_aBits ? m_aBits->size() : 0);
    std::uint8_t* const frame = m_aFrame.data();
    const auto frameSize = static_cast<std::int64_t>(m_aFrame.size());
    const auto* const palette = m_aPalette.data();

    if (src >= 0 && src + count <= bitsSize && dst >= 0 && dst + std::int64_t{3} * count <= frameSize) {
        const std::uint8_t* in = bits + src;
        const std::uint8_t* const end = in + count;
        std::uint8_t* out = frame + dst;
        if (transparent < 0 || !std::memchr(in, transparent, static_cast<std::size_t>(count))) {
            // Each pixel is stored as four bytes, the fourth of which the
            // next pixel overwrites; the last one is stored as three.
            for (; in != end - 1; ++in, out += 3) std::memcpy(out, palette[*in].data(), 4);
            std::memcpy(out, palette[*in].data(), 3);
            return;
        }
        for (; in != end; ++in, out += 3) {
            if (*in == transparent) continue;
            std::memcpy(out, palette[*in].data(), 3);
        }
        return;
    }

    // A row that leaves a buffer keeps the bytes written before the first
    // index outside it; the rest of the row is dropped. Rows are placed by
    // byte offset, so a frame reaching past the right edge runs on into the
    // next buffer row.
    const std::uint8_t* const lut = m_aLut.data();
    auto inFrame = [&](std::int64_t at) { return at >= 0 && at < frameSize; };
    for (std::int64_t i = src; i < src + count; ++i, dst += 3) {
        if (i < 0 || i >= bitsSize) return;
        const std::int32_t c = bits[i];
        if (c == transparent) continue;
        if (!inFrame(dst + 2)) return;
        frame[dst + 2] = lut[3 * c];
        if (!inFrame(dst + 1)) return;
        frame[dst + 1] = lut[3 * c + 1];
        if (!inFrame(dst)) return;
        frame[dst] = lut[3 * c + 2];
    }
}

void cBmpRenderer::pvClearRectangle(const Rectangle& rect) {
    // "Restore to background" empties the frame's rectangle to black, the
    // empty screen, and not to the GIF's background colour.
    const auto size = static_cast<std::int64_t>(m_aFrame.size());
    if (rect.width <= 0) return;
    for (std::int64_t r = 0; r <= rect.height - 1; ++r) {
        const std::int64_t at = rect.left * 3 + (rect.top + r) * m_lStride;
        if (at < 0 || at >= size) continue;
        std::memset(m_aFrame.data() + at, 0, static_cast<std::size_t>(std::min(rect.width * 3, size - at)));
    }
}

GifOutcome<cBmpRenderer::FrameBytes> cBmpRenderer::CurrentFrame() const {
    if (!m_oReader) return ObjectNotSet();
    if (!m_bHasFrame) return MakeGifFailure(kFailSubscript, "Subscript out of range");
    FrameBytes frame;
    frame.data = m_aFrame.data();
    frame.size = m_aFrame.size();
    frame.width = m_oReader->ScreenWidth();
    frame.height = m_oReader->ScreenHeight();
    frame.stride = pvAlignDword(frame.width * 3);
    return frame;
}

}  // namespace marlowen
