#include "bmp_renderer.h"

#include <algorithm>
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

    // Sides are 0 to 65535 pixels, so the sizes below fit in 64 bits.
    m_lStride = pvAlignDword(m_oReader->ScreenWidth() * 3);
    const std::uint64_t bytes = static_cast<std::uint64_t>(m_lStride) * static_cast<std::uint32_t>(m_oReader->ScreenHeight()) + 1;
    if (bytes > m_lAllocationLimit) return PassGifFailureOn(OutOfMemory(), "Init");
    // A frame composed before stays the picture until the next one is
    // composed. Otherwise the black screen is made now; its pages are only
    // taken as the frames are drawn on it.
    if (!m_bHasFrame && (m_aFrame.size() != bytes || !m_bFrameIsBlack)) {
        if (!m_aFrame.Allocate(static_cast<std::size_t>(bytes))) return PassGifFailureOn(OutOfMemory(), "Init");
        m_bFrameIsBlack = true;
    }
    m_lScreenBytes = static_cast<std::size_t>(bytes);
    m_lScreenWidth = m_oReader->ScreenWidth();
    m_lScreenHeight = m_oReader->ScreenHeight();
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
    switch (m_eRestore) {
        case Restore::None:
            break;
        case Restore::Black:
            if (!m_bFrameIsBlack) std::memset(m_aFrame.data(), 0, m_aFrame.size());
            m_bFrameIsBlack = true;
            break;
        case Restore::Background:
            pvClearRectangle(m_uDisposed);
            break;
        case Restore::Previous:
            pvPutBackCovered(m_uDisposed);
            break;
    }
    m_eRestore = Restore::None;
    return true;
}

cBmpRenderer::Rectangle cBmpRenderer::pvOnScreen(std::int64_t left, std::int64_t top, std::int64_t width,
                                                 std::int64_t height) const {
    // Frames are clipped to the logical screen: what lies right of it or
    // below it is not drawn, and a frame placed wholly outside draws nothing.
    Rectangle rect;
    rect.left = std::min<std::int64_t>(left, m_lScreenWidth);
    rect.top = std::min<std::int64_t>(top, m_lScreenHeight);
    rect.width = std::max<std::int64_t>(0, std::min<std::int64_t>(left + width, m_lScreenWidth) - rect.left);
    rect.height = std::max<std::int64_t>(0, std::min<std::int64_t>(top + height, m_lScreenHeight) - rect.top);
    return rect;
}

void cBmpRenderer::MergeCurrentImage() {
    // The frame starts as the screen; when that cannot be made, the frame
    // is composed onto what it holds.
    const bool prepared = pvPrepareFrame();
    if (prepared) m_bHasFrame = !m_aFrame.empty();
    if (!m_oReader) return;
    // The screen the frame is composed on must be the one Init made.
    if (m_aFrame.size() != m_lScreenBytes) return;

    const std::int32_t disposal = m_oReader->DisposalMethod();
    const std::int32_t left = m_oReader->ImageLeft();
    const std::int32_t top = m_oReader->ImageTop();
    const std::int32_t width = m_oReader->ImageWidth();
    const std::int32_t height = m_oReader->ImageHeight();
    const Rectangle visible = pvOnScreen(left, top, width, height);

    // What the frame covers is kept when the next screen needs it back
    // ("restore to previous"); "restore to background" needs nothing kept.
    Restore restore = Restore::None;
    if (prepared && disposal == kDisposeToPrevious) {
        if (pvSaveCovered(visible)) restore = Restore::Previous;
    } else if (prepared && disposal == kDisposeToBackground) {
        restore = Restore::Background;
    }
    m_uDisposed = visible;

    // Rows come in stored order; an interlaced frame stores every eighth row
    // from 0, then every eighth from 4, every fourth from 2, every second
    // from 1. Pass p places rows start, start + step, ...
    const std::int32_t transparent = m_oReader->IsTransparent() ? m_oReader->TransparentIndex() : -1;
    for (std::size_t c = 0; c < 256; ++c) m_aPalette[c] = {m_aLut[3 * c + 2], m_aLut[3 * c + 1], m_aLut[3 * c], 0};
    m_lTransparent = transparent;
    const std::int32_t firstPass = m_oReader->IsInterlaced() ? 3 : -1;
    const std::int32_t lastPass = m_oReader->IsInterlaced() ? 0 : -1;
    if (visible.width > 0 && visible.height > 0) {
        m_bComposingOnBlack = m_bFrameIsBlack;
        m_bFrameIsBlack = false;
        std::int64_t k = 0;
        for (std::int32_t p = firstPass; p >= lastPass; --p) {
            const std::int32_t step = std::min(GifPow2(p + 1), 8);
            const std::int32_t start = GifPow2(p) % 8;
            for (std::int64_t r = start; r <= height - 1; r += step, ++k) {
                const std::int64_t y = top + r;
                if (y >= visible.top + visible.height) continue;  // below the screen
                pvCopyRow(visible.left * 3 + y * m_lStride, k * width + (visible.left - left),
                          static_cast<std::int32_t>(visible.width));
            }
        }
    }
    m_eRestore = restore;
}

