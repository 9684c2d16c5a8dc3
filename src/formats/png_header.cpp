#include "formats/png_header.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "formats/exif_orientation.h"
#include "formats/png_stream.h"

namespace marlowen {

namespace {

// The IEND chunk, as every PNG ends: its length (0), its type and its
// check sum, which is the same in every file.
constexpr std::uint8_t kEnd[12] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};

// The most of an eXIf chunk that is read: the orientation sits in the first
// directory, near the start; a larger chunk is cut there.
constexpr std::size_t kExifBytes = 64 * 1024;

std::uint32_t Be32(const std::uint8_t* p)
{
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

std::uint32_t Crc32(const std::uint8_t* data, std::size_t size)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return crc ^ 0xFFFFFFFFu;
}

bool IsText(const std::uint8_t* type)
{
    return std::memcmp(type, "tEXt", 4) == 0 || std::memcmp(type, "zTXt", 4) == 0 ||
           std::memcmp(type, "iTXt", 4) == 0;
}

bool IsLetter(std::uint8_t c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Whether a bit depth is one the colour type allows.
bool ValidDepth(int colourType, int depth)
{
    switch (colourType) {
    case 0: return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;  // grey
    case 3: return depth == 1 || depth == 2 || depth == 4 || depth == 8;                 // palette
    case 2:                                                                             // RGB
    case 4:                                                                             // grey and alpha
    case 6: return depth == 8 || depth == 16;                                           // RGB and alpha
    default: return false;
    }
}

int Channels(int colourType)
{
    switch (colourType) {
    case 2: return 3;
    case 4: return 2;
    case 6: return 4;
    default: return 1;
    }
}

std::uint64_t TimesOrMax(std::uint64_t a, std::uint64_t b)
{
    return b != 0 && a > UINT64_MAX / b ? UINT64_MAX : a * b;
}

std::uint64_t PlusOrMax(std::uint64_t a, std::uint64_t b)
{
    return a > UINT64_MAX - b ? UINT64_MAX : a + b;
}

PictureHeader Faulty(HeaderFault fault)
{
    PictureHeader header;
    header.format = PictureFormat::Png;
    header.fault = fault;
    return header;
}

}  // namespace

PictureHeader ReadPngHeader(ByteSource& file, const PictureBudget& budget)
{
    // The signature and the IHDR chunk, which must come first.
    std::uint8_t head[8 + 8 + 13 + 4];
    const std::size_t got = file.ReadAt(0, head, sizeof head);
    if (got < 8 || !IsPngSignature(head, got))
        return Faulty(HeaderFault::Damaged);
    if (got < sizeof head)
        return Faulty(HeaderFault::Ended);
    const std::uint8_t* ihdr = head + 16;
    if (Be32(head + 8) != 13 || std::memcmp(head + 12, "IHDR", 4) != 0 || Crc32(head + 12, 17) != Be32(ihdr + 13))
        return Faulty(HeaderFault::Damaged);
    const std::uint32_t width = Be32(ihdr);
    const std::uint32_t height = Be32(ihdr + 4);
    const int depth = ihdr[8];
    const int colourType = ihdr[9];
    if (width == 0 || height == 0 || width > 0x7FFFFFFFu || height > 0x7FFFFFFFu || !ValidDepth(colourType, depth) ||
        ihdr[10] != 0 || ihdr[11] != 0 || ihdr[12] > 1)
        return Faulty(HeaderFault::Damaged);

    // The chunks up to the first pixel data, counted and measured as
    // PngDecoderStream counts them, so that a file this walk lets through
    // is given to the decoder whole. Only eXIf is read; the rest is
    // passed over.
    //
    // An animated PNG (acTL) keeps its frames in chunks a still reader
    // passes over (fcTL, fdAT); its IDAT holds the default image. With an
    // fcTL before IDAT that picture is the animation's first frame, and
    // the toolkit's reader, which knows no animation, gives just it.
    // Without one it stands outside the animation (a picture for readers
    // that show none), and the first frame is rebuilt from its fdAT chunks
    // (PngFirstFrame).
    ForwardReader in(file, sizeof head);
    std::int32_t chunks = 1;  // IHDR
    bool palette = false;
    bool exifRead = false;
    bool animated = false;
    bool defaultIsFrame = false;
    int orientation = 1;
    for (;;) {
        std::uint8_t chunk[8];
        for (std::uint8_t& b : chunk) {
            const int c = in.Byte();
            if (c < 0)
                return Faulty(HeaderFault::Ended);
            b = static_cast<std::uint8_t>(c);
        }
        const std::uint64_t length = Be32(chunk);
        const std::uint8_t* type = chunk + 4;
        if (length > 0x7FFFFFFFu || !IsLetter(type[0]) || !IsLetter(type[1]) || !IsLetter(type[2]) ||
            !IsLetter(type[3]))
            return Faulty(HeaderFault::Damaged);
        if (std::memcmp(type, "IDAT", 4) == 0)
            break;
        if (++chunks > budget.segmentsBeforePixels)
            return Faulty(HeaderFault::TooManySegments);
        if (in.Position() + length + 4 > budget.bytesBeforePixels)
            return Faulty(HeaderFault::TooMuchBeforePixels);
        const bool critical = type[0] >= 'A' && type[0] <= 'Z';
        if (std::memcmp(type, "PLTE", 4) == 0) {
            palette = true;
        } else if (critical) {
            return Faulty(HeaderFault::Damaged);  // a second IHDR, IEND before any pixel, or one no reader knows
        } else if (std::memcmp(type, "eXIf", 4) == 0 && !exifRead) {
            exifRead = true;
            std::vector<std::uint8_t> tiff(static_cast<std::size_t>(std::min<std::uint64_t>(length, kExifBytes)));
            for (std::uint8_t& b : tiff) {
                const int c = in.Byte();
                if (c < 0)
                    return Faulty(HeaderFault::Ended);
                b = static_cast<std::uint8_t>(c);
            }
            const int given = ExifOrientation(tiff.data(), tiff.size());
            orientation = given != 0 ? given : 1;
            in.Skip(length - tiff.size() + 4);
            continue;
        } else if (std::memcmp(type, "acTL", 4) == 0) {
            animated = true;
        } else if (std::memcmp(type, "fcTL", 4) == 0) {
            defaultIsFrame = true;
        }
        in.Skip(length + 4);
    }
    if (colourType == 3 && !palette)
        return Faulty(HeaderFault::Damaged);

    PictureHeader header;
    header.format = PictureFormat::Png;
    header.width = width;
    header.height = height;
    header.scans = 1;
    header.orientation = orientation;
    // The toolkit's reader decodes the whole picture, 8 bytes a pixel from
    // 16-bit samples and at most 4 otherwise, through two rows of stored
    // samples (the row and the one before it, for the filters), and the
    // picture is copied into the screen's 4 bytes a pixel, and once more
    // when it is turned upright.
    const std::uint64_t pixels = header.Pixels();
    const std::uint64_t rowBytes = (std::uint64_t{width} * Channels(colourType) * depth + 7) / 8 + 1;
    std::uint64_t bytes = TimesOrMax(pixels, depth == 16 ? 8 : 4);
    bytes = PlusOrMax(bytes, 2 * rowBytes);
    bytes = PlusOrMax(bytes, TimesOrMax(pixels, orientation == 1 ? 4 : 8));
    // A first frame rebuilt from an animation is held whole: no more than
    // the file's bytes.
    const std::uint64_t fileSize = file.Size();
    if (animated && !defaultIsFrame)
        bytes = PlusOrMax(bytes, fileSize != ByteSource::kUnknownSize ? fileSize : budget.fileBytes);
    header.decoderBytes = bytes;
    return header;
}

bool IsPngComplete(ByteSource& file)
{
    const std::uint64_t size = file.Size();
    // The signature, IHDR and IEND at the least.
    if (size == ByteSource::kUnknownSize || size < 8 + 25 + sizeof kEnd)
        return false;
    std::uint8_t start[8];
    std::uint8_t end[sizeof kEnd];
    return file.ReadAt(0, start, sizeof start) == sizeof start && IsPngSignature(start, sizeof start) &&
           file.ReadAt(size - sizeof end, end, sizeof end) == sizeof end && std::memcmp(end, kEnd, sizeof end) == 0;
}

namespace {

void PutBe32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    out.insert(out.end(), {static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16),
                           static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)});
}

