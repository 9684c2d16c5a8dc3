#pragma once

// What a PNG file's header says, and whether the file is complete, read by
// the program alone. No Qt here: the tool and the fuzzers use it alone.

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

}  // namespace marlowen