bool cBmpRenderer::pvSaveCovered(const Rectangle& rect) {
    const auto rowBytes = static_cast<std::size_t>(rect.width * 3);
    if (!m_aSaved.Reuse(rowBytes * static_cast<std::size_t>(rect.height), 0)) return false;
    std::uint8_t* saved = m_aSaved.data();
    for (std::int64_t y = rect.top; y < rect.top + rect.height; ++y, saved += rowBytes)
        std::memcpy(saved, m_aFrame.data() + rect.left * 3 + y * m_lStride, rowBytes);
    return true;
}

void cBmpRenderer::pvPutBackCovered(const Rectangle& rect) {
    const auto rowBytes = static_cast<std::size_t>(rect.width * 3);
    if (m_aSaved.size() < rowBytes * static_cast<std::size_t>(rect.height)) return;
    const std::uint8_t* saved = m_aSaved.data();
    for (std::int64_t y = rect.top; y < rect.top + rect.height; ++y, saved += rowBytes)
        std::memcpy(m_aFrame.data() + rect.left * 3 + y * m_lStride, saved, rowBytes);
}

// Copies `count` pixels of the frame's stored rows from `src` on to the
// screen at byte `dst`; the caller has clipped them to the screen.
void cBmpRenderer::pvCopyRow(std::int64_t dst, std::int64_t src, std::int32_t count) {
    if (count <= 0) return;
    const std::uint8_t* const bits = m_aBits ? m_aBits->data() : nullptr;
    const auto bitsSize = static_cast<std::int64_t>(m_aBits ? m_aBits->size() : 0);
    const auto frameSize = static_cast<std::int64_t>(m_aFrame.size());
    if (src < 0 || dst < 0 || dst + std::int64_t{3} * count > frameSize) return;
    if (src + count > bitsSize) {
        // Pixels the frame's data never reached are index 0.
        const std::int64_t held = std::max<std::int64_t>(bitsSize - src, 0);
        pvCopyRow(dst, src, static_cast<std::int32_t>(held));
        pvFillRow(dst + 3 * held, static_cast<std::int32_t>(count - held));
        return;
    }

    const std::int32_t transparent = m_lTransparent;
    const auto* const palette = m_aPalette.data();
    const std::uint8_t* in = bits + src;
    const std::uint8_t* const end = in + count;
    std::uint8_t* out = m_aFrame.data() + dst;
    if (transparent < 0 || !std::memchr(in, transparent, static_cast<std::size_t>(count))) {
        // Each pixel is stored as four bytes, the fourth of which the next
        // pixel overwrites; the last one is stored as three.
        for (; in != end - 1; ++in, out += 3) std::memcpy(out, palette[*in].data(), 4);
        std::memcpy(out, palette[*in].data(), 3);
        return;
    }
    for (; in != end; ++in, out += 3) {
        if (*in == transparent) continue;
        std::memcpy(out, palette[*in].data(), 3);
    }
}

// Puts `count` pixels of index 0 on the screen at byte `dst`. Black on a
// screen that was black before the frame leaves its pages as they are.
void cBmpRenderer::pvFillRow(std::int64_t dst, std::int32_t count) {
    if (m_lTransparent == 0) return;
    const std::array<std::uint8_t, 4>& colour = m_aPalette[0];
    if (m_bComposingOnBlack && colour[0] == 0 && colour[1] == 0 && colour[2] == 0) return;
    std::uint8_t* out = m_aFrame.data() + dst;
    for (std::int32_t i = 0; i < count; ++i, out += 3) std::memcpy(out, colour.data(), 3);
}

void cBmpRenderer::pvClearRectangle(const Rectangle& rect) {
    // "Restore to background" empties the frame's rectangle to black, the
    // empty screen, and not to the GIF's background colour.
    for (std::int64_t y = rect.top; y < rect.top + rect.height; ++y)
        std::memset(m_aFrame.data() + rect.left * 3 + y * m_lStride, 0, static_cast<std::size_t>(rect.width * 3));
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
