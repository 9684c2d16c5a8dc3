#include "formats/bmp_decoder.h"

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

// Where the decoder's rows go, in the file's order: each row is `width`
// colours, whole; rows the file does not hold come as runs of the fill.
class RowSink {
public:
    virtual ~RowSink() = default;
    virtual void Row(const std::uint32_t* pixels) = 0;
    virtual void FillRows(std::int64_t count) = 0;
};

// Decodes the stored pixels of one row: `got` bytes of it were read. Only
// the pixels whose bits were all read are written; the rest keep the fill.
void DecodePlainRow(const BmpLayout& layout, const std::uint8_t* in, std::size_t got, std::uint32_t* out)
{
    const int bpp = layout.bitsPerPixel;
    const std::int64_t whole = std::min<std::int64_t>(layout.width, static_cast<std::int64_t>(got) * 8 / bpp);
    std::fill(out + whole, out + layout.width, BmpFillColor(layout));
    const Channel red(layout.masks[0]), green(layout.masks[1]), blue(layout.masks[2]);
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
}

// Rows are read one at a time; where the file ends, the rest of the
// picture is fill, handed on without being read or decoded.
void DecodePlain(ByteSource& source, const BmpLayout& layout, RowSink& sink)
{
    std::vector<std::uint8_t> bytes(layout.stride);
    std::vector<std::uint32_t> row(static_cast<std::size_t>(layout.width));
    for (std::int64_t r = 0; r < layout.height; ++r) {
        const std::size_t got =
            source.ReadAt(layout.pixelsAt + static_cast<std::uint64_t>(r) * layout.stride, bytes.data(), bytes.size());
        if (got == 0) {
            sink.FillRows(layout.height - r);
            return;
        }
        DecodePlainRow(layout, bytes.data(), got, row.data());
        sink.Row(row.data());
        if (got < bytes.size()) {
            sink.FillRows(layout.height - r - 1);
            return;
        }
    }
}

// Run-length coded 8- and 4-bit pictures. Pairs of bytes: a count and a
// value give a run; a count of 0 is an escape: 0 ends the line, 1 ends the
// bitmap, 2 jumps right and up by the next two bytes, and 3 or more give as
// many pixels stored as they are, padded to an even number of bytes. A
// 4-bit run alternates the value's two nibbles, high first. Rows the
// stream skips, or never reaches, go on as fill without a pixel drawn.
void DecodeRle(ByteSource& source, const BmpLayout& layout, RowSink& sink)
{
    const bool four = layout.coding == BmpLayout::Coding::Rle4;
    const std::int64_t w = layout.width, h = layout.height;
    const std::uint32_t fill = BmpFillColor(layout);
    ForwardReader in(source, layout.pixelsAt);
    std::vector<std::uint32_t> row(static_cast<std::size_t>(w), fill);
    bool drawn = false;  // whether the row holds anything but fill
    std::int64_t x = 0, r = 0;
    const auto put = [&](int index) {
        if (x < w) {
            row[static_cast<std::size_t>(x)] = layout.palette[static_cast<std::size_t>(index)];
            drawn = true;
        }
        ++x;
    };
    // Hands on the row being drawn and `more` rows of fill after it.
    const auto endRows = [&](std::int64_t more) {
        if (drawn) {
            sink.Row(row.data());
            std::fill(row.begin(), row.end(), fill);
            drawn = false;
        } else {
            sink.FillRows(1);
        }
        sink.FillRows(std::min(more, h - r - 1));
        r += 1 + more;
    };
    const auto finish = [&] {
        if (r < h)
            endRows(h - r - 1);
    };
    while (r < h) {
        const int count = in.Byte();
        const int value = in.Byte();
        if (count < 0 || value < 0)
            return finish();
        if (count > 0) {
            // Pixels past the row's end are dropped without a loop.
            const int shown = static_cast<int>(std::clamp<std::int64_t>(w - x, 0, count));
            for (int i = 0; i < shown; ++i)
                put(four ? (i % 2 ? value & 15 : value >> 4) : value);
            x += count - shown;
            continue;
        }
        switch (value) {
        case 0:  // end of line
            x = 0;
            endRows(0);
            break;
        case 1:  // end of bitmap
            return finish();
        case 2: {  // jump
            const int dx = in.Byte(), dy = in.Byte();
            if (dx < 0 || dy < 0)
                return finish();
            x += dx;
            if (dy > 0)
                endRows(dy - 1);
            break;
        }
        default: {  // stored pixels
            const int bytes = four ? (value + 1) / 2 : value;
            for (int i = 0; i < bytes; ++i) {
                const int b = in.Byte();
                if (b < 0)
                    return finish();
                if (four) {
                    put(b >> 4);
                    if (2 * i + 1 < value)
                        put(b & 15);
                } else {
                    put(b);
                }
            }
            if (bytes % 2 && in.Byte() < 0)
                return finish();
            break;
        }
        }
    }
}

