/*
 * Turns the first frame of a GIF into a picture by way of header check, reader, renderer and
 * image, each step needing the one before. The first failure returns null and drops what was
 * built. Reader and renderer share one decoding state and stay in the result beside the picture.
 */
#include "pages/gif_first_frame.h"

#include <algorithm>

#include "gif/bmp_renderer.h"
#include "gif/gif_image.h"
#include "gif/gif_reader.h"

namespace marlowen {

GifFirstFrame::GifFirstFrame() = default;
GifFirstFrame::~GifFirstFrame() = default;

std::unique_ptr<GifFirstFrame> ComposeGifFirstFrame(const std::string& path, const PictureBudget& budget)
{
    const PictureHeader header = ReadPictureHeader(path, budget);
    // Refuses an oversized picture before a reader is even created.
    if (header.format != PictureFormat::Gif || !WithinBudget(header, budget))
        return nullptr;
    auto frame = std::make_unique<GifFirstFrame>();
    frame->reader = std::make_shared<cGifReader>();
    // The colour indices of a frame larger than the screen are bounded by
    // the same budget.
    frame->reader->SetAllocationLimit(static_cast<std::size_t>(
        std::min<std::uint64_t>(kGifMaxBufferBytes, std::min(budget.pixels, budget.bytes / 8))));
    if (!frame->reader->Init(path) || !frame->reader->MoveFirst())
        return nullptr;
    // The file may have changed since its header was read.
    if (frame->reader->ScreenWidth() != header.width || frame->reader->ScreenHeight() != header.height)
        return nullptr;
    frame->renderer = std::make_unique<cBmpRenderer>();
    const auto bound = frame->renderer->Init(frame->reader);
    if (bound.Failed() || !bound.Value())
        return nullptr;
    // The call can fail outright or succeed with false, so both are tested, Failed() first.
    const auto first = frame->renderer->MoveNext();
    if (first.Failed() || !first.Value())
        return nullptr;
    auto picture = Image(*frame->renderer);
    if (picture.Failed() || picture.Value().isNull())
        return nullptr;
    frame->picture = std::move(picture.Value());
    // The delay belongs to the frame read last, so it must be taken before the reader moves on.
    frame->delay = frame->reader->DelayTime();
    return frame;
}

}  // namespace marlowen
