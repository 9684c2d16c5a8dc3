// cBmpRenderer: composes the frames a cGifReader decodes onto a 24-bit image
// of the GIF's logical screen (transparency, interlacing, disposal) and keeps
// the last composed frame for the picture hand-off (gif_image.h).
//
// Calling order: Init once, then MoveFirst, then MoveNext until it gives
// false, taking the picture after each successful MoveNext.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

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
    void pvCopyRow(std::int64_t dst, std::int64_t src, std::int32_t count);
    void pvClearRectangle();

    std::shared_ptr<cGifReader> m_oReader;
    std::int32_t m_lStride = 0;
    std::vector<std::uint8_t> m_aCanvas;
    std::vector<std::uint8_t> m_aFrame;
    // The empty screen is all zero bytes; only its size needs keeping.
    std::size_t m_lBackgroundSize = 0;
    // After a frame that leaves the screen as drawn, m_aFrame is the canvas
    // for the next one: this saves two full copies per frame.
    bool m_bCanvasIsFrame = false;

    std::shared_ptr<const std::vector<std::uint8_t>> m_aBits;
    GifLut m_aLut{};

    std::size_t m_lAllocationLimit = kGifMaxBufferBytes;
};

// The source line a routine adds when it passes a failure on.
GifFailure PassGifFailureOn(GifFailure failure, const std::string& routine);

}  // namespace marlowen
