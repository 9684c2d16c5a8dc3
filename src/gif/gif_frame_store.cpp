#include "gif_frame_store.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

#include "gif_buffer.h"
#include "gif_reader.h"

namespace marlowen {

namespace {

constexpr std::int32_t kTileWidth = 64;
constexpr std::int32_t kTileHeight = 32;
// What the heap adds to each block the store takes from it.
constexpr std::uint64_t kHeapOverhead = 32;
// Tiles are taken from blocks of this size.
constexpr std::size_t kTileBlockBytes = std::size_t{4} << 20;
// Marks a used slot of the colour index; colours have 24 bits.
constexpr std::uint32_t kUsed = 0x1000000u;

// Blue, green, red bytes as 0xRRGGBB.
std::uint32_t ColourAt(const std::uint8_t* bgr)
{
    return std::uint32_t{bgr[0]} | std::uint32_t{bgr[1]} << 8 | std::uint32_t{bgr[2]} << 16;
}

// The same from four bytes, the fourth of which is not the pixel's.
std::uint32_t FourBytesColourAt(const std::uint8_t* bgr)
{
    if constexpr (std::endian::native != std::endian::little)
        return ColourAt(bgr);
    std::uint32_t word;
    std::memcpy(&word, bgr, 4);
    return word & 0xFFFFFFu;
}

std::size_t FirstSlot(std::uint32_t colour)
{
    return (colour * 2654435761u) >> 22;
}

// Bytes of a tile's pixels: one a pixel with a palette, three without.
std::size_t TileBytes(std::int32_t width, std::int32_t height, bool indexed)
{
    return static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * (indexed ? 1 : 3);
}

// A tile of a frame with a palette is kept in one of two forms, told by
// its first byte:
//  - kRawTile, then its indices, a byte a pixel;
//  - its bits a pixel (0 to 7), with kSteps set when each code is the step
//    from the pixel before it in the row rather than the pixel itself
//    (rows start from 0), then the count of codes less one, the codes'
//    values, and the codes, packed from the lowest bit, rows one after the
//    other.
// A tile takes the smaller form: smooth or few-coloured tiles, the most
// of most animations, take a half or less of a byte a pixel.
constexpr std::uint8_t kRawTile = 0x40;
constexpr std::uint8_t kSteps = 0x80;
constexpr std::uint8_t kBitsMask = 0x0F;
constexpr std::size_t kMaxTilePixels = static_cast<std::size_t>(kTileWidth) * kTileHeight;
// The largest tile kept: the raw form and its first byte.
constexpr std::size_t kMaxTileBytes = kMaxTilePixels + 1;
// Codes are packed eight at a time.
constexpr std::size_t kGroup = 8;

// Packs `pixels` codes (a whole last group of them readable) into `out`,
// eight codes to `Bits` bytes.
template <int Bits>
void PackCodes(const std::uint8_t* code, std::size_t pixels, std::uint8_t* out)
{
    for (std::size_t g = 0; g < pixels; g += kGroup, out += Bits) {
        std::uint64_t word = 0;
        for (std::size_t i = 0; i < kGroup; ++i)
            word |= std::uint64_t{code[g + i]} << (i * Bits);
        for (int b = 0; b < Bits; ++b)
            out[b] = static_cast<std::uint8_t>(word >> (8 * b));
    }
}

// The other way: the values of `pixels` codes from `in`, which holds
// `packed` bytes, through `table`.
template <int Bits>
void UnpackCodes(const std::uint8_t* in, std::size_t packed, std::size_t pixels, const std::uint8_t* table,
                 std::uint8_t* out)
{
    constexpr std::uint64_t kMask = (std::uint64_t{1} << Bits) - 1;
    std::size_t g = 0;
    for (; g + kGroup <= pixels; g += kGroup, in += Bits) {
        std::uint64_t word = 0;
        for (int b = 0; b < Bits; ++b)
            word |= std::uint64_t{in[b]} << (8 * b);
        for (std::size_t i = 0; i < kGroup; ++i)
            out[g + i] = table[(word >> (i * Bits)) & kMask];
    }
    if (g < pixels) {
        std::uint64_t word = 0;
        for (std::size_t b = 0; b < packed - g / kGroup * Bits; ++b)
            word |= std::uint64_t{in[b]} << (8 * b);
        for (std::size_t i = 0; g + i < pixels; ++i)
            out[g + i] = table[(word >> (i * Bits)) & kMask];
    }
}

int BitsFor(std::size_t codes)
{
    int bits = 0;
    while ((std::size_t{1} << bits) < codes)
        ++bits;
    return bits;
}

// Writes the indices of a tile of `width` x `height` into `out`, which has
// room for kMaxTileBytes + kGroup, and returns the bytes it keeps.
std::size_t EncodeTile(const std::uint8_t* indices, std::int32_t width, std::int32_t height, std::uint8_t* out)
{
    const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    // The values and the steps along a row (from 0 at each row's start)
    // the tile holds: marks only, counted after, as a count kept on the way
    // would wait on each mark before it.
    std::array<std::uint8_t, 256> isValue{}, isStep{};
    for (std::int32_t y = 0; y < height; ++y) {
        const std::uint8_t* row = indices + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        std::uint8_t before = 0;
        for (std::int32_t x = 0; x < width; ++x) {
            isValue[row[x]] = 1;
            isStep[static_cast<std::uint8_t>(row[x] - before)] = 1;
            before = row[x];
        }
    }
    std::size_t values = 0, steps = 0;
    for (std::size_t v = 0; v < 256; ++v) {
        values += isValue[v];
        steps += isStep[v];
    }
    const bool bySteps = steps < values;
    const std::size_t codes = bySteps ? steps : values;
    const int bits = BitsFor(codes);
    const std::size_t packed = (pixels * static_cast<std::size_t>(bits) + 7) / 8;
    if (bits >= 8 || 2 + codes + packed >= 1 + pixels) {
        out[0] = kRawTile;
        std::memcpy(out + 1, indices, pixels);
        return 1 + pixels;
    }
    const std::array<std::uint8_t, 256>& used = bySteps ? isStep : isValue;
    std::array<std::uint8_t, 256> codeOf{};
    out[0] = static_cast<std::uint8_t>(bits | (bySteps ? kSteps : 0));
    out[1] = static_cast<std::uint8_t>(codes - 1);
    std::uint8_t* table = out + 2;
    for (std::size_t v = 0, code = 0; v < 256; ++v)
        if (used[v]) {
            codeOf[v] = static_cast<std::uint8_t>(code);
            table[code++] = static_cast<std::uint8_t>(v);
        }
    // The codes, eight at a time: eight codes make `bits` bytes.
    std::array<std::uint8_t, kMaxTilePixels + kGroup> code;
    std::fill_n(code.begin() + static_cast<std::ptrdiff_t>(pixels), kGroup, std::uint8_t{0});
    for (std::int32_t y = 0; y < height; ++y) {
        const std::size_t first = static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        std::uint8_t before = 0;
        for (std::int32_t x = 0; x < width; ++x) {
            const std::uint8_t value = indices[first + static_cast<std::size_t>(x)];
            code[first + static_cast<std::size_t>(x)] = codeOf[bySteps ? static_cast<std::uint8_t>(value - before) : value];
            before = value;
        }
    }
    std::uint8_t* at = table + codes;
    switch (bits) {
    case 1: PackCodes<1>(code.data(), pixels, at); break;
    case 2: PackCodes<2>(code.data(), pixels, at); break;
    case 3: PackCodes<3>(code.data(), pixels, at); break;
    case 4: PackCodes<4>(code.data(), pixels, at); break;
    case 5: PackCodes<5>(code.data(), pixels, at); break;
    case 6: PackCodes<6>(code.data(), pixels, at); break;
    case 7: PackCodes<7>(code.data(), pixels, at); break;
    default: break;  // no bits: every pixel is the table's one code
    }
    return 2 + codes + packed;
}

// The indices of a kept tile of `width` x `height`, row after row. Returns
// them in place for a raw tile, or in `scratch` (room for kMaxTilePixels).
const std::uint8_t* DecodeTile(const std::uint8_t* tile, std::int32_t width, std::int32_t height,
                               std::uint8_t* scratch)
{
    if (tile[0] == kRawTile)
        return tile + 1;
    const int bits = tile[0] & kBitsMask;
    const bool bySteps = (tile[0] & kSteps) != 0;
    const std::size_t codes = std::size_t{tile[1]} + 1;
    const std::uint8_t* table = tile + 2;
    const std::uint8_t* in = table + codes;
    const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    const std::size_t packed = (pixels * static_cast<std::size_t>(bits) + 7) / 8;
    switch (bits) {
    case 1: UnpackCodes<1>(in, packed, pixels, table, scratch); break;
    case 2: UnpackCodes<2>(in, packed, pixels, table, scratch); break;
    case 3: UnpackCodes<3>(in, packed, pixels, table, scratch); break;
    case 4: UnpackCodes<4>(in, packed, pixels, table, scratch); break;
    case 5: UnpackCodes<5>(in, packed, pixels, table, scratch); break;
    case 6: UnpackCodes<6>(in, packed, pixels, table, scratch); break;
    case 7: UnpackCodes<7>(in, packed, pixels, table, scratch); break;
    default: std::memset(scratch, table[0], pixels); break;
    }
    if (bySteps)
        for (std::int32_t y = 0; y < height; ++y) {
            std::uint8_t* row = scratch + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
            for (std::int32_t x = 1; x < width; ++x)
                row[x] = static_cast<std::uint8_t>(row[x] + row[x - 1]);
        }
    return scratch;
}

}  // namespace

GifFrameStore::Blocks::~Blocks()
{
    Rewind({});
}

std::uint8_t* GifFrameStore::Blocks::Take(std::size_t bytes)
{
    if (m_aBlocks.empty() || m_aBlocks.back().bytes - m_lUsed < bytes) {
        const std::size_t size = std::max(bytes, kTileBlockBytes);
        try {
            if (m_aBlocks.size() == m_aBlocks.capacity())
                m_aBlocks.reserve(std::max<std::size_t>(16, 2 * m_aBlocks.capacity()));
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
        auto* data = static_cast<std::uint8_t*>(AllocateZeroedBlock(size));
        if (!data)
            return nullptr;
        m_aBlocks.push_back({data, size});
        m_lUsed = 0;
    }
    std::uint8_t* room = m_aBlocks.back().data + m_lUsed;
    m_lUsed += bytes;
    return room;
}

void GifFrameStore::Blocks::Rewind(const Mark& mark)
{
    while (m_aBlocks.size() > mark.blocks) {
        FreeZeroedBlock(m_aBlocks.back().data, m_aBlocks.back().bytes);
        m_aBlocks.pop_back();
    }
    m_lUsed = m_aBlocks.empty() ? 0 : mark.used;
}

GifFrameStore::GifFrameStore(std::uint64_t budget, std::uint64_t packFrom) : m_lBudget(budget), m_lPackFrom(packFrom) {}

GifFrameStore::~GifFrameStore() = default;

GifFrameStore::TileRect GifFrameStore::pvTile(std::size_t tile) const
{
    TileRect rect;
    rect.left = static_cast<std::int32_t>(tile % m_lTilesAcross) * kTileWidth;
    rect.top = static_cast<std::int32_t>(tile / m_lTilesAcross) * kTileHeight;
    rect.width = std::min(kTileWidth, m_lWidth - rect.left);
    rect.height = std::min(kTileHeight, m_lHeight - rect.top);
    return rect;
}

// Whether the frame's pixels in `rect` are those of the tile `before` kept
// against `palette` (null: three bytes a pixel).
bool GifFrameStore::pvSameAsBefore(const cBmpRenderer::FrameBytes& frame, const TileRect& rect, Tile before,
                                   const Palette* palette) const
{
    const auto rowBytes = static_cast<std::size_t>(rect.width) * 3;
    std::array<std::uint8_t, kMaxTilePixels> scratch;
    if (palette)
        before = DecodeTile(before, rect.width, rect.height, scratch.data());
    for (std::int32_t y = rect.top; y < rect.top + rect.height; ++y) {
        const std::uint8_t* now = frame.data + y * frame.stride + std::int64_t{3} * rect.left;
        if (!palette) {
            if (std::memcmp(now, before, rowBytes) != 0)
                return false;
            before += rowBytes;
            continue;
        }
        const std::uint32_t* colours = palette->colours.data();
        for (std::int32_t x = 0; x < rect.width; ++x, now += 3)
            if (colours[before[x]] != (0xFF000000u | ColourAt(now)))
                return false;
        before += rect.width;
    }
    return true;
}

// The same, from the bytes of the last frame kept.
bool GifFrameStore::pvSameBytesAsBefore(const cBmpRenderer::FrameBytes& frame, const TileRect& rect) const
{
    const auto rowBytes = static_cast<std::size_t>(rect.width) * 3;
    for (std::int32_t y = rect.top; y < rect.top + rect.height; ++y) {
        const std::uint8_t* now = frame.data + y * frame.stride + std::int64_t{3} * rect.left;
        const std::uint8_t* before = m_aBefore.data() + (static_cast<std::size_t>(y) * static_cast<std::size_t>(m_lWidth) +
                                                         static_cast<std::size_t>(rect.left)) * 3;
        if (std::memcmp(now, before, rowBytes) != 0)
            return false;
    }
    return true;
}

// Builds the frame's tiles against `palette` (null: three bytes a pixel),
// sharing the tiles of the frame before that did not change, in at most
// `room` bytes. Says why when it cannot: the frame has colours the palette
// has no room for, or the bytes or the memory run out.
GifFrameStore::Built GifFrameStore::pvBuild(const cBmpRenderer::FrameBytes& frame,
                                            const std::shared_ptr<Palette>& palette, ColourIndex* index,
                                            std::uint64_t room, Frame& built, std::uint64_t& added)
{
    const Frame* before = m_aFrames.empty() ? nullptr : &m_aFrames.back();
    const bool shares = before && before->palette == palette;
    built.palette = palette;
    added = sizeof(Frame) + m_lTileCount * sizeof(Tile) + kHeapOverhead;
    std::array<std::uint8_t, kMaxTilePixels> indices;
    // Room for a last group of codes written whole.
    std::array<std::uint8_t, kMaxTileBytes + kGroup> encoded;
    try {
        built.tiles.assign(m_lTileCount, nullptr);
        for (std::size_t t = 0; t < m_lTileCount; ++t) {
            const TileRect rect = pvTile(t);
            if (shares && (m_aBefore.empty() ? pvSameAsBefore(frame, rect, before->tiles[t], palette.get())
                                             : pvSameBytesAsBefore(frame, rect))) {
                built.tiles[t] = before->tiles[t];
                continue;
            }
            if (!palette) {
                const std::size_t bytes = TileBytes(rect.width, rect.height, false);
                if (added + bytes > room)
                    return Built::NoRoom;
                std::uint8_t* out = m_oBlocks.Take(bytes);
                if (!out)
                    return Built::NoRoom;
                built.tiles[t] = out;
                for (std::int32_t y = rect.top; y < rect.top + rect.height; ++y) {
                    std::memcpy(out, frame.data + y * frame.stride + std::int64_t{3} * rect.left,
                                static_cast<std::size_t>(rect.width) * 3);
                    out += static_cast<std::size_t>(rect.width) * 3;
                }
                added += bytes;
                continue;
            }
            std::uint8_t* out = indices.data();
            for (std::int32_t y = rect.top; y < rect.top + rect.height; ++y) {
                const std::uint8_t* in = frame.data + y * frame.stride + std::int64_t{3} * rect.left;
                // Kept in locals: the bytes written could otherwise alias them.
                const std::int32_t width = rect.width;
                std::uint32_t* const keys = index->keys.data();
                std::uint8_t* const values = index->values.data();
                for (std::int32_t x = 0; x < width; ++x, in += 3) {
                    // All but a row's last pixel are read four bytes at once.
                    const std::uint32_t colour = x + 1 < width ? FourBytesColourAt(in) : ColourAt(in);
                    std::size_t slot = FirstSlot(colour);
                    std::uint32_t key = keys[slot];
                    while (key != (colour | kUsed)) {
                        if (key == 0) {
                            if (palette->count == palette->colours.size())
                                return Built::PaletteFull;
                            palette->colours[palette->count] = 0xFF000000u | colour;
                            keys[slot] = colour | kUsed;
                            values[slot] = static_cast<std::uint8_t>(palette->count++);
                            break;
                        }
                        slot = (slot + 1) & (ColourIndex::kSlots - 1);
                        key = keys[slot];
                    }
                    *out++ = values[slot];
                }
            }
            const std::size_t pixels = static_cast<std::size_t>(rect.width) * static_cast<std::size_t>(rect.height);
            const bool pack = m_lBytes + added >= m_lPackFrom;
            const std::size_t bytes =
                pack ? EncodeTile(indices.data(), rect.width, rect.height, encoded.data()) : 1 + pixels;
            if (added + bytes > room)
                return Built::NoRoom;
            std::uint8_t* const tile = m_oBlocks.Take(bytes);
            if (!tile)
                return Built::NoRoom;
            if (pack) {
                std::memcpy(tile, encoded.data(), bytes);
            } else {
                tile[0] = kRawTile;
                std::memcpy(tile + 1, indices.data(), pixels);
            }
            built.tiles[t] = tile;
            added += bytes;
        }
    } catch (const std::bad_alloc&) {
        return Built::NoRoom;
    }
    return added <= room ? Built::Yes : Built::NoRoom;
}

// Puts the colours of `table` (red, green, blue bytes) into an empty
// palette in their order, each once.
void GifFrameStore::pvSeed(Palette& palette, ColourIndex& index, const std::uint8_t* table, std::size_t entries)
{
    for (std::size_t e = 0; e < std::min<std::size_t>(entries, 256); ++e) {
        const std::uint8_t* rgb = table + 3 * e;
        const std::uint32_t colour = std::uint32_t{rgb[0]} << 16 | std::uint32_t{rgb[1]} << 8 | rgb[2];
        std::size_t slot = FirstSlot(colour);
        while (index.keys[slot] != 0 && index.keys[slot] != (colour | kUsed))
            slot = (slot + 1) & (ColourIndex::kSlots - 1);
        if (index.keys[slot] != 0)
            continue;
        index.keys[slot] = colour | kUsed;
        index.values[slot] = static_cast<std::uint8_t>(palette.count);
        palette.colours[palette.count++] = 0xFF000000u | colour;
    }
}

bool GifFrameStore::Add(const cBmpRenderer::FrameBytes& frame, const std::uint8_t* table, std::size_t entries)
{
    if (!frame.data || frame.width <= 0 || frame.height <= 0 || frame.stride < std::int64_t{3} * frame.width)
        return false;
    const auto needed = static_cast<std::uint64_t>(frame.height - 1) * static_cast<std::uint64_t>(frame.stride) +
                        std::uint64_t{3} * static_cast<std::uint64_t>(frame.width);
    if (frame.size < needed)
        return false;
    std::uint64_t fixed = 0;  // what the first and the second frame bring besides themselves
    if (m_aFrames.empty()) {
        m_lWidth = frame.width;
        m_lHeight = frame.height;
        m_lTilesAcross = static_cast<std::size_t>((frame.width + kTileWidth - 1) / kTileWidth);
        m_lTileCount = m_lTilesAcross * static_cast<std::size_t>((frame.height + kTileHeight - 1) / kTileHeight);
        fixed = sizeof(ColourIndex) + kHeapOverhead;
        m_oPalette.reset();
    } else if (frame.width != m_lWidth || frame.height != m_lHeight) {
        return false;
    } else if (m_aBefore.empty()) {
        fixed = TileBytes(frame.width, frame.height, false) + kHeapOverhead;
    }

    if (m_lBytes + fixed > m_lBudget)
        return false;
    const std::uint64_t room = m_lBudget - m_lBytes - fixed;

    // The palette of the frame before first, then one of its own, then
    // three bytes a pixel. Each try starts from the tiles as they were.
    const Blocks::Mark mark = m_oBlocks.Here();
    Frame built;
    std::uint64_t added = 0;
    Built outcome = Built::PaletteFull;
    if (m_oPalette)
        outcome = pvBuild(frame, m_oPalette, m_oIndex.get(), room, built, added);
    std::shared_ptr<Palette> palette;
    std::unique_ptr<ColourIndex> index;
    const bool fresh = outcome != Built::Yes;
    // A palette of its own starts in the order of the frame's colour table,
    // so that neighbouring pixels of a smooth picture take neighbouring
    // indices, as the file's encoder laid them out; failing that, with the
    // frame's colours alone.
    for (const bool seeded : {true, false}) {
        if (outcome != Built::PaletteFull || (seeded && (!table || entries == 0)))
            continue;
        m_oBlocks.Rewind(mark);
        try {
            palette = std::make_shared<Palette>();
            index = std::make_unique<ColourIndex>();
        } catch (const std::bad_alloc&) {
            return false;
        }
        if (seeded)
            pvSeed(*palette, *index, table, entries);
        const std::uint64_t tableBytes = sizeof(Palette) + kHeapOverhead;
        outcome = room < tableBytes ? Built::NoRoom
                                    : pvBuild(frame, palette, index.get(), room - tableBytes, built, added);
        if (outcome == Built::Yes)
            added += tableBytes;
    }
    if (outcome == Built::PaletteFull) {
        m_oBlocks.Rewind(mark);
        palette.reset();
        index.reset();
        outcome = pvBuild(frame, nullptr, nullptr, room, built, added);
    }
    if (outcome != Built::Yes) {
        m_oBlocks.Rewind(mark);
        return false;
    }

    try {
        if (!m_aFrames.empty() && m_aBefore.empty())
            m_aBefore.resize(TileBytes(frame.width, frame.height, false));
        m_aFrames.push_back(std::move(built));
    } catch (const std::bad_alloc&) {
        m_oBlocks.Rewind(mark);
        return false;
    }
    if (!m_aBefore.empty()) {
        const auto rowBytes = static_cast<std::size_t>(m_lWidth) * 3;
        for (std::int32_t y = 0; y < m_lHeight; ++y)
            std::memcpy(m_aBefore.data() + static_cast<std::size_t>(y) * rowBytes, frame.data + y * frame.stride,
                        rowBytes);
    }
    if (fresh) {
        m_oPalette = std::move(palette);
        if (index)
            m_oIndex = std::move(index);
    }
    m_lBytes += fixed + added;
    return true;
}

bool GifFrameStore::Draw(std::size_t index, std::uint32_t* pixels, std::size_t strideBytes) const
{
    if (index >= m_aFrames.size() || !pixels)
        return false;
    const Frame& frame = m_aFrames[index];
    const std::size_t stride = strideBytes / sizeof(std::uint32_t);
    std::array<std::uint8_t, kMaxTilePixels> scratch;
    for (std::size_t t = 0; t < m_lTileCount; ++t) {
        const TileRect rect = pvTile(t);
        const std::uint8_t* in = frame.tiles[t];
        if (frame.palette)
            in = DecodeTile(in, rect.width, rect.height, scratch.data());
        for (std::int32_t y = rect.top; y < rect.top + rect.height; ++y) {
            std::uint32_t* out = pixels + static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(rect.left);
            if (frame.palette) {
                const std::uint32_t* colours = frame.palette->colours.data();
                for (std::int32_t x = 0; x < rect.width; ++x)
                    out[x] = colours[in[x]];
                in += rect.width;
                continue;
            }
            for (std::int32_t x = 0; x < rect.width; ++x, in += 3)
                out[x] = 0xFF000000u | std::uint32_t{in[2]} << 16 | std::uint32_t{in[1]} << 8 | in[0];
        }
    }
    return true;
}

bool KeepComposedFrame(GifFrameStore& store, const cBmpRenderer& renderer)
{
    const auto frame = renderer.CurrentFrame();
    if (frame.Failed())
        return false;
    const cGifReader* reader = renderer.Reader().get();
    if (!reader)
        return store.Add(frame.Value());
    const std::int32_t entries = reader->HasLocalLut()    ? reader->LocalLutSize()
                                 : reader->HasGlobalLut() ? reader->GlobalLutSize()
                                                          : 0;
    return store.Add(frame.Value(), reader->ImageLutRef().data(), static_cast<std::size_t>(entries));
}

}  // namespace marlowen
