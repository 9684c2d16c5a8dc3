#pragma once

// The program's own BMP decoder. Every pixel of the picture it gives is
// defined by the file or is a fixed colour: pixels that a run-length stream
// leaves unset (a jump, an early end of line or of bitmap) and pixels of a
// file cut short are palette entry 0, or black in a picture without a
// palette. The same file gives the same picture on every run. No Qt here.

#include <array>
#include <cstdint>
#include <vector>

#include "formats/picture_header.h"

namespace marlowen {

struct BmpLayout {
    std::int64_t width = 0;
    std::int64_t height = 0;  // above zero; see topDown
    bool topDown = false;      // rows stored from the top (a negative height in the file)
    int bitsPerPixel = 0;      // 1, 4, 8, 16, 24 or 32
    enum class Coding { Plain, Rle8, Rle4, BitFields } coding = Coding::Plain;
    std::uint64_t pixelsAt = 0;  // file offset of the pixel data
    std::uint64_t stride = 0;    // bytes of a stored row, uncompressed
    // Red, green and blue masks of 16- and 32-bit pixels.
    std::array<std::uint32_t, 3> masks{};
    // 256 colours 0xFFRRGGBB for pictures of 8 bits or fewer: the file's
    // palette, black where the file has no entry.
    std::vector<std::uint32_t> palette;
};

// Reads the file header and the info header (the Windows headers of 40 to
// 124 bytes, the OS/2 ones of 12 and of 16 to 64) and the palette. False for
// a header this decoder cannot take: a size of zero, an unknown compression,
// a bit depth that does not match the compression, a palette or masks that
// the file does not hold.
bool ReadBmpLayout(ByteSource& source, BmpLayout& layout);

// The fixed colour of pixels the file leaves undefined.
std::uint32_t BmpFillColor(const BmpLayout& layout);

// Decodes the pixel data into `pixels`: width x height colours 0xFFRRGGBB,
// rows from the top, each row `width` pixels long. Every pixel is written.
void DecodeBmp(ByteSource& source, const BmpLayout& layout, std::uint32_t* pixels);

// Decodes the picture shrunk to `width` x `height` (neither above the
// picture's own) by area averaging, row by row as the file is read: the
// memory it takes is that of the result and a few rows, whatever size the
// header promises, and where a file ends early the rest costs the output
// rows it covers, not its own. Rows from the top, as DecodeBmp gives them.
void DecodeBmpShrunk(ByteSource& source, const BmpLayout& layout, std::int64_t width, std::int64_t height,
                     std::uint32_t* pixels);

}  // namespace marlowen