void DecodeRows(ByteSource& source, const BmpLayout& layout, RowSink& sink)
{
    if (layout.coding == BmpLayout::Coding::Rle8 || layout.coding == BmpLayout::Coding::Rle4)
        DecodeRle(source, layout, sink);
    else
        DecodePlain(source, layout, sink);
}

// Rows straight into the whole picture, turned upright.
class PictureRows final : public RowSink {
public:
    PictureRows(const BmpLayout& layout, std::uint32_t* pixels) : layout_(layout), pixels_(pixels) {}
    void Row(const std::uint32_t* pixels) override
    {
        std::copy(pixels, pixels + layout_.width, RowAt(r_++));
    }
    void FillRows(std::int64_t count) override
    {
        for (; count > 0; --count)
            std::fill_n(RowAt(r_++), layout_.width, BmpFillColor(layout_));
    }

private:
    std::uint32_t* RowAt(std::int64_t r) const
    {
        const std::int64_t y = layout_.topDown ? r : layout_.height - 1 - r;
        return pixels_ + y * layout_.width;
    }
    const BmpLayout& layout_;
    std::uint32_t* pixels_;
    std::int64_t r_ = 0;
};

// Rows shrunk as they come by area averaging: every output pixel is the
// mean of the part of the picture it covers, each stored pixel weighed by
// how much of it lies inside. Measured in units of 1/(source x target) of
// the picture's side, a stored pixel is `target` units wide and an output
// pixel `source` units, so every weight is a whole number and the means
// are exact. Only one output row is open at a time, because rows come in
// order; a run of fill rows costs the output rows it covers, not its own.
class ShrunkRows final : public RowSink {
public:
    ShrunkRows(const BmpLayout& layout, std::int64_t width, std::int64_t height, std::uint32_t* out)
        : layout_(layout), width_(width), height_(height), out_(out),
          column_(static_cast<std::size_t>(layout.width)), weight_(static_cast<std::size_t>(layout.width)),
          row_(static_cast<std::size_t>(3 * width)), sum_(static_cast<std::size_t>(3 * width))
    {
        for (std::int64_t x = 0; x < layout.width; ++x) {
            const std::int64_t from = x * width;
            const std::int64_t j = from / layout.width;
            column_[static_cast<std::size_t>(x)] = j;
            weight_[static_cast<std::size_t>(x)] = std::min((j + 1) * layout.width, from + width) - from;
        }
    }

