#pragma once

// A PNG file as the toolkit's decoder is given it: every chunk but the
// text ones (tEXt, zTXt, iTXt), which the decoder would read whole into
// memory, inflated, however many megabytes of them a file holds. The
// stream ends after the last chunk (IEND), and where the chunks before the
// first pixel data (IDAT) exceed the budget's segments or bytes before
// the first pixel: the decoder then finds the file cut off and refuses it.
// No Qt here: the fuzzers use it alone.

#include <cstddef>
#include <cstdint>

#include "formats/picture_header.h"

namespace marlowen {

// Whether `data` starts with the PNG signature (8 bytes).
bool IsPngSignature(const std::uint8_t* data, std::size_t size);

class PngDecoderStream {
public:
    PngDecoderStream(ByteSource& source, const PictureBudget& budget);

    // Fills `buffer` with up to `count` bytes of the stream; 0 at its end.
    std::size_t Read(std::uint8_t* buffer, std::size_t count);

    // The bytes of text chunks left out so far, as long as they say.
    std::uint64_t Left() const { return left_; }

private:
    // Reads the next chunk's length and type, and leaves it out or starts
    // to copy it; false at the end.
    bool NextChunk();

    ForwardReader in_;
    std::uint64_t bytesBeforePixels_;
    std::int32_t chunksBeforePixels_;
    std::int32_t chunks_ = 0;
    bool pixelsSeen_ = false;
    bool started_ = false;
    bool ended_ = false;
    bool last_ = false;  // the chunk being copied is IEND
    std::uint8_t head_[8] = {};
    std::size_t headAt_ = 8;   // bytes of head_ still to give out from here
    std::uint64_t copy_ = 0;   // bytes of the current chunk still to copy
    std::uint64_t left_ = 0;
};

}  // namespace marlowen
