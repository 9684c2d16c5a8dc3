#include "formats/picture_header.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#if defined(__unix__) || defined(__APPLE__)
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "formats/bmp_decoder.h"
#include "platform/regular_file.h"

namespace marlowen {

std::size_t StreamByteSource::ReadAt(std::uint64_t offset, void* buffer, std::size_t count)
{
    if (!file_ || offset > static_cast<std::uint64_t>(INT64_MAX) ||
        std::fseek(file_, static_cast<long>(offset), SEEK_SET) != 0)
        return 0;
    return std::fread(buffer, 1, count, file_);
}

std::uint64_t StreamByteSource::Size()
{
#if defined(__unix__) || defined(__APPLE__)
    struct stat st {};
    if (file_ && ::fstat(fileno(file_), &st) == 0 && st.st_size >= 0)
        return static_cast<std::uint64_t>(st.st_size);
#endif
    return kUnknownSize;
}

std::size_t MemoryByteSource::ReadAt(std::uint64_t offset, void* buffer, std::size_t count)
{
    if (offset >= size_)
        return 0;
    const std::size_t n = std::min<std::size_t>(count, size_ - static_cast<std::size_t>(offset));
    std::memcpy(buffer, data_ + offset, n);
    return n;
}

ForwardReader::ForwardReader(ByteSource& source, std::uint64_t from) : source_(source), position_(from) {}

int ForwardReader::Word()
{
    const int hi = Byte();
    const int lo = Byte();
    return hi < 0 || lo < 0 ? -1 : hi << 8 | lo;
}

void ForwardReader::Skip(std::uint64_t count)
{
    const std::uint64_t inBuffer = std::min<std::uint64_t>(count, size_ - at_);
    at_ += static_cast<std::size_t>(inBuffer);
    // Whether anything is left beyond is found by the next read.
    position_ += count - inBuffer;
}

bool ForwardReader::SkipPastFF()
{
    for (;;) {
        if (at_ == size_ && !Fill())
            return false;
        const void* ff = std::memchr(buffer_.data() + at_, 0xFF, size_ - at_);
        if (ff) {
            at_ = static_cast<std::size_t>(static_cast<const std::uint8_t*>(ff) - buffer_.data()) + 1;
            return true;
        }
        at_ = size_;
    }
}

bool ForwardReader::SkipPastFF(std::uint64_t limit)
{
    for (;;) {
        if (Position() >= limit)
            return false;
        if (at_ == size_ && !Fill())
            return false;
        const std::size_t look = static_cast<std::size_t>(std::min<std::uint64_t>(size_ - at_, limit - Position()));
        const void* ff = std::memchr(buffer_.data() + at_, 0xFF, look);
        if (ff) {
            at_ = static_cast<std::size_t>(static_cast<const std::uint8_t*>(ff) - buffer_.data()) + 1;
            return true;
        }
        at_ += look;
    }
}

bool ForwardReader::Fill()
{
    size_ = source_.ReadAt(position_, buffer_.data(), buffer_.size());
    position_ += size_;
    at_ = 0;
    return size_ > 0;
}

std::uint64_t PictureHeader::Pixels() const
{
    if (width <= 0 || height <= 0)
        return 0;
    return static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
}

namespace {

// Bytes of a picture in the screen's format, 32 bits a pixel.
std::uint64_t PictureBytes(std::int64_t width, std::int64_t height)
{
    if (width <= 0 || height <= 0)
        return 0;
    return std::uint64_t{4} * static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
}

bool IsFrameMarker(int m)
{
    // SOF0 to SOF15, but for DHT (C4), JPG (C8) and DAC (CC).
    return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
}

bool IsProgressive(int m)
{
    return m == 0xC2 || m == 0xC6 || m == 0xCA || m == 0xCE;
}

bool IsArithmetic(int m)
{
    return m >= 0xC9 && m <= 0xCF;
}

struct JpegComponent {
    int h = 1, v = 1;
};

std::int64_t DivUp(std::int64_t a, std::int64_t b)
{
    return (a + b - 1) / b;
}

// The 8 x 8 blocks of every component; `padded`, rounded up to whole MCUs
// as a decoder keeps them.
std::uint64_t Blocks(std::int64_t width, std::int64_t height, const std::vector<JpegComponent>& comps, bool padded)
{
    int maxH = 1, maxV = 1;
    for (const JpegComponent& c : comps) {
        maxH = std::max(maxH, c.h);
        maxV = std::max(maxV, c.v);
    }
    std::uint64_t blocks = 0;
    for (const JpegComponent& c : comps) {
        std::int64_t blocksW = DivUp(DivUp(width * c.h, maxH), 8);
        std::int64_t blocksH = DivUp(DivUp(height * c.v, maxV), 8);
        if (padded) {
            blocksW = DivUp(blocksW, c.h) * c.h;
            blocksH = DivUp(blocksH, c.v) * c.v;
        }
        blocks += static_cast<std::uint64_t>(blocksW) * static_cast<std::uint64_t>(blocksH);
    }
    return blocks;
}

// The coefficient buffers a decoder keeps for the whole picture: for each
// component its 8 x 8 blocks, rounded up to whole MCUs, 64 coefficients of
// 2 bytes each.
std::uint64_t CoefficientBytes(std::int64_t width, std::int64_t height, const std::vector<JpegComponent>& comps)
{
    return Blocks(width, height, comps, true) * 128u;
}

// The most bytes one scan's entropy-coded data can take: every sample of
// every component coded at the longest Huffman code and the widest value
// (32 bits), every byte of it stuffed, and twice that for arithmetic
// coding: 1 KiB for each 8 x 8 block, and some room for restart markers.
std::uint64_t ScanBytesBound(std::uint64_t coefficientBytes)
{
    return coefficientBytes / 128 * 1024 + (std::uint64_t{64} << 10);
}

std::uint32_t ExifNumber(const std::uint8_t* p, int bytes, bool bigEndian)
{
    std::uint32_t n = 0;
    for (int i = 0; i < bytes; ++i)
        n |= static_cast<std::uint32_t>(p[bigEndian ? i : bytes - 1 - i]) << (8 * (bytes - 1 - i));
    return n;
}

// The orientation an APP1 segment's EXIF data gives (tag 0x0112 of the
// first IFD), 0 when it gives none.
int ExifOrientation(const std::vector<std::uint8_t>& app1)
{
    static constexpr std::uint8_t kExif[6] = {'E', 'x', 'i', 'f', 0, 0};
    if (app1.size() < 6 + 8 || std::memcmp(app1.data(), kExif, 6) != 0)
        return 0;
    const std::uint8_t* tiff = app1.data() + 6;
    const std::size_t size = app1.size() - 6;
    bool big;
    if (tiff[0] == 'M' && tiff[1] == 'M')
        big = true;
    else if (tiff[0] == 'I' && tiff[1] == 'I')
        big = false;
    else
        return 0;
    if (ExifNumber(tiff + 2, 2, big) != 42)
        return 0;
    const std::uint64_t ifd = ExifNumber(tiff + 4, 4, big);
    if (ifd + 2 > size)
        return 0;
    const std::uint32_t entries = ExifNumber(tiff + ifd, 2, big);
    for (std::uint32_t i = 0; i < entries; ++i) {
        const std::uint64_t at = ifd + 2 + std::uint64_t{12} * i;
        if (at + 12 > size)
            return 0;
        const std::uint8_t* entry = tiff + at;
        if (ExifNumber(entry, 2, big) != 0x0112)
            continue;
        if (ExifNumber(entry + 2, 2, big) != 3 || ExifNumber(entry + 4, 4, big) != 1)
            return 0;  // not one SHORT
        return static_cast<int>(ExifNumber(entry + 8, 2, big));
    }
    return 0;
}

// Walks the markers from the start of the file up to the first scan, and
// for a file decoded in several scans on through the entropy-coded data to
// the end, counting the scans. Bytes between markers are skipped as the
// decoder skips them; stuffed bytes (FF 00) and restart markers inside the
// data are no markers. What comes before the first scan is bounded by the
// budget, and each scan's data by what the picture's size can hold: past
// that the file is taken to end.
PictureHeader Refused(HeaderFault fault)
{
    PictureHeader header;
    header.fault = fault;
    return header;
}

PictureHeader ReadJpeg(ByteSource& source, const PictureBudget& budget)
{
    PictureHeader header;
    ForwardReader in(source, 0);
    if (in.Byte() != 0xFF || in.Byte() != 0xD8)
        return {};
    bool haveFrame = false;
    bool progressive = false;
    std::int64_t width = 0, height = 0;
    std::vector<JpegComponent> comps;
    int scans = 0;
    int orientation = 0;
    std::int32_t segments = 0;
    std::uint64_t firstScanAt = 0;
    // Where the bytes being skipped must end: before the first scan, the
    // budget's; in a scan's data, the most that scan can hold.
    std::uint64_t limit = budget.bytesBeforePixels;
    bool arithmetic = false;
    // The entropy-coded data of the scans walked through: from the end of
    // a scan's header to the next marker that is not a restart marker.
    std::uint64_t coded = 0, scanFrom = 0;
    bool inData = false;
    const auto endScan = [&](std::uint64_t at) {
        if (inData && at > scanFrom)
            coded += at - scanFrom;
        inData = false;
    };
    for (;;) {
        if (!in.SkipPastFF(limit)) {
            if (scans == 0 && in.Position() >= limit)
                return Refused(HeaderFault::TooMuchBeforePixels);  // a flood of metadata, or a hole
            endScan(in.Position());
            break;
        }
        int m = in.Byte();
        while (m == 0xFF)
            m = in.Byte();
        if (m < 0) {
            endScan(in.Position());
            break;
        }
        if (m == 0x00 || m == 0x01 || (m >= 0xD0 && m <= 0xD7))
            continue;  // a stuffed byte, TEM or a restart marker: no segment
        endScan(in.Position() - 2);
        if (m == 0xD8)
            return {};  // a second start of image
        if (m == 0xD9)
            break;  // end of image
        const int length = in.Word();
        if (length < 2)
            return {};
        if (scans == 0) {
            if (++segments > budget.segmentsBeforePixels)
                return Refused(HeaderFault::TooManySegments);
            if (in.Position() + static_cast<std::uint64_t>(length) - 2 > budget.bytesBeforePixels)
                return Refused(HeaderFault::TooMuchBeforePixels);
        }
        if (IsFrameMarker(m)) {
            if (haveFrame || length < 8)
                return {};
            in.Byte();  // sample precision
            height = in.Word();
            width = in.Word();
            const int count = in.Byte();
            if (height <= 0 || width <= 0 || count <= 0 || length != 8 + 3 * count)
                return {};  // a height given later (DNL) is not supported by the decoder either
            for (int i = 0; i < count; ++i) {
                in.Byte();  // component id
                const int sampling = in.Byte();
                in.Byte();  // quantisation table
                JpegComponent c{sampling >> 4, sampling & 15};
                if (sampling < 0 || c.h < 1 || c.h > 4 || c.v < 1 || c.v > 4)
                    return {};
                comps.push_back(c);
            }
            haveFrame = true;
            progressive = IsProgressive(m);
            arithmetic = IsArithmetic(m);
            continue;
        }
        if (m == 0xE1 && scans == 0 && orientation == 0 && length >= 2 + 6) {
            // The first EXIF block: only its orientation is kept, and an
            // XMP or other block is passed over unread.
            std::vector<std::uint8_t> app1(6);
            for (std::uint8_t& b : app1)
                b = static_cast<std::uint8_t>(in.Byte());
            if (std::memcmp(app1.data(), "Exif\0\0", 6) != 0) {
                in.Skip(static_cast<std::uint64_t>(length) - 2 - 6);
                continue;
            }
            app1.resize(static_cast<std::size_t>(length) - 2);
            for (std::size_t i = 6; i < app1.size(); ++i)
                app1[i] = static_cast<std::uint8_t>(in.Byte());
            orientation = ExifOrientation(app1);
            if (orientation == 0)
                orientation = -1;  // EXIF without an orientation: later blocks are not asked
            continue;
        }
        if (m == 0xDA) {
            if (!haveFrame)
                return {};
            const std::uint64_t markerAt = in.Position() - 4;
            const int inScan = in.Byte();
            if (inScan < 1)
                return {};
            ++scans;
            if (scans == 1) {
                firstScanAt = markerAt;
                header.wholePictureBuffered = progressive || inScan < static_cast<int>(comps.size());
                if (!header.wholePictureBuffered)
                    break;  // one scan holds it all
                // A picture refused for its size is not walked through.
                const auto pixels = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
                if (pixels > budget.pixels || CoefficientBytes(width, height, comps) > budget.bytes)
                    break;
            }
            if (scans > budget.scans)
                break;  // too many already
            in.Skip(static_cast<std::uint64_t>(length) - 3);
            scanFrom = in.Position();
            inData = true;
        } else {
            in.Skip(static_cast<std::uint64_t>(length) - 2);
        }
        if (scans > 0)
            limit = in.Position() + ScanBytesBound(CoefficientBytes(width, height, comps));
    }
    if (!haveFrame || scans == 0)
        return Refused(HeaderFault::Ended);  // the file ends before the first pixel
    header.format = PictureFormat::Jpeg;
    header.width = width;
    header.height = height;
    header.scans = scans;
    header.orientation = orientation >= 1 && orientation <= 8 ? orientation : 1;
    const std::uint64_t coefficients = CoefficientBytes(width, height, comps);
    header.decoderBytes = header.wholePictureBuffered ? coefficients : 0;
    // The bytes before the first scan, the tables between scans, and each
    // scan at its most.
    header.decoderReadBytes = firstScanAt + budget.bytesBeforePixels / 64 +
                              static_cast<std::uint64_t>(scans) * ScanBytesBound(coefficients);
    header.arithmetic = arithmetic;
    if (header.wholePictureBuffered) {
        header.codedBytes = coded;
        if (!arithmetic)
            header.leastCodedBits = Blocks(width, height, comps, false) * (progressive ? 1 : 2);
    }
    return header;
}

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
        return Refused(HeaderFault::Ended);
    PictureHeader header;
    header.format = PictureFormat::Gif;
    header.width = Le16(b + 6);
    header.height = Le16(b + 8);
    if (header.width <= 0 || header.height <= 0)
        return {};
    const std::uint64_t blocksAt = 13 + ((b[10] & 0x80) ? 3u << ((b[10] & 7) + 1) : 0u);
    if (!GifFirstImageWithin(source, blocksAt, budget.bytesBeforePixels))
        return Refused(HeaderFault::TooMuchBeforePixels);
    // The screen the renderer composes on (3 bytes a pixel), the colour
    // indices of a first frame as large, and the picture handed on.
    header.decoderBytes = header.Pixels() * (3 + 1 + 4);
    header.scans = 1;
    return header;
}

PictureHeader ReadBmp(ByteSource& source)
{
    BmpLayout layout;
    if (!ReadBmpLayout(source, layout))
        return {};
    PictureHeader header;
    header.format = PictureFormat::Bmp;
    header.width = layout.width;
    header.height = layout.height;
    header.topDown = layout.topDown;
    header.scans = 1;
    // The picture at full size, and one stored row.
    header.decoderBytes = PictureBytes(layout.width, layout.height) + layout.stride;
    return header;
}

}  // namespace

