#include "formats/exif_orientation.h"

namespace marlowen {

namespace {

std::uint32_t ExifNumber(const std::uint8_t* p, int bytes, bool bigEndian)
{
    std::uint32_t n = 0;
    for (int i = 0; i < bytes; ++i)
        n |= static_cast<std::uint32_t>(p[bigEndian ? i : bytes - 1 - i]) << (8 * (bytes - 1 - i));
    return n;
}

}  // namespace

int ExifOrientation(const std::uint8_t* tiff, std::size_t size)
{
    if (size < 8)
        return 0;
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
        const int orientation = static_cast<int>(ExifNumber(entry + 8, 2, big));
        return orientation >= 1 && orientation <= 8 ? orientation : 0;
    }
    return 0;
}

}  // namespace marlowen
