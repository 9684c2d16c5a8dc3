#pragma once

// A JPEG file as its decoder is given it: the markers, tables and
// entropy-coded data it decodes, without the metadata it has no use for
// (comments, EXIF, XMP, ICC profiles and the other application segments,
// but for the JFIF and Adobe ones before the first scan that tell the
// colours). A decoder that keeps every such segment in a list does work
// that grows with the square of their count, and memory ten times their
// size; here a segment left out costs a look at its length. The stream
// ends after the end-of-image marker, or after a given count of bytes, so
// that a hole of zeros where the data should end costs nothing either.
// No Qt here: the fuzzers use it alone.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "formats/picture_header.h"

namespace marlowen {

class JpegDecoderStream {
public:
    // Reads `source` from its start; at most `limit` bytes are given out
    // (PictureHeader::decoderReadBytes).
    JpegDecoderStream(ByteSource& source, std::uint64_t limit);

    // Fills `buffer` with up to `count` bytes of the stream; 0 at its end.
    std::size_t Read(std::uint8_t* buffer, std::size_t count);

    // The bytes of metadata left out so far, as long as the segments say.
    std::uint64_t Left() const { return left_; }

private:
    enum class State { Markers, Entropy, Copy, End };

    // Makes at least one more byte of the stream, unless it has ended.
    void Produce();
    void Emit(int byte);
    // Room for more before the chunk is full or the limit reached, and
    // bytes given out within it.
    std::size_t Room() const;
    void Give(const std::uint8_t* data, std::size_t count);
    // What follows an FF and its marker code.
    void Marker(int marker);

    ForwardReader in_;
    std::uint64_t limit_;
    std::uint64_t given_ = 0;
    std::uint64_t left_ = 0;
    bool scanSeen_ = false;
    State state_ = State::Markers;
    std::uint64_t copy_ = 0;  // bytes of a kept segment still to copy
    State afterCopy_ = State::Markers;
    std::vector<std::uint8_t> made_;  // made, not yet given out
    std::size_t madeAt_ = 0;
};

}  // namespace marlowen
