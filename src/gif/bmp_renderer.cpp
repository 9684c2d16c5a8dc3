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
    try {
        m_aCanvas.assign(bytes, 0);
    } catch (const std::bad_alloc&) {
        return PassGifFailureOn(OutOfMemory(), "Init");
    }
    m_bCanvasIsFrame = false;
    m_lBackgroundSize = bytes;
    return true;
}

GifOutcome<bool> cBmpRenderer::MoveFirst() {
    if (!m_oReader) return ObjectNotSet();
    if (!m_oReader->MoveFirst()) return false;
    try {
        m_aCanvas.assign(m_lBackgroundSize, 0);
    } catch (const std::bad_alloc&) {
        return OutOfMemory();
    }
    m_bCanvasIsFrame = false;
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

void cBmpRenderer::MergeCurrentImage() {
    const std::int32_t disposal = m_oReader ? m_oReader->DisposalMethod() : -1;
    const bool keepsCanvas = disposal == kDisposeToBackground || disposal == kDisposeToPrevious;

    // The frame starts as a copy of the canvas.
    try {
        if (!m_bCanvasIsFrame) {
            m_aFrame.assign(m_aCanvas.begin(), m_aCanvas.end());
        } else if (keepsCanvas) {
            m_aCanvas.assign(m_aFrame.begin(), m_aFrame.end());
            m_bCanvasIsFrame = false;
        }
    } catch (const std::bad_alloc&) {
        // Compose onto what the frame holds.
    }
    if (!m_oReader) return;

    // Rows come in stored order; an interlaced frame stores every eighth row
    // from 0, then every eighth from 4, every fourth from 2, every second
    // from 1. Pass p places rows start, start + step, ...
    const std::int32_t width = m_oReader->ImageWidth();
    const std::int32_t height = m_oReader->ImageHeight();
    const std::int64_t left = m_oReader->ImageLeft();
    const std::int64_t top = m_oReader->ImageTop();
    const std::int32_t firstPass = m_oReader->IsInterlaced() ? 3 : -1;
    const std::int32_t lastPass = m_oReader->IsInterlaced() ? 0 : -1;
    std::int64_t k = 0;
    for (std::int32_t p = firstPass; p >= lastPass; --p) {
        const std::int32_t step = std::min(GifPow2(p + 1), 8);
        const std::int32_t start = GifPow2(p) % 8;
        for (std::int64_t r = start; r <= height - 1; r += step) {
            pvCopyRow(left * 3 + (top + r) * m_lStride, k * width, width);
            ++k;
        }
    }

    if (disposal == kDisposeToBackground) {
        pvClearRectangle();
    } else if (!keepsCanvas) {
        m_bCanvasIsFrame = true;
    }
}

void cBmpRenderer::pvCopyRow(std::int64_t dst, std::int64_t src, std::int32_t count) {
    if (count <= 0) return;
    const std::int32_t transparent = m_oReader->IsTransparent() ? m_oReader->TransparentIndex() : -1;
    const std::uint8_t* const bits = m_aBits ? m_aBits->data() : nullptr;
    const auto bitsSize = static_cast<std::int64_t>(m_aBits ? m_aBits->size() : 0);
    std::uint8_t* const frame = m_aFrame.data();
    const auto frameSize = static_cast<std::int64_t>(m_aFrame.size());
    const std::uint8_t* const lut = m_aLut.data();

    if (src >= 0 && src + count <= bitsSize && dst >= 0 && dst + std::int64_t{3} * count <= frameSize) {
        std::uint8_t* out = frame + dst;
        for (const std::uint8_t* in = bits + src; in != bits + src + count; ++in, out += 3) {
            const std::int32_t c = *in;
            if (c == transparent) continue;
            out[2] = lut[3 * c];
            out[1] = lut[3 * c + 1];
            out[0] = lut[3 * c + 2];
        }
        return;
    }

    // A row that leaves a buffer keeps the bytes written before the first
    // index outside it; the rest of the row is dropped. Rows are placed by
    // byte offset, so a frame reaching past the right edge runs on into the
    // next buffer row.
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

void cBmpRenderer::pvClearRectangle() {
    // "Restore to background" empties the frame's rectangle to black, the
    // empty screen, and not to the GIF's background colour.
    const std::int64_t width = m_oReader->ImageWidth();
    const std::int64_t height = m_oReader->ImageHeight();
    const std::int64_t left = m_oReader->ImageLeft();
    const std::int64_t top = m_oReader->ImageTop();
    const auto size = static_cast<std::int64_t>(std::min(m_aCanvas.size(), m_lBackgroundSize));
    if (width <= 0) return;
    for (std::int64_t r = 0; r <= height - 1; ++r) {
        const std::int64_t at = left * 3 + (top + r) * m_lStride;
        if (at < 0 || at >= size) continue;
        std::memset(m_aCanvas.data() + at, 0, static_cast<std::size_t>(std::min(width * 3, size - at)));
    }
}

GifOutcome<cBmpRenderer::FrameBytes> cBmpRenderer::CurrentFrame() const {
    if (!m_oReader) return ObjectNotSet();
    if (m_aFrame.empty()) return MakeGifFailure(kFailSubscript, "Subscript out of range");
    FrameBytes frame;
    frame.data = m_aFrame.data();
    frame.size = m_aFrame.size();
    frame.width = m_oReader->ScreenWidth();
    frame.height = m_oReader->ScreenHeight();
    frame.stride = pvAlignDword(frame.width * 3);
    return frame;
}

}  // namespace marlowen
