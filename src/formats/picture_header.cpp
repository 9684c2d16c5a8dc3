#include "formats/picture_header.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#if defined(__unix__) || defined(__APPLE__)
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "formats/format_loader.h"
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

std::uint64_t PictureBytes(std::int64_t width, std::int64_t height)
{
    if (width <= 0 || height <= 0)
        return 0;
    return std::uint64_t{4} * static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
}

PictureHeader FaultyHeader(HeaderFault fault)
{
    PictureHeader header;
    header.fault = fault;
    return header;
}

bool EndsWith(ByteSource& file, const std::uint8_t* bytes, std::size_t count)
{
    const std::uint64_t size = file.Size();
    if (size == ByteSource::kUnknownSize || size < count || count > 64)
        return false;
    std::uint8_t last[64];
    return file.ReadAt(size - count, last, count) == count && std::memcmp(last, bytes, count) == 0;
}

PictureHeader ReadPictureHeader(ByteSource& source, const PictureBudget& budget)
{
    std::uint8_t start[kRecogniseBytes] = {};
    const std::size_t got = source.ReadAt(0, start, sizeof start);
    const FormatLoader* loader = LoaderRecognising(start, got);
    if (!loader)
        return {};
    PictureHeader header;
    // A file too long to be a picture is not read past its kind.
    const std::uint64_t length = source.Size();
    if (length == ByteSource::kUnknownSize || length <= budget.fileBytes)
        header = loader->ReadHeader(source, budget);
    // A file that starts as one of these and breaks off keeps its format,
    // unusable: no other reader is asked to make sense of it. A usable
    // header may name a sibling format its loader found inside (a HEIF
    // whose picture is AV1-coded is an AVIF).
    if (!header.Usable() || !LoaderOf(header.format))
        header.format = loader->Format();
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