// Reads `count` bytes on into `out`; false at the end.
bool Copy(ForwardReader& in, std::uint64_t count, std::vector<std::uint8_t>& out)
{
    while (count > 0) {
        const std::uint8_t* data = nullptr;
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(count, in.Peek(data)));
        if (n == 0)
            return false;
        out.insert(out.end(), data, data + n);
        in.Take(n);
        count -= n;
    }
    return true;
}

}  // namespace

std::vector<std::uint8_t> PngFirstFrame(ByteSource& file, const PictureBudget& budget)
{
    const PictureHeader header = ReadPngHeader(file, budget);
    if (!header.Usable())
        return {};
    const std::uint64_t fileSize = file.Size();
    std::vector<std::uint8_t> out;
    out.reserve(static_cast<std::size_t>(std::min(fileSize, budget.fileBytes)));
    out.insert(out.end(), {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'});
    ForwardReader in(file, 8);
    bool animated = false;
    bool pixelsSeen = false;  // IDAT, the default image
    bool frameSeen = false;   // the first fcTL
    bool frameData = false;   // an fdAT of the first frame
    for (;;) {
        std::uint8_t chunk[8];
        for (std::uint8_t& b : chunk) {
            const int c = in.Byte();
            if (c < 0)
                return {};
            b = static_cast<std::uint8_t>(c);
        }
        const std::uint64_t length = Be32(chunk);
        const std::uint8_t* type = chunk + 4;
        if (length > 0x7FFFFFFFu)
            return {};
        const bool control = std::memcmp(type, "fcTL", 4) == 0;
        if (std::memcmp(type, "IEND", 4) == 0 || (control && frameSeen))
            break;  // the first frame ends
        if (std::memcmp(type, "IDAT", 4) == 0) {
            if (!animated)
                return {};  // a still picture: not read on
            pixelsSeen = true;
        } else if (!pixelsSeen && std::memcmp(type, "acTL", 4) == 0) {
            animated = true;
        } else if (!pixelsSeen && control) {
            return {};  // the default image is the first frame
        } else if (control) {
            // The first frame: the whole picture, at its top left.
            std::vector<std::uint8_t> c;
            if (length < 26 || !Copy(in, 26, c))
                return {};
            if (Be32(c.data() + 4) != header.width || Be32(c.data() + 8) != header.height || Be32(c.data() + 12) != 0 ||
                Be32(c.data() + 16) != 0)
                return {};
            in.Skip(length - 26 + 4);
            frameSeen = true;
            continue;
        } else if (frameSeen && std::memcmp(type, "fdAT", 4) == 0) {
            // Its data, as IDAT: without the sequence number, summed anew.
            if (length < 4)
                return {};
            in.Skip(4);
            PutBe32(out, static_cast<std::uint32_t>(length - 4));
            const std::size_t from = out.size();
            out.insert(out.end(), {'I', 'D', 'A', 'T'});
            if (!Copy(in, length - 4, out))
                return {};
            PutBe32(out, Crc32(out.data() + from, out.size() - from));
            in.Skip(4);
            frameData = true;
            continue;
        } else if (!pixelsSeen && !IsText(type)) {
            // IHDR, the palette and what else the picture's colours need.
            out.insert(out.end(), chunk, chunk + 8);
            if (!Copy(in, length + 4, out))
                return {};
            continue;
        }
        in.Skip(length + 4);
    }
    if (!frameData)
        return {};
    out.insert(out.end(), kEnd, kEnd + sizeof kEnd);
    return out;
}

}  // namespace marlowen