    void Row(const std::uint32_t* pixels) override
    {
        std::fill(row_.begin(), row_.end(), 0);
        for (std::int64_t x = 0; x < layout_.width; ++x) {
            const std::uint32_t p = pixels[x];
            const std::size_t j = static_cast<std::size_t>(column_[static_cast<std::size_t>(x)]);
            const std::uint64_t first = static_cast<std::uint64_t>(weight_[static_cast<std::size_t>(x)]);
            const std::uint64_t rest = static_cast<std::uint64_t>(width_) - first;
            const std::uint64_t c[3] = {p >> 16 & 0xFF, p >> 8 & 0xFF, p & 0xFF};
            for (int k = 0; k < 3; ++k) {
                row_[3 * j + static_cast<std::size_t>(k)] += c[k] * first;
                if (rest)
                    row_[3 * j + 3 + static_cast<std::size_t>(k)] += c[k] * rest;
            }
        }
        AddRows(1);
    }

    void FillRows(std::int64_t count) override
    {
        if (count <= 0)
            return;
        const std::uint32_t p = BmpFillColor(layout_);
        const std::uint64_t c[3] = {p >> 16 & 0xFF, p >> 8 & 0xFF, p & 0xFF};
        for (std::size_t i = 0; i < row_.size(); ++i)
            row_[i] = c[i % 3] * static_cast<std::uint64_t>(layout_.width);
        AddRows(count);
    }

private:
    // Adds `count` stored rows, all as row_, to the output rows they cover.
    void AddRows(std::int64_t count)
    {
        std::int64_t from = r_ * height_;
        const std::int64_t to = (r_ + count) * height_;
        r_ += count;
        while (from < to && open_ < height_) {
            const std::int64_t end = (open_ + 1) * layout_.height;
            const auto part = static_cast<std::uint64_t>(std::min(end, to) - from);
            for (std::size_t i = 0; i < sum_.size(); ++i)
                sum_[i] += row_[i] * part;
            from += static_cast<std::int64_t>(part);
            if (from == end)
                CloseRow();
        }
    }

    void CloseRow()
    {
        const std::uint64_t whole = static_cast<std::uint64_t>(layout_.width) * static_cast<std::uint64_t>(layout_.height);
        const std::int64_t y = layout_.topDown ? open_ : height_ - 1 - open_;
        std::uint32_t* out = out_ + y * width_;
        for (std::int64_t j = 0; j < width_; ++j) {
            const std::uint64_t* s = sum_.data() + 3 * j;
            out[j] = kBlack | static_cast<std::uint32_t>((s[0] + whole / 2) / whole) << 16 |
                     static_cast<std::uint32_t>((s[1] + whole / 2) / whole) << 8 |
                     static_cast<std::uint32_t>((s[2] + whole / 2) / whole);
        }
        std::fill(sum_.begin(), sum_.end(), 0);
        ++open_;
    }

    const BmpLayout& layout_;
    const std::int64_t width_, height_;
    std::uint32_t* out_;
    std::vector<std::int64_t> column_;  // the output column each stored pixel starts in
    std::vector<std::int64_t> weight_;  // and how much of it lies there; the rest is in the next
    std::vector<std::uint64_t> row_;    // a stored row summed into output columns, 3 channels each
    std::vector<std::uint64_t> sum_;    // the output row open
    std::int64_t r_ = 0;                // stored rows added
    std::int64_t open_ = 0;             // the output row open, counted in the file's order
};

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
    PictureRows rows(layout, pixels);
    DecodeRows(source, layout, rows);
}

void DecodeBmpShrunk(ByteSource& source, const BmpLayout& layout, std::int64_t width, std::int64_t height,
                     std::uint32_t* pixels)
{
    if (width <= 0 || height <= 0 || width > layout.width || height > layout.height)
        return;
    // The sums stay within 64 bits for every picture of up to 2^48 pixels,
    // far above any budget.
    if (static_cast<std::uint64_t>(layout.width) * static_cast<std::uint64_t>(layout.height) > std::uint64_t{1} << 48) {
        std::fill(pixels, pixels + width * height, BmpFillColor(layout));
        return;
    }
    ShrunkRows rows(layout, width, height, pixels);
    DecodeRows(source, layout, rows);
}

}  // namespace marlowen
