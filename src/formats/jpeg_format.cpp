#include "formats/jpeg_format.h"

#include <QImageReader>
#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "formats/exif_orientation.h"
#include "formats/jpeg_stream.h"
#include "formats/toolkit_reading.h"

namespace marlowen {

namespace {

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

// Walks the markers from the start of the file up to the first scan, and
// for a file decoded in several scans on through the entropy-coded data to
// the end, counting the scans. Bytes between markers are skipped as the
// decoder skips them; stuffed bytes (FF 00) and restart markers inside the
// data are no markers. What comes before the first scan is bounded by the
// budget, and each scan's data by what the picture's size can hold: past
// that the file is taken to end.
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
                return FaultyHeader(HeaderFault::TooMuchBeforePixels);  // a flood of metadata, or a hole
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
                return FaultyHeader(HeaderFault::TooManySegments);
            if (in.Position() + static_cast<std::uint64_t>(length) - 2 > budget.bytesBeforePixels)
                return FaultyHeader(HeaderFault::TooMuchBeforePixels);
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
            orientation = ExifOrientation(app1.data() + 6, app1.size() - 6);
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
        return FaultyHeader(HeaderFault::Ended);  // the file ends before the first pixel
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

QSize Stored(const PictureHeader& header)
{
    return QSize(static_cast<int>(header.width), static_cast<int>(header.height));
}

bool Sideways(const PictureHeader& header)
{
    return header.orientation >= 5;
}

}  // namespace

std::span<const std::string_view> JpegFormat::Endings() const
{
    static constexpr std::array<std::string_view, 4> kEndings = {".jpg", ".jpeg", ".jpe", ".jfif"};
    return kEndings;
}

bool JpegFormat::Recognises(const std::uint8_t* start, std::size_t count) const
{
    return count >= 2 && start[0] == 0xFF && start[1] == 0xD8;
}

PictureHeader JpegFormat::ReadHeader(ByteSource& file, const PictureBudget& budget) const
{
    PictureHeader header = ReadJpeg(file, budget);
    header.format = PictureFormat::Jpeg;
    return header;
}

bool JpegFormat::IsComplete(ByteSource& file) const
{
    static constexpr std::uint8_t kEnd[2] = {0xFF, 0xD9};
    return EndsWith(file, kEnd, sizeof kEnd);
}

QSize JpegFormat::DecodedSize(const PictureHeader& header, QSize want) const
{
    // The decoder scales before the picture is turned upright.
    if (!want.isValid() || want.isEmpty())
        return UprightSize(header);
    const QSize decoded = DctSize(Stored(header), Sideways(header) ? want.transposed() : want);
    return Sideways(header) ? decoded.transposed() : decoded;
}

// The toolkit's JPEG decoder reads the file through JpegDecoderStream, and
// the picture is turned upright here, as the header walk read its
// orientation: the decoder sees no metadata at all.
QImage JpegFormat::Decode(QIODevice& file, const std::string&, const PictureHeader& header, QSize want,
                          const PictureBudget&) const
{
    if (!file.seek(0))
        return {};
    StreamDevice<JpegDecoderStream> device(file, header.decoderReadBytes);
    QImageReader reader(&device, "jpeg");
    reader.setAutoTransform(false);
    // The decoder must decode what the budget was checked against.
    if (reader.size() != Stored(header))
        return {};
    QSize decode = DecodedSize(header, want);
    if (Sideways(header))
        decode.transpose();
    if (decode != Stored(header))
        reader.setScaledSize(decode);
    const QImage img = reader.read();
    return img.isNull() ? QImage() : Upright(img, header.orientation);
}

}  // namespace marlowen
