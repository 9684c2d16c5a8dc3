// The viewer's small rules that need no window: which paths are GIF files,
// how much memory the frame table may take, and a usable window size for a
// logical screen size read from a file.
#pragma once

#include <cstdint>
#include <string>

namespace marlowen {

// A path names a GIF file when its last four characters, in capitals, are
// ".GIF". Anything else is shown as a still image.
bool IsGifPath(const std::string& path);

// The most memory the stored frame pictures may take: 1 GiB, or a quarter
// of the machine's memory when that is less. physicalBytes 0 means the
// machine's memory is not known.
std::uint64_t FrameTableBudget(std::uint64_t physicalBytes);

// The machine's physical memory in bytes, 0 when it cannot be told.
std::uint64_t PhysicalMemoryBytes();

// A window extent in pixels for an extent read from a GIF's logical screen:
// a size of zero or below (a stored value of 32768 or more reads as
// negative) gives the window's design extent, and no extent exceeds the
// screen's (when the screen's is known, above zero).
int UsableWindowExtent(std::int32_t pixels, int designPixels, int screenPixels);

}  // namespace marlowen
