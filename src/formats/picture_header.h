#pragma once

// What a picture's header promises, read before any decoder sees the file,
// and the budget a picture must keep to be decoded at all. Every picture
// comes from outside: a file of a few hundred bytes can promise a
// 40000 x 40000 progressive JPEG, for which a decoder that believes it
// allocates gigabytes and works for a minute before it finds the data gone.
// No Qt here: the tool, the tests and the fuzzers use it alone.

#include <array>
#include <cstddef>
#include <cstdio>
#include <cstdint>
#include <string>

namespace marlowen {

// Where a header is read from. ReadAt gives the number of bytes it read,
// fewer than asked at the end of the file (and 0 past it).
class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual std::size_t ReadAt(std::uint64_t offset, void* buffer, std::size_t count) = 0;
    // The length of the source in bytes, kUnknownSize when it cannot be told.
    static constexpr std::uint64_t kUnknownSize = UINT64_MAX;
    virtual std::uint64_t Size() { return kUnknownSize; }
};

// A byte source over bytes in memory, which must outlive it.
class MemoryByteSource : public ByteSource {
public:
    MemoryByteSource(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::size_t ReadAt(std::uint64_t offset, void* buffer, std::size_t count) override;
    std::uint64_t Size() override { return size_; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
};

// A byte source over an open stdio stream (positioned at will).
class StreamByteSource : public ByteSource {
public:
    explicit StreamByteSource(std::FILE* file) : file_(file) {}
    std::size_t ReadAt(std::uint64_t offset, void* buffer, std::size_t count) override;
    std::uint64_t Size() override;

private:
    std::FILE* file_;
};

// Reads a source forwards from an offset through a buffer: walking a whole
// file costs a plain read of it.
class ForwardReader {
public:
    ForwardReader(ByteSource& source, std::uint64_t from);
    ForwardReader(const ForwardReader&) = delete;
    ForwardReader& operator=(const ForwardReader&) = delete;

    // The next byte, or -1 at the end.
    int Byte()
    {
        if (at_ == size_ && !Fill())
            return -1;
        return buffer_[at_++];
    }
    // The next two bytes, big-endian; -1 at the end.
    int Word();
    void Skip(std::uint64_t count);
    // Skips to the next 0xFF byte and past it; false at the end.
    bool SkipPastFF();
    // The same, giving up (false) once the next byte would lie at or past
    // `limit`: a hole of zeros costs no more than the bytes allowed.
    bool SkipPastFF(std::uint64_t limit);
    // The offset of the next byte.
    std::uint64_t Position() const { return position_ - (size_ - at_); }
    // The bytes read ahead and not yet taken, reading on when there are
    // none: their count (0 at the end), and where they are in `data`.
    // Take(n) passes the first n of them.
    std::size_t Peek(const std::uint8_t*& data)
    {
        if (at_ == size_ && !Fill())
            return 0;
        data = buffer_.data() + at_;
        return size_ - at_;
    }
    void Take(std::size_t count) { at_ += count; }

private:
    bool Fill();

    ByteSource& source_;
    std::array<std::uint8_t, 64 * 1024> buffer_{};
    std::uint64_t position_;  // of the byte after the buffer's contents
    std::size_t size_ = 0;
    std::size_t at_ = 0;
};

// Other: a format only the toolkit's readers know, of which only the size
// is known. Heif holds HEIC (HEVC-coded) pictures, Avif AV1-coded ones in
// the same container.
enum class PictureFormat { Unknown, Jpeg, Bmp, Gif, Png, Webp, Heif, Avif, Other };

// Why a header of a known format is not usable, as far as its reader can
// tell: the file ends before the first pixel, or keeps more than the budget
// allows before it. Damaged for every other header that makes no sense.
enum class HeaderFault { None, Ended, Damaged, TooMuchBeforePixels, TooManySegments };

struct PictureHeader {
    PictureFormat format = PictureFormat::Unknown;
    HeaderFault fault = HeaderFault::None;
    // The stored size in pixels, both sides above zero for a usable header.
    // For a GIF, the logical screen the frames are composed on.
    std::int64_t width = 0;
    std::int64_t height = 0;

    // JPEG: whether the decoder must keep the coefficients of the whole
    // picture until the last scan (progressive files, and sequential ones
    // whose first scan does not hold every component), and the number of
    // scans counted in such a file, up to one more than the budget allows
    // (1 for the others, and for one whose size is over the budget).
    bool wholePictureBuffered = false;
    std::int32_t scans = 0;

    // JPEG decoded in several scans: the bytes of entropy-coded data the
    // walk found, and the fewest bits that can code every 8 x 8 block of
    // the picture once (a Huffman code is at least one bit long: a block
    // of a sequential scan takes a DC and an end-of-block code, one of a
    // progressive file at least its first DC code). A file whose data is
    // shorter cannot hold its pixels. An arithmetic coder can code a plain
    // block in a small fraction of a bit, so no such bound holds for it.
    std::uint64_t codedBytes = 0;
    std::uint64_t leastCodedBits = 0;
    bool arithmetic = false;

    // BMP: rows stored from the top down (a negative height in the file).
    bool topDown = false;

    // JPEG: the EXIF orientation (1 to 8; 1, upright, when the file gives
    // none or one out of range), and the most bytes of the file a decoder
    // needs to read, metadata left out, for all the scans the picture's
    // size can hold (JpegDecoderStream ends the file there).
    int orientation = 1;
    std::uint64_t decoderReadBytes = 0;

    // The memory the decoder needs for the picture, apart from a picture
    // it is asked to scale down to: a JPEG's coefficient buffers, the
    // full-size picture a BMP or a GIF is decoded into (and a GIF's screen).
    std::uint64_t decoderBytes = 0;

    std::uint64_t Pixels() const;
    bool Usable() const { return format != PictureFormat::Unknown && width > 0 && height > 0; }
};

// The most a picture may ask of the decoder. A picture above it is not
// decoded at all; the page and the viewer show the fallback picture.
struct PictureBudget {
    // Stored pixels: 256 megapixels (16384 x 16384, or a 200-megapixel
    // phone photograph with room to spare). Every pixel is work for the
    // decoder, even one it is asked to scale down.
    std::uint64_t pixels = std::uint64_t{1} << 28;
    // Scans of a JPEG decoded in several (progressive): each walks the
    // whole picture again. Encoders write about ten.
    std::int32_t scans = 64;
    // Memory for the decoder's buffers (PictureMemoryBudget()).
    std::uint64_t bytes = std::uint64_t{1} << 30;
    // The length of a picture file: 1 GiB, several times the largest
    // photograph a camera writes, and more than any picture inside the
    // pixel and memory budgets needs (a 24-bit BMP of 256 megapixels is
    // 768 MiB). A longer file is not read at all.
    std::uint64_t fileBytes = std::uint64_t{1} << 30;
    // What comes before the first pixel: the offset of a JPEG's first scan
    // or of a GIF's first image, metadata included (EXIF, XMP, ICC
    // profiles, comments). A camera writes under a megabyte there.
    std::uint64_t bytesBeforePixels = std::uint64_t{64} << 20;
    // Marker segments of a JPEG before its first scan, the frame and
    // its tables included. A camera writes about twenty; 1024 segments of
    // the largest size hold the 64 MiB above.
    std::int32_t segmentsBeforePixels = 1024;
    // The coefficients an arithmetic-coded JPEG may keep for the whole
    // picture: its data says nothing of its pixels (a few bytes can code a
    // plain 16384 x 16384 picture), so it is held to what a file that
    // cannot be shown may cost (a 22-megapixel colour photograph).
    std::uint64_t arithmeticBytes = std::uint64_t{64} << 20;
};

// Bytes of a picture in the screen's format, 32 bits a pixel.
std::uint64_t PictureBytes(std::int64_t width, std::int64_t height);

// An unusable header that says why: what a loader gives for a file that
// ends before its first pixel or keeps too much before it.
PictureHeader FaultyHeader(HeaderFault fault);

// Whether the file's last `count` bytes (at most 64) are `bytes`.
bool EndsWith(ByteSource& file, const std::uint8_t* bytes, std::size_t count);

// Reads the header of a picture in any format a loader knows
// (format_loader.h), deciding the format by the first bytes; Unknown for
// any other content. A header that is cut off or makes
// no sense (no size, a size of zero) keeps its format and is not Usable().
// For a JPEG decoded in several scans whose size and memory keep `budget`,
// the scans are counted in a walk through the file (a plain read of it,
// ended as soon as there are more scans than the budget allows); for the
// others only the header is read. A JPEG's EXIF orientation is read, and
// nothing else of its metadata. A file longer than `budget.fileBytes`, or
// one that keeps more than `budget.bytesBeforePixels` or (a JPEG) more than
// `budget.segmentsBeforePixels` before its first pixel, keeps its format
// and is not Usable(): the walk stops there, whatever the file's length.
PictureHeader ReadPictureHeader(ByteSource& source, const PictureBudget& budget = {});
PictureHeader ReadPictureHeader(const std::string& path, const PictureBudget& budget = {});

// The memory one picture may take: 1 GiB, or a quarter of the machine's
// memory when that is less. physicalBytes 0 means the machine's memory is
// not known. The viewer keeps all frames of a GIF in the same budget.
std::uint64_t PictureMemoryBudget(std::uint64_t physicalBytes);

// The machine's physical memory in bytes, 0 when it cannot be told.
std::uint64_t PhysicalMemoryBytes();

// The budget on this machine.
PictureBudget DefaultPictureBudget();

// Whether a usable header keeps the budget.
bool WithinBudget(const PictureHeader& header, const PictureBudget& budget);

// Whether a JPEG that keeps the whole picture while it is decoded holds
// data enough to code its blocks (an arithmetic-coded one: whether it keeps
// to budget.arithmeticBytes). A file that does not costs a look at its
// data, not the gigabyte its decoder would take for it. True for others.
bool HoldsItsBlocks(const PictureHeader& header, const PictureBudget& budget);

// The header of a picture in another format, as far as it is known: its
// size, and the picture of that size it is decoded into.
PictureHeader OtherPictureHeader(std::int64_t width, std::int64_t height);

}  // namespace marlowen
