#include "viewer/gif_start.h"

#include <algorithm>

#include "gif/bmp_renderer.h"
#include "gif/gif_reader.h"
#include "formats/decode_budget.h"
#include "formats/gif_first_frame.h"

namespace marlowen {

// Defined where cBmpRenderer is complete, which the unique_ptr member needs to delete it.
GifStart::GifStart() = default;
GifStart::~GifStart() = default;

std::unique_ptr<GifStart> StartGif(const std::string& path, std::uint64_t budget)
{
    PictureBudget limits = DefaultPictureBudget();
    limits.bytes = budget;
    // The first frame is decoded in its turn with every other decode of the
    // program; the frames played afterwards are the viewer's own.
    DecodeBudget& decodes = ProgramDecodeBudget();
    const PictureHeader header = ReadPictureHeader(path, limits);
    DecodeBudget::Reservation turn = decodes.Reserve(std::min(decodes.Bytes(), DecodeMemory(header, 0, 0)));
    std::unique_ptr<GifFirstFrame> first = ComposeGifFirstFrame(path, limits);
    turn.Release();
    if (!first)
        return nullptr;
    auto start = std::make_unique<GifStart>();
    start->path = path;
    start->reader = std::move(first->reader);
    start->renderer = std::move(first->renderer);
    start->first = std::move(first->picture);
    start->firstDelay = first->delay;
    return start;
}

}  // namespace marlowen
