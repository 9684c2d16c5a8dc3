#pragma once

// What a PNG file's header says, and whether the file is complete, read by
// the program alone. No Qt here: the tool and the fuzzers use it alone.

#include <cstdint>
#include <vector>

#include "formats/picture_header.h"

namespace marlowen {

// The IHDR chunk, and the chunks up to the first pixel data (IDAT): their
// count and bytes bounded by the budget, the orientation of an eXIf chunk
// among them. Invalid IHDR values, a chunk no reader takes or a palette
// picture without its palette make a Damaged header.
PictureHeader ReadPngHeader(ByteSource& file, const PictureBudget& budget);

// Whether the file starts with the signature and ends with the IEND chunk,
// its 12 bytes whole.
bool IsPngComplete(ByteSource& file);

// The first frame of an animated PNG whose default image is not part of
// its animation, as a still PNG of its own: the chunks before the pixels
// but the animation's and the text ones, the frame's fdAT chunks as IDAT,
// and IEND. Empty for any other file, and for a first frame that does not
// cover the whole picture from its top left corner, as it must: such a
// file shows its default image. Holds no more than the file's bytes.
std::vector<std::uint8_t> PngFirstFrame(ByteSource& file, const PictureBudget& budget);

}  // namespace marlowen
