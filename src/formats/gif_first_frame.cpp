#include "formats/gif_first_frame.h"

#include <algorithm>
#include <limits>

#include "gif/bmp_renderer.h"
#include "gif/gif_image.h"
#include "gif/gif_reader.h"

namespace marlowen {

GifFirstFrame::GifFirstFrame() = default;
GifFirstFrame::~GifFirstFrame() = default;

void KeepGifWithinBudget(cGifReader& reader, cBmpRenderer& renderer, const PictureBudget& budget)
{
    const std::uint64_t most = std::numeric_limits<std::size_t>::max();
    reader.SetAllocationLimit(static_cast<std::size_t>(std::min({most, budget.pixels, budget.bytes / 8})));
    renderer.SetAllocationLimit(static_cast<std::size_t>(std::min(most, budget.bytes)));
}

std::unique_ptr<GifFirstFrame> ComposeGifFirstFrame(const std::string& path, const PictureBudget& budget)
{
    const PictureHeader header = ReadPictureHeader(path, budget);
    if (header.format != PictureFormat::Gif || !WithinBudget(header, budget))
        return nullptr;
    auto frame = std::make_unique<GifFirstFrame>();
    frame->reader = std::make_shared<cGifReader>();
    frame->renderer = std::make_unique<cBmpRenderer>();
    KeepGifWithinBudget(*frame->reader, *frame->renderer, budget);
    if (!frame->reader->Init(path) || !frame->reader->MoveFirst())
        return nullptr;
    // The file may have changed since its header was read.
    if (frame->reader->ScreenWidth() != header.width || frame->reader->ScreenHeight() != header.height)
        return nullptr;
    const auto bound = frame->renderer->Init(frame->reader);
    if (bound.Failed() || !bound.Value())
        return nullptr;
    const auto first = frame->renderer->MoveNext();
    if (first.Failed() || !first.Value())
        return nullptr;
    auto picture = Image(*frame->renderer);
    if (picture.Failed() || picture.Value().isNull())
        return nullptr;
    frame->picture = std::move(picture.Value());
    frame->delay = frame->reader->DelayTime();
    return frame;
}

}  // namespace marlowen
