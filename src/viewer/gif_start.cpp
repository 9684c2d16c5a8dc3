#include "viewer/gif_start.h"

#include "gif/bmp_renderer.h"
#include "gif/gif_image.h"
#include "gif/gif_reader.h"

namespace marlowen {

GifStart::GifStart() = default;
GifStart::~GifStart() = default;

std::unique_ptr<GifStart> StartGif(const std::string& path, std::uint64_t budget)
{
    auto start = std::make_unique<GifStart>();
    start->path = path;
    start->reader = std::make_shared<cGifReader>();
    if (!start->reader->Init(path) || !start->reader->MoveFirst())
        return nullptr;
    start->renderer = std::make_unique<cBmpRenderer>();
    const auto bound = start->renderer->Init(start->reader);
    if (bound.Failed() || !bound.Value())
        return nullptr;
    const auto first = start->renderer->MoveNext();
    if (first.Failed() || !first.Value())
        return nullptr;
    const std::int64_t width = start->renderer->ScreenWidth(), height = start->renderer->ScreenHeight();
    if (width <= 0 || height <= 0 || std::uint64_t{4} * static_cast<std::uint64_t>(width * height) > budget)
        return nullptr;
    auto picture = Image(*start->renderer);
    if (picture.Failed() || picture.Value().isNull())
        return nullptr;
    start->first = std::move(picture.Value());
    start->firstDelay = start->reader->DelayTime();
    return start;
}

}  // namespace marlowen
