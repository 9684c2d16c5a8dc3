#include "pages/bmp_decoder.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

namespace marlowen {

namespace {

constexpr std::uint32_t kBlack = 0xFF000000u;

// Compression values of the Windows info headers.
constexpr std::uint32_t kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3, kAlphaBitFields = 6;

std::uint32_t Le32(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

std::uint32_t Le16(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8;
}

// The Windows info headers: BITMAPINFOHEADER and its V2 to V5 successors.
// Other sizes from 16 to 64 bytes are OS/2 2.x headers, which share the
// first fields but give other meanings to compression values above 2.
bool IsWindowsHeader(std::uint32_t size)
{
    return size == 40 || size == 52 || size == 56 || size == 108 || size == 124;
}

// One colour channel of a 16- or 32-bit pixel, widened to 8 bits.
struct Channel {
    std::uint32_t mask = 0;
    int shift = 0;
    std::uint32_t max = 0;  // the largest value after shifting

    explicit Channel(std::uint32_t m) : mask(m)
    {
        if (mask) {
            shift = std::countr_zero(mask);
            max = mask >> shift;
        }
    }
    std::uint32_t operator()(std::uint32_t pixel) const
    {
        if (!max)
            return 0;
        const std::uint64_t v = (pixel & mask) >> shift;
        return static_cast<std::uint32_t>((v * 255 + max / 2) / max);
    }
};

// Where stored row r (counted in the file's order) lands in the picture.
std::uint32_t* RowOf(const BmpLayout& layout, std::uint32_t* pixels, std::int64_t r)
{
    const std::int64_t y = layout.topDown ? r : layout.height - 1 - r;
    return pixels + y * layout.width;
}

void DecodePlain(ByteSource& source, const BmpLayout& layout, std::uint32_t* pixels)
{
    const std::int64_t w = layout.width;
    const int bpp = layout.bitsPerPixel;
    const Channel red(layout.masks[0]), green(layout.masks[1]), blue(layout.masks[2]);
    std::vector<std::uint8_t> row(layout.stride);
    for (std::int64_t r = 0; r < layout.height; ++r) {
        const std::size_t got = source.ReadAt(layout.pixelsAt + static_cast<std::uint64_t>(r) * layout.stride,
                                              row.data(), row.size());
        // Only the pixels whose bits were all read; the rest keep the fill.
        const std::int64_t whole = std::min<std::int64_t>(w, static_cast<std::int64_t>(got) * 8 / bpp);
        std::uint32_t* out = RowOf(layout, pixels, r);
        const std::uint8_t* in = row.data();
        switch (bpp) {
        case 1:
        case 4:
        case 8: {
            const int perByte = 8 / bpp;
            const std::uint32_t indexMask = (1u << bpp) - 1;
            for (std::int64_t x = 0; x < whole; ++x) {
                const int shift = 8 - bpp * (1 + static_cast<int>(x % perByte));
                out[x] = layout.palette[(in[x / perByte] >> shift) & indexMask];
            }
            break;
        }
        case 16:
            for (std::int64_t x = 0; x < whole; ++x) {
                const std::uint32_t p = Le16(in + 2 * x);
                out[x] = kBlack | red(p) << 16 | green(p) << 8 | blue(p);
            }
            break;
        case 24:
            for (std::int64_t x = 0; x < whole; ++x) {
                const std::uint8_t* p = in + 3 * x;
                out[x] = kBlack | static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[1]) << 8 | p[0];
            }
            break;
        case 32:
            for (std::int64_t x = 0; x < whole; ++x) {
                const std::uint32_t p = Le32(in + 4 * x);
                out[x] = kBlack | red(p) << 16 | green(p) << 8 | blue(p);
            }
            break;
        }
        if (got < row.size())
            break;  // the file ends here
    }
}

// Run-length coded 8- and 4-bit pictures. Pairs of bytes: a count and a
// value give a run; a count of 0 is an escape: 0 ends the line, 1 ends the
// bitmap, 2 jumps right and up by the next two bytes, and 3 or more give as
// many pixels stored as they are, padded to an even number of bytes. A
// 4-bit run alternates the value's two nibbles, high first.
void DecodeRle(ByteSource& source, const BmpLayout& layout, std::uint32_t* pixels)
{
    const bool four = layout.coding == BmpLayout::Coding::Rle4;
    const std::int64_t w = layout.width, h = layout.height;
    ForwardReader in(source, layout.pixelsAt);
    std::int64_t x = 0, r = 0;
    const auto put = [&](int index) {
        if (x < w && r < h)
            RowOf(layout, pixels, r)[x] = layout.palette[static_cast<std::size_t>(index)];
        ++x;
    };
    while (r < h) {
        const int count = in.Byte();
        const int value = in.Byte();
        if (count < 0 || value < 0)
            return;
        if (count > 0) {
            // Pixels past the row's end are dropped without a loop.
            const int drawn = static_cast<int>(std::clamp<std::int64_t>(w - x, 0, count));
            for (int i = 0; i < drawn; ++i)
                put(four ? (i % 2 ? value & 15 : value >> 4) : value);
            x += count - drawn;
            continue;
        }
        switch (value) {
        case 0:  // end of line
            x = 0;
            ++r;
            break;
        case 1:  // end of bitmap
            return;
        case 2: {  // jump
            const int dx = in.Byte(), dy = in.Byte();
            if (dx < 0 || dy < 0)
                return;
            x += dx;
            r += dy;
            break;
        }
        default: {  // stored pixels
            const int bytes = four ? (value + 1) / 2 : value;
            for (int i = 0; i < bytes; ++i) {
                const int b = in.Byte();
                if (b < 0)
                    return;
                if (four) {
                    put(b >> 4);
                    if (2 * i + 1 < value)
                        put(b & 15);
                } else {
                    put(b);
                }
            }
            if (bytes % 2 && in.Byte() < 0)
                return;
            break;
        }
        }
    }
}

}  // namespace

bool ReadBmpLayout(ByteSource& source, BmpLayout& layout)
{
    std::uint8_t file[18];
    if (source.ReadAt(0, file, sizeof file) != sizeof file || file[0] != 'B' || file[1] != 'M')
        return false;
    const std::uint32_t offBits = Le32(file + 10);
    const std::uint32_t infoSize = Le32(file + 14);
    if (infoSize != 12 && (infoSize < 16 || infoSize > 4096))
        return false;
    std::uint8_t info[124] = {};
    const std::size_t want = std::min<std::size_t>(infoSize, sizeof info);
    if (source.ReadAt(14, info, want) != want)
        return false;

    std::int64_t width = 0, height = 0;
    std::uint32_t compression = kRgb, colorsUsed = 0;
    int bpp = 0;
    if (infoSize == 12) {
        // OS/2 1.x: unsigned 16-bit sizes, rows from the bottom.
        width = Le16(info + 4);
        height = Le16(info + 6);
        bpp = static_cast<int>(Le16(info + 10));
    } else {
        width = static_cast<std::int32_t>(Le32(info + 4));
        height = static_cast<std::int32_t>(Le32(info + 8));
        bpp = static_cast<int>(Le16(info + 14));
        if (infoSize >= 20)
            compression = Le32(info + 16);
        if (infoSize >= 36)
            colorsUsed = Le32(info + 32);
    }
    if (width <= 0 || height == 0 || height == std::numeric_limits<std::int32_t>::min())
        return false;
    layout.width = width;
    layout.topDown = height < 0;
    layout.height = height < 0 ? -height : height;
    layout.bitsPerPixel = bpp;

    const bool windows = IsWindowsHeader(infoSize);
    bool masksAfterHeader = false;
    switch (compression) {
    case kRgb:
        if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
            return false;
        layout.coding = BmpLayout::Coding::Plain;
        if (bpp == 16)
            layout.masks = {0x7C00u, 0x03E0u, 0x001Fu};  // 5 bits a channel
        else if (bpp == 32)
            layout.masks = {0x00FF0000u, 0x0000FF00u, 0x000000FFu};
        break;
    case kRle8:
    case kRle4:
        if (layout.topDown || bpp != (compression == kRle8 ? 8 : 4))
            return false;  // run-length pictures are stored from the bottom
        layout.coding = compression == kRle8 ? BmpLayout::Coding::Rle8 : BmpLayout::Coding::Rle4;
        break;
    case kBitFields:
    case kAlphaBitFields:
        if (!windows || (bpp != 16 && bpp != 32))
            return false;
        layout.coding = BmpLayout::Coding::BitFields;
        if (infoSize >= 52) {
            layout.masks = {Le32(info + 40), Le32(info + 44), Le32(info + 48)};
        } else {
            std::uint8_t masks[12];
            if (source.ReadAt(14 + infoSize, masks, sizeof masks) != sizeof masks)
                return false;
            layout.masks = {Le32(masks), Le32(masks + 4), Le32(masks + 8)};
            masksAfterHeader = true;
        }
        break;
    default:
        return false;
    }

    std::uint64_t headerEnd = 14 + std::uint64_t{infoSize};
    if (masksAfterHeader)
        headerEnd += compression == kAlphaBitFields ? 16 : 12;
    // The palette lies between the headers and the pixels. Writers disagree
    // about how many entries a file holds, so the pixel offset decides; an
    // offset that points into the headers is taken as pointing right after
    // a full palette.
    const std::uint32_t full = bpp <= 8 ? 1u << bpp : 0;
    const std::uint32_t count = colorsUsed > 0 && colorsUsed < full ? colorsUsed : full;
    const std::size_t entry = infoSize == 12 ? 3 : 4;
    const std::uint64_t room = offBits >= headerEnd ? offBits - headerEnd : std::uint64_t{count} * entry;
    layout.pixelsAt = headerEnd + room;
    layout.palette.clear();
    if (bpp <= 8) {
        const auto entries = static_cast<std::size_t>(std::min<std::uint64_t>(count, room / entry));
        std::vector<std::uint8_t> bytes(entries * entry);
        if (entries == 0 || source.ReadAt(headerEnd, bytes.data(), bytes.size()) != bytes.size())
            return false;  // no colours
        layout.palette.assign(256, kBlack);
        for (std::size_t i = 0; i < entries; ++i) {
            const std::uint8_t* e = bytes.data() + i * entry;
            layout.palette[i] = kBlack | static_cast<std::uint32_t>(e[2]) << 16 | static_cast<std::uint32_t>(e[1]) << 8 | e[0];
        }
    }
    layout.stride = (static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(bpp) + 31) / 32 * 4;
    return true;
}

std::uint32_t BmpFillColor(const BmpLayout& layout)
{
    return layout.palette.empty() ? kBlack : layout.palette[0];
}

void DecodeBmp(ByteSource& source, const BmpLayout& layout, std::uint32_t* pixels)
{
    std::fill(pixels, pixels + layout.width * layout.height, BmpFillColor(layout));
    if (layout.coding == BmpLayout::Coding::Rle8 || layout.coding == BmpLayout::Coding::Rle4)
        DecodeRle(source, layout, pixels);
    else
        DecodePlain(source, layout, pixels);
}

}  // namespace marlowen
