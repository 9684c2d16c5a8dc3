// cBmpRenderer: composes the frames a cGifReader decodes onto a 24-bit image
// of the GIF's logical screen (transparency, interlacing, disposal) and keeps
// the last composed frame for the picture hand-off (gif_image.h).
//
// Calling order: Init once, then MoveFirst, then MoveNext until it gives
// false, taking the picture after each successful MoveNext.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "gif_buffer.h"
#include "gif_failure.h"
#include "gif_reader.h"

namespace marlowen {

class cBmpRenderer {
public:
    // The bytes of the last composed frame: rows from the top down, `stride`
    // bytes each, pixel (x, y) at y * stride + 3x as blue, green, red. The
    // pointer is valid until the renderer composes again or is destroyed.
    struct FrameBytes {
        const std::uint8_t* data = nullptr;
        std::size_t size = 0;
        std::int32_t width = 0;
        std::int32_t height = 0;
        std::int64_t stride = 0;
    };

    cBmpRenderer() = default;
    cBmpRenderer(const cBmpRenderer&) = delete;
    cBmpRenderer& operator=(const cBmpRenderer&) = delete;

    // Binds the reader (shared with the caller) and makes the screen black.
    GifOutcome<bool> Init(std::shared_ptr<cGifReader> reader);
    // Rewinds the reader and empties the screen; the last composed frame stays.
    GifOutcome<bool> MoveFirst();
    // Reads and decodes the next frame and composes it.
    GifOutcome<bool> MoveNext();
    // Composes the reader's current frame. Never fails: a step that cannot
    // be done is left out and the next one runs.
    void MergeCurrentImage();

    const std::shared_ptr<cGifReader>& Reader() const { return m_oReader; }
    // The reader's values; 0 and true while no reader is bound.
    std::int32_t ScreenWidth() const { return m_oReader ? m_oReader->ScreenWidth() : 0; }
    std::int32_t ScreenHeight() const { return m_oReader ? m_oReader->ScreenHeight() : 0; }
    bool Eof() const { return m_oReader ? m_oReader->Eof() : true; }

    // The last composed frame at the reader's logical screen size; fails
    // while no frame has been composed.
    GifOutcome<FrameBytes> CurrentFrame() const;

    // Lowers (or restores) the largest screen buffer Init may allocate.
    void SetAllocationLimit(std::size_t bytes) { m_lAllocationLimit = bytes; }
    std::size_t AllocationLimit() const { return m_lAllocationLimit; }

private:
    // What the screen the next frame starts from is, besides the last
    // composed frame: the screen is never kept in a buffer of its own, it is
    // made from the frame when the next frame is composed. Until then the
    // frame stays as it was composed, for the picture.
    enum class Restore {
        None,        // the frame as it is
        Black,       // an empty screen (after Init and MoveFirst)
        Background,  // the frame's rectangle made black (disposal 2)
        Previous,    // the bytes the frame covered put back (disposal 3)
    };
    // Pixels of the screen.
    struct Rectangle {
        std::int64_t left = 0, top = 0, width = 0, height = 0;
    };

    bool pvPrepareFrame();
    Rectangle pvOnScreen(std::int64_t left, std::int64_t top, std::int64_t width, std::int64_t height) const;
    bool pvSaveCovered(const Rectangle& rect);
    void pvPutBackCovered(const Rectangle& rect);
    void pvCopyRow(std::int64_t dst, std::int64_t src, std::int32_t count);
    void pvFillRow(std::int64_t dst, std::int32_t count);
    void pvClearRectangle(const Rectangle& rect);

    std::shared_ptr<cGifReader> m_oReader;
    std::int32_t m_lStride = 0;
    // The last composed frame, m_lScreenBytes long once composed again.
    GifBuffer m_aFrame;
    bool m_bHasFrame = false;
    bool m_bFrameIsBlack = false;  // nothing written since it was made
    bool m_bComposingOnBlack = false;  // so it was before the frame now composed
    std::size_t m_lScreenBytes = 0;
    std::int32_t m_lScreenWidth = 0, m_lScreenHeight = 0;  // as Init found them

    Restore m_eRestore = Restore::Black;
    Rectangle m_uDisposed;  // the part of the screen the last frame covered
    GifBuffer m_aSaved;     // the bytes under it, row after row, for Previous

    std::shared_ptr<const GifBuffer> m_aBits;
    GifLut m_aLut{};
    // The frame's colour table as the frame's bytes (blue, green, red) and
    // a fourth, and its transparent index (-1 for none).
    std::array<std::array<std::uint8_t, 4>, 256> m_aPalette{};
    std::int32_t m_lTransparent = -1;

    std::size_t m_lAllocationLimit = kGifMaxBufferBytes;
};

// The source line a routine adds when it passes a failure on.
GifFailure PassGifFailureOn(GifFailure failure, const std::string& routine);

}  // namespace marlowen
