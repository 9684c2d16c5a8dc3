#include "formats/webp_header.h"

#include <algorithm>
#include <cstring>

namespace marlowen {

namespace {

// The chunks the completeness check follows at most: an animation keeps
// one a frame, and no animation a person made has this many.
constexpr int kMostChunks = 1 << 16;

// The sizes of a bitstream's header that are read: a lossy frame's tag,
// start code and size, a lossless one's signature and size.
constexpr std::uint32_t kLossyHead = 10;
constexpr std::uint32_t kLosslessHead = 5;
// An ANMF chunk's frame header, before the frame's own chunks.
constexpr std::uint32_t kFrameHead = 16;

// VP8X flags.
constexpr std::uint8_t kAlphaFlag = 0x10;
constexpr std::uint8_t kAnimationFlag = 0x02;

std::uint32_t Le24(const std::uint8_t* p)
{
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16;
}

std::uint32_t Le32(const std::uint8_t* p)
{
    return Le24(p) | std::uint32_t{p[3]} << 24;
}

bool Is(const std::uint8_t* fourcc, const char* name)
{
    return std::memcmp(fourcc, name, 4) == 0;
}

PictureHeader Faulty(HeaderFault fault)
{
    PictureHeader header;
    header.format = PictureFormat::Webp;
    header.fault = fault;
    return header;
}

// One frame's bitstream as its chunk header tells it.
struct Bitstream {
    HeaderFault fault = HeaderFault::None;
    std::int64_t width = 0;
    std::int64_t height = 0;
    bool lossless = false;
};

// Reads the size of the VP8 or VP8L bitstream whose chunk (of `size`
// bytes) has its data at `at`.
Bitstream ReadBitstream(ByteSource& file, std::uint64_t at, std::uint32_t size, bool lossless)
{
    Bitstream b;
    b.lossless = lossless;
    std::uint8_t d[kLossyHead];
    const std::uint32_t need = lossless ? kLosslessHead : kLossyHead;
    if (size < need) {
        b.fault = HeaderFault::Damaged;
        return b;
    }
    if (file.ReadAt(at, d, need) != need) {
        b.fault = HeaderFault::Ended;
        return b;
    }
    if (lossless) {
        // The signature, then 14 bits of width - 1, 14 of height - 1, the
        // alpha hint and a 3-bit version, which is 0.
        const std::uint32_t bits = Le32(d + 1);
        if (d[0] != 0x2F || bits >> 29 != 0) {
            b.fault = HeaderFault::Damaged;
            return b;
        }
        b.width = (bits & 0x3FFF) + 1;
        b.height = (bits >> 14 & 0x3FFF) + 1;
        return b;
    }
    // The frame tag: a key frame (bit 0 clear), a version up to 3, shown
    // (bit 4), and the first partition's length, which the chunk holds;
    // then the start code and the 14-bit sizes. The two bits above each
    // size ask for the picture to be scaled up on display; the decoder
    // leaves that out, and so does this program.
    const std::uint32_t tag = Le24(d);
    const bool keyFrame = (tag & 1) == 0;
    const std::uint32_t version = tag >> 1 & 7;
    const bool shown = (tag >> 4 & 1) != 0;
    const std::uint32_t partition = tag >> 5;
    if (!keyFrame || version > 3 || !shown || partition >= size || d[3] != 0x9D || d[4] != 0x01 || d[5] != 0x2A) {
        b.fault = HeaderFault::Damaged;
        return b;
    }
    b.width = (d[6] | d[7] << 8) & 0x3FFF;
    b.height = (d[8] | d[9] << 8) & 0x3FFF;
    if (b.width == 0 || b.height == 0)
        b.fault = HeaderFault::Damaged;
    return b;
}

// What libwebp holds to decode one frame: a lossy frame's YUV planes (and
// its alpha plane), a lossless one's ARGB pixels, and the picture it
// writes them into.
std::uint64_t FrameBytes(std::int64_t width, std::int64_t height, bool lossless, bool alpha)
{
    const auto w = static_cast<std::uint64_t>(width);
    const auto h = static_cast<std::uint64_t>(height);
    const std::uint64_t planes = lossless ? 4 * w * h : w * h + 2 * ((w + 1) / 2) * ((h + 1) / 2) + (alpha ? w * h : 0);
    return planes + 4 * w * h;
}


}  // namespace

// The file's bytes the decoder is given: those the RIFF length holds, and
// no more than the file has. The toolkit's reader reads them all into
// memory.
std::uint64_t WebpRiffBytes(std::uint32_t riffSize, std::uint64_t fileSize)
{
    return std::min<std::uint64_t>(std::uint64_t{riffSize} + 8, fileSize);
}

bool IsWebpSignature(const std::uint8_t* start, std::size_t count)
{
    return count >= 12 && std::memcmp(start, "RIFF", 4) == 0 && std::memcmp(start + 8, "WEBP", 4) == 0;
}

PictureHeader ReadWebpHeader(ByteSource& file, const PictureBudget& budget, WebpFirstFrame* frame)
{
    std::uint8_t head[12 + 8];
    const std::size_t got = file.ReadAt(0, head, sizeof head);
    if (!IsWebpSignature(head, got))
        return Faulty(HeaderFault::Damaged);
    if (got < sizeof head)
        return Faulty(HeaderFault::Ended);
    const std::uint32_t riffSize = Le32(head + 4);
    // "WEBP" and one chunk header at the least.
    if (riffSize < 4 + 8)
        return Faulty(HeaderFault::Damaged);
    const std::uint64_t riffEnd = std::uint64_t{riffSize} + 8;
    const std::uint64_t fileSize = file.Size();

    PictureHeader header;
    header.format = PictureFormat::Webp;
    header.scans = 1;
    const std::uint8_t* first = head + 12;
    const std::uint32_t firstSize = Le32(first + 4);
    if (20 + std::uint64_t{firstSize} > riffEnd)
        return Faulty(HeaderFault::Damaged);
    if (Is(first, "VP8 ") || Is(first, "VP8L")) {
        // A still picture and nothing else.
        const bool lossless = Is(first, "VP8L");
        const Bitstream b = ReadBitstream(file, 20, firstSize, lossless);
        if (b.fault != HeaderFault::None)
            return Faulty(b.fault);
        header.width = b.width;
        header.height = b.height;
        // A lossy picture without VP8X has no alpha plane; the picture
        // decoded is copied into the screen's format.
        header.decoderBytes = FrameBytes(b.width, b.height, lossless, false) + 4 * header.Pixels() +
                              WebpRiffBytes(riffSize, fileSize);
        return header;
    }
    if (!Is(first, "VP8X"))
        return Faulty(HeaderFault::Damaged);

    // The extended format: flags and the canvas, then chunks up to the
    // first bitstream: a still picture's (after its alpha, ICC profile and
    // metadata), or the first frame's in an animation.
    std::uint8_t x[10];
    if (firstSize != sizeof x)
        return Faulty(HeaderFault::Damaged);
    if (file.ReadAt(20, x, sizeof x) != sizeof x)
        return Faulty(HeaderFault::Ended);
    const std::uint8_t flags = x[0];
    const bool animated = (flags & kAnimationFlag) != 0;
    const bool alpha = (flags & kAlphaFlag) != 0;
    const std::int64_t canvasWidth = std::int64_t{Le24(x + 4)} + 1;
    const std::int64_t canvasHeight = std::int64_t{Le24(x + 7)} + 1;
    if (canvasWidth * canvasHeight > std::int64_t{UINT32_MAX})
        return Faulty(HeaderFault::Damaged);  // libwebp refuses such a canvas
    header.width = canvasWidth;
    header.height = canvasHeight;

    // The EXIF chunk (flag 0x08) may hold an orientation. The pixels of a
    // WebP are stored as they are shown: libwebp and the toolkit's reader
    // built on it pass the EXIF data over, so the picture a viewer shows is
    // the stored one, and so is this program's.
    std::uint64_t at = 30;
    std::int32_t chunks = 1;  // VP8X
    // The frame being looked into: its chunks end at frameEnd.
    std::uint64_t frameEnd = 0;
    std::int64_t frameLeft = 0, frameTop = 0, frameWidth = 0, frameHeight = 0;
    std::uint64_t frameChunksAt = 0;
    for (;;) {
        if (at + 8 > budget.bytesBeforePixels)
            return Faulty(HeaderFault::TooMuchBeforePixels);
        const std::uint64_t end = frameEnd != 0 ? frameEnd : riffEnd;
        if (at + 8 > end)
            return Faulty(HeaderFault::Damaged);  // the RIFF, or the frame, holds no bitstream
        std::uint8_t c[8 + kFrameHead];
        const std::size_t read = file.ReadAt(at, c, sizeof c);
        if (read < 8)
            return Faulty(HeaderFault::Ended);
        const std::uint32_t size = Le32(c + 4);
        if (at + 8 + size > end)
            return Faulty(HeaderFault::Damaged);
        const bool lossy = Is(c, "VP8 ");
        if (lossy || Is(c, "VP8L")) {
            if (animated && frameEnd == 0)
                return Faulty(HeaderFault::Damaged);  // an animation's pictures are in its frames
            const Bitstream b = ReadBitstream(file, at + 8, size, !lossy);
            if (b.fault != HeaderFault::None)
                return Faulty(b.fault);
            if (!animated) {
                if (b.width != canvasWidth || b.height != canvasHeight)
                    return Faulty(HeaderFault::Damaged);
                header.decoderBytes = FrameBytes(b.width, b.height, b.lossless, alpha) + 4 * header.Pixels() +
                                      WebpRiffBytes(riffSize, fileSize);
                return header;
            }
            if (b.width != frameWidth || b.height != frameHeight)
                return Faulty(HeaderFault::Damaged);
            if (frame) {
                frame->left = frameLeft;
                frame->top = frameTop;
                frame->width = frameWidth;
                frame->height = frameHeight;
                frame->chunksAt = frameChunksAt;
                frame->chunksEnd = frameEnd;
            }
            // The first frame is decoded alone from a copy of its chunks
            // (no more than the file's bytes), copied into the screen's
            // format and put on the canvas.
            header.decoderBytes = FrameBytes(b.width, b.height, b.lossless, alpha) +
                                  4 * static_cast<std::uint64_t>(b.width * b.height) + 4 * header.Pixels() +
                                  WebpRiffBytes(riffSize, fileSize);
            return header;
        }
        // The chunks before the picture are counted, the picture's is not.
        if (++chunks > budget.segmentsBeforePixels)
            return Faulty(HeaderFault::TooManySegments);
        if (Is(c, "ANMF")) {
            if (!animated || frameEnd != 0)
                return Faulty(HeaderFault::Damaged);
            if (size < kFrameHead + 8)
                return Faulty(HeaderFault::Damaged);
            if (read < sizeof c)
                return Faulty(HeaderFault::Ended);
            // The frame's place (in pairs of pixels) and size, which the
            // canvas holds.
            const std::uint8_t* f = c + 8;
            frameLeft = 2 * std::int64_t{Le24(f)};
            frameTop = 2 * std::int64_t{Le24(f + 3)};
            frameWidth = std::int64_t{Le24(f + 6)} + 1;
            frameHeight = std::int64_t{Le24(f + 9)} + 1;
            if (frameLeft + frameWidth > canvasWidth || frameTop + frameHeight > canvasHeight)
                return Faulty(HeaderFault::Damaged);
            frameEnd = at + 8 + size;
            at += 8 + kFrameHead;
            frameChunksAt = at;
            continue;
        }
        // ALPH, ICCP, ANIM, EXIF, XMP and chunks no reader knows.
        at += 8 + std::uint64_t{size} + (size & 1);
    }
}

bool IsWebpComplete(ByteSource& file)
{
    const std::uint64_t length = file.Size();
    std::uint8_t head[12];
    if (length == ByteSource::kUnknownSize || file.ReadAt(0, head, sizeof head) != sizeof head ||
        !IsWebpSignature(head, sizeof head))
        return false;
    // The RIFF length counts every chunk with its padding to an even
    // length, so it is even. Some writers leave the last chunk's padding
    // byte out of it, whether they write the byte or not: such a file
    // still holds its whole picture, up to one byte past the RIFF.
    const std::uint32_t riffSize = Le32(head + 4);
    const std::uint64_t riffEnd = std::uint64_t{riffSize} + 8;
    if (length != riffEnd && !((riffSize & 1) != 0 && length == riffEnd + 1))
        return false;
    std::uint64_t at = 12;
    for (int i = 0; i < kMostChunks; ++i) {
        std::uint8_t c[8];
        if (file.ReadAt(at, c, sizeof c) != sizeof c)
            return false;
        const std::uint64_t size = Le32(c + 4);
        const std::uint64_t dataEnd = at + 8 + size;
        const std::uint64_t next = dataEnd + (size & 1);
        if (dataEnd == length || next == length)
            return true;
        if (next > length)
            return false;
        at = next;
    }
    return false;
}

}  // namespace marlowen
