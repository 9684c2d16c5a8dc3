#include "gif_image.h"

#include <cstring>

namespace marlowen {

namespace {

const char* const kImageRoutine = "Image [get]";

}  // namespace

GifOutcome<QImage> Image(const cBmpRenderer& renderer) {
    const auto current = renderer.CurrentFrame();
    if (current.Failed()) return PassGifFailureOn(current.Failure(), kImageRoutine);
    const cBmpRenderer::FrameBytes& frame = current.Value();
    if (frame.width <= 0 || frame.height <= 0) return QImage();
    if (static_cast<std::uint64_t>(frame.width) * static_cast<std::uint64_t>(frame.height) * 3 >
        renderer.AllocationLimit())
        return PassGifFailureOn(MakeGifFailure(kFailOutOfMemory, "Out of memory"), kImageRoutine);

    QImage image(frame.width, frame.height, QImage::Format_RGB32);
    if (image.isNull())
        return PassGifFailureOn(MakeGifFailure(kFailOutOfMemory, "Out of memory"), kImageRoutine);

    const auto size = static_cast<std::int64_t>(frame.size);
    for (std::int32_t y = 0; y < frame.height; ++y) {
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        const std::int64_t rowStart = y * frame.stride;
        const std::int64_t rowBytes = std::int64_t{3} * frame.width;
        if (rowStart + rowBytes <= size) {
            const std::uint8_t* in = frame.data + rowStart;
            for (std::int32_t x = 0; x < frame.width; ++x, in += 3) out[x] = qRgb(in[2], in[1], in[0]);
            continue;
        }
        // A frame buffer smaller than the screen (the reader was given
        // another file after Init): what lies beyond it is black.
        auto byteAt = [&](std::int64_t at) -> int { return at < size ? frame.data[at] : 0; };
        for (std::int32_t x = 0; x < frame.width; ++x) {
            const std::int64_t at = rowStart + std::int64_t{3} * x;
            out[x] = qRgb(byteAt(at + 2), byteAt(at + 1), byteAt(at));
        }
    }
    return image;
}

}  // namespace marlowen
