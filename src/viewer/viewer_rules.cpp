/*
 * Two stateless rules that bound the viewer's memory and window size.
 */
#include "viewer/viewer_rules.h"

namespace marlowen {

std::uint64_t FrameTableBudget(std::uint64_t physicalBytes)
{
    return PictureMemoryBudget(physicalBytes);
}

int UsableWindowExtent(std::int32_t pixels, int designPixels, int screenPixels)
{
    if (pixels <= 0)
        return designPixels;
    // On a 1920-pixel screen 4000 gives 1920.
    if (screenPixels > 0 && pixels > screenPixels)
        return screenPixels;
    return pixels;
}

}  // namespace marlowen
