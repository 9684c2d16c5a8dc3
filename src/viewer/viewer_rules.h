// The viewer's small rules that need no window: how much memory the frames
// it keeps may take, and a usable window size for a logical screen size read
// from a file. Which paths are GIF files and the size a still picture's
// window opens at are the pages' (viewer_picture.h), since the page
// workers prepare the viewer's pictures too.
#pragma once

#include <cstdint>
#include <string>

#include "formats/picture_header.h"  // PhysicalMemoryBytes
#include "pages/viewer_picture.h"  // IsGifPath, FitWindowExtent

namespace marlowen {

// The most memory an animation's kept frames and their table may take: the
// memory budget of one picture (1 GiB, or a quarter of the machine's memory
// when that is less). physicalBytes 0 means the machine's memory is not known.
std::uint64_t FrameTableBudget(std::uint64_t physicalBytes);

// A window extent in pixels for an extent read from a GIF's logical screen
// (0 to 65535): a size of zero or below gives the window's design extent,
// and no extent exceeds the screen's (when the screen's is known, above
// zero).
int UsableWindowExtent(std::int32_t pixels, int designPixels, int screenPixels);

}  // namespace marlowen
