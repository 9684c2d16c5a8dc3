#pragma once

// What a WebP file's header says, and whether the file is complete, read
// by the program alone. No Qt here: the tool and the fuzzers use it alone.

#include <cstddef>
#include <cstdint>

#include "formats/picture_header.h"

namespace marlowen {

// Whether `start` holds "RIFF", a length and "WEBP" (12 bytes).
bool IsWebpSignature(const std::uint8_t* start, std::size_t count);

// The RIFF length of a file starting with the 12 bytes `head`: the bytes
// that follow its first 8.
inline std::uint32_t WebpRiffSize(const std::uint8_t* head)
{
    return std::uint32_t{head[4]} | std::uint32_t{head[5]} << 8 | std::uint32_t{head[6]} << 16 |
           std::uint32_t{head[7]} << 24;
}

// Where an animation's first frame lies on its canvas, and where in the
// file its chunks are (its bitstream, and the alpha of a lossy one).
struct WebpFirstFrame {
    std::int64_t left = 0, top = 0, width = 0, height = 0;
    std::uint64_t chunksAt = 0, chunksEnd = 0;
};

// The size of the picture, still (VP8, VP8L, or VP8X with one of them) or
// the canvas of an animation whose first frame (ANMF) it holds, from the
// chunks up to the first bitstream: their count and bytes bounded by the
// budget. A bitstream whose size differs from its canvas or frame, or a
// frame outside its canvas, makes a Damaged header. For a usable animation,
// `first` is given its first frame.
PictureHeader ReadWebpHeader(ByteSource& file, const PictureBudget& budget, WebpFirstFrame* first = nullptr);

// Whether the RIFF length matches the file's length and the chunks chain
// from the first to the file's end.
bool IsWebpComplete(ByteSource& file);

// The bytes of a file the decoder is given: those the RIFF length holds,
// and no more than the file has.
std::uint64_t WebpRiffBytes(std::uint32_t riffSize, std::uint64_t fileSize);

}  // namespace marlowen