PictureHeader ReadPictureHeader(ByteSource& source, const PictureBudget& budget)
{
    std::uint8_t magic[4] = {};
    const std::size_t got = source.ReadAt(0, magic, sizeof magic);
    PictureFormat format = PictureFormat::Unknown;
    if (got >= 2 && magic[0] == 0xFF && magic[1] == 0xD8)
        format = PictureFormat::Jpeg;
    else if (got >= 2 && magic[0] == 'B' && magic[1] == 'M')
        format = PictureFormat::Bmp;
    else if (got >= 4 && std::memcmp(magic, "GIF8", 4) == 0)
        format = PictureFormat::Gif;
    PictureHeader header;
    // A file too long to be a picture is not read past its kind.
    const std::uint64_t length = source.Size();
    if (length == ByteSource::kUnknownSize || length <= budget.fileBytes) {
        switch (format) {
        case PictureFormat::Jpeg: header = ReadJpeg(source, budget); break;
        case PictureFormat::Bmp: header = ReadBmp(source); break;
        case PictureFormat::Gif: header = ReadGif(source, budget); break;
        default: break;
        }
    }
    // A file that starts as one of these and breaks off keeps its format,
    // unusable: no other reader is asked to make sense of it.
    header.format = format;
    return header;
}

PictureHeader ReadPictureHeader(const std::string& path, const PictureBudget& budget)
{
    std::FILE* f = OpenRegularFileStream(path);
    if (!f)
        return {};
    StreamByteSource source(f);
    const PictureHeader header = ReadPictureHeader(source, budget);
    std::fclose(f);
    return header;
}

