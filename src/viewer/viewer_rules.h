// The viewer's small rules that need no window: which paths are GIF files,
// how much memory the frame table may take, and a usable window size for a
// logical screen size read from a file.
#pragma once

#include <cstdint>
#include <string>

#include "pages/picture_header.h"  // PhysicalMemoryBytes

namespace marlowen {

// A path names a GIF file when its last four characters, in capitals, are
// ".GIF". Anything else is shown as a still image.
bool IsGifPath(const std::string& path);

// The most memory the stored frame pictures may take: the memory budget of
// one picture (1 GiB, or a quarter of the machine's memory when that is
// less). physicalBytes 0 means the machine's memory is not known.
std::uint64_t FrameTableBudget(std::uint64_t physicalBytes);

// A window extent in pixels for an extent read from a GIF's logical screen:
// a size of zero or below (a stored value of 32768 or more reads as
// negative) gives the window's design extent, and no extent exceeds the
// screen's (when the screen's is known, above zero).
int UsableWindowExtent(std::int32_t pixels, int designPixels, int screenPixels);

// The size a picture's window opens at: the picture's natural size, or, when
// that does not fit into the available area, the largest size of the same
// shape that does (each side at least one pixel). Sizes of zero or below
// are returned as they are.
struct WindowExtent {
    int width = 0;
    int height = 0;
    bool operator==(const WindowExtent&) const = default;
};
WindowExtent FitWindowExtent(int naturalWidth, int naturalHeight, int availableWidth, int availableHeight);

}  // namespace marlowen
