#include "viewer/viewer_rules.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace marlowen {

bool IsGifPath(const std::string& path)
{
    if (path.size() < 4)
        return false;
    std::string ending = path.substr(path.size() - 4);
    for (char& c : ending)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return ending == ".GIF";
}

std::uint64_t FrameTableBudget(std::uint64_t physicalBytes)
{
    return PictureMemoryBudget(physicalBytes);
}

int UsableWindowExtent(std::int32_t pixels, int designPixels, int screenPixels)
{
    if (pixels <= 0)
        return designPixels;
    if (screenPixels > 0 && pixels > screenPixels)
        return screenPixels;
    return pixels;
}

WindowExtent FitWindowExtent(int naturalWidth, int naturalHeight, int availableWidth, int availableHeight)
{
    if (naturalWidth <= 0 || naturalHeight <= 0 || availableWidth <= 0 || availableHeight <= 0)
        return {naturalWidth, naturalHeight};
    if (naturalWidth <= availableWidth && naturalHeight <= availableHeight)
        return {naturalWidth, naturalHeight};
    const double scale = std::min(static_cast<double>(availableWidth) / naturalWidth,
                                  static_cast<double>(availableHeight) / naturalHeight);
    const auto side = [scale](int natural, int available) {
        return std::clamp(static_cast<int>(std::lround(natural * scale)), 1, available);
    };
    return {side(naturalWidth, availableWidth), side(naturalHeight, availableHeight)};
}

}  // namespace marlowen