std::uint64_t PictureMemoryBudget(std::uint64_t physicalBytes)
{
    constexpr std::uint64_t kOneGiB = std::uint64_t{1} << 30;
    if (physicalBytes == 0)
        return kOneGiB;
    return std::min(kOneGiB, physicalBytes / 4);
}

std::uint64_t PhysicalMemoryBytes()
{
#if defined(_SC_PHYS_PAGES) && defined(_SC_PAGESIZE)
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pages > 0 && pageSize > 0)
        return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
#endif
    return 0;
}

PictureBudget DefaultPictureBudget()
{
    static const std::uint64_t bytes = PictureMemoryBudget(PhysicalMemoryBytes());
    PictureBudget budget;
    budget.bytes = bytes;
    return budget;
}

bool WithinBudget(const PictureHeader& header, const PictureBudget& budget)
{
    return header.Usable() && header.Pixels() <= budget.pixels && header.scans <= budget.scans &&
           header.decoderBytes <= budget.bytes && HoldsItsBlocks(header, budget);
}

bool HoldsItsBlocks(const PictureHeader& header, const PictureBudget& budget)
{
    if (header.format != PictureFormat::Jpeg || !header.wholePictureBuffered)
        return true;
    if (header.arithmetic)
        return header.decoderBytes <= budget.arithmeticBytes;
    return header.codedBytes >= header.leastCodedBits / 8 + (header.leastCodedBits % 8 ? 1 : 0);
}

PictureHeader OtherPictureHeader(std::int64_t width, std::int64_t height)
{
    PictureHeader header;
    header.format = PictureFormat::Other;
    header.width = width;
    header.height = height;
    header.scans = 1;
    header.decoderBytes = PictureBytes(width, height);
    return header;
}

}  // namespace marlowen
