#include "formats/gif_format.h"

#include <array>
#include <cstring>

#include "formats/gif_first_frame.h"

namespace marlowen {

namespace {

int Le16(const std::uint8_t* p)
{
    return p[0] | p[1] << 8;
}

// Whether the blocks before a GIF's first image keep within `limit` bytes:
// extensions (comments, application data, plain text) and the zero bytes a
// decoder passes over. A file that ends, or breaks off, before an image is
// left to the decoder to refuse.
bool GifFirstImageWithin(ByteSource& source, std::uint64_t from, std::uint64_t limit)
{
    ForwardReader in(source, from);
    for (;;) {
        if (in.Position() >= limit)
            return false;
        switch (in.Byte()) {
        case 0x2C:  // the first image
        case 0x3B:  // the trailer
        case -1:
            return true;
        case 0x00:
            continue;
        case 0x21:
            if (in.Byte() == 0xF9) {
                in.Skip(6);  // graphic control, read whole as the decoder does
                continue;
            }
            for (int size = in.Byte(); size > 0; size = in.Byte()) {
                in.Skip(static_cast<std::uint64_t>(size));
                if (in.Position() >= limit)
                    return false;
            }
            continue;
        default:
            return true;
        }
    }
}

PictureHeader ReadGif(ByteSource& source, const PictureBudget& budget)
{
    std::uint8_t b[13];
    if (source.ReadAt(0, b, sizeof b) != sizeof b)
        return FaultyHeader(HeaderFault::Ended);
    PictureHeader header;
    header.format = PictureFormat::Gif;
    header.width = Le16(b + 6);
    header.height = Le16(b + 8);
    if (header.width <= 0 || header.height <= 0)
        return {};
    const std::uint64_t blocksAt = 13 + ((b[10] & 0x80) ? 3u << ((b[10] & 7) + 1) : 0u);
    if (!GifFirstImageWithin(source, blocksAt, budget.bytesBeforePixels))
        return FaultyHeader(HeaderFault::TooMuchBeforePixels);
    // The screen the renderer composes on (3 bytes a pixel), the colour
    // indices of a first frame as large, and the picture handed on.
    header.decoderBytes = header.Pixels() * (3 + 1 + 4);
    header.scans = 1;
    return header;
}

}  // namespace

std::span<const std::string_view> GifFormat::Endings() const
{
    static constexpr std::array<std::string_view, 1> kEndings = {".gif"};
    return kEndings;
}

bool GifFormat::Recognises(const std::uint8_t* start, std::size_t count) const
{
    return count >= 4 && std::memcmp(start, "GIF8", 4) == 0;
}

PictureHeader GifFormat::ReadHeader(ByteSource& file, const PictureBudget& budget) const
{
    return ReadGif(file, budget);
}

bool GifFormat::IsComplete(ByteSource& file) const
{
    static constexpr std::uint8_t kEnd[2] = {0x00, 0x3B};
    return EndsWith(file, kEnd, sizeof kEnd);
}

QImage GifFormat::Decode(QIODevice&, const std::string& path, const PictureHeader&, QSize,
                         const PictureBudget& budget) const
{
    const std::unique_ptr<GifFirstFrame> first = ComposeGifFirstFrame(path, budget);
    return first ? first->picture : QImage();
}

}  // namespace marlowen
