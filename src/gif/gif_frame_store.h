// GifFrameStore: the composed frames of one animation, kept compactly for a
// viewer that shows them in any order, forwards and backwards.
//
// A frame is cut into tiles of 64 x 32 pixels. A tile whose pixels are those
// of the same tile in the frame before is shared with it, so what stands
// still in an animation costs nothing after its first frame. A frame of at
// most 256 colours keeps one byte a pixel, an index into a colour table.
// Consecutive frames share one table for as long as their colours fit in
// it; a frame that brings colours the table has no room for starts a table
// of its own. The count is of the composed frame's colours, not of any one
// colour table of the file: a frame drawn over another with a local table
// can mix both. A frame of more colours keeps its three bytes a pixel.
//
// A tile of indices is packed to the fewest bits a pixel that tell either
// its values or the steps from one pixel to the next in a row, against a
// small table of the tile's own; a table the store starts takes the order
// of the file's colour table, so that a smooth picture, whose neighbouring
// colours the encoder put side by side, steps by little.
//
// Tiles are packed once the store has grown past a size where memory
// counts more than time.
//
// So a 1024 x 768 frame takes at most 768 KiB, a quarter of a 32-bit
// picture, a smooth or few-coloured one much less, and a frame that repeats
// most of the one before takes little more than the tiles that changed.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "bmp_renderer.h"

namespace marlowen {

class GifFrameStore {
public:
    // Packing tiles costs about as much time again as decoding them, so
    // tiles are packed only once the store takes this much.
    static constexpr std::uint64_t kPackFrom = std::uint64_t{64} << 20;

    // A store that never takes more than `budget` bytes, as Bytes() counts
    // them, and packs its tiles from `packFrom` bytes on.
    explicit GifFrameStore(std::uint64_t budget, std::uint64_t packFrom = kPackFrom);
    ~GifFrameStore();
    GifFrameStore(const GifFrameStore&) = delete;
    GifFrameStore& operator=(const GifFrameStore&) = delete;

    // Keeps a copy of a composed frame (the renderer's bytes) as the next
    // frame. False, with the frames kept so far unchanged, when the frame
    // would take the store beyond its budget, the memory cannot be had, or
    // the frame's size is not the first frame's. `table`, when given, is the
    // frame's colour table, `entries` colours of red, green and blue bytes:
    // a table the store starts for the frame takes their order.
    bool Add(const cBmpRenderer::FrameBytes& frame, const std::uint8_t* table = nullptr, std::size_t entries = 0);

    std::size_t Count() const { return m_aFrames.size(); }
    std::int32_t Width() const { return m_lWidth; }
    std::int32_t Height() const { return m_lHeight; }
    // The memory the store takes: the frames' bytes, their tables and the
    // bookkeeping, with what the heap adds to each block.
    std::uint64_t Bytes() const { return m_lBytes; }
    std::uint64_t Budget() const { return m_lBudget; }

    // Draws frame `index` (0 for the first) as 32-bit pixels 0xFFRRGGBB,
    // Width() of them a row, rows `strideBytes` apart. False for an index
    // the store does not hold.
    bool Draw(std::size_t index, std::uint32_t* pixels, std::size_t strideBytes) const;

private:
    struct Palette {
        std::array<std::uint32_t, 256> colours{};  // 0xFFRRGGBB
        std::size_t count = 0;
    };
    // Finds the index of a colour of the palette being filled, adding
    // colours while there is room.
    struct ColourIndex {
        static constexpr std::size_t kSlots = 1024;
        std::array<std::uint32_t, kSlots> keys{};  // colour | kUsed; 0 is free
        std::array<std::uint8_t, kSlots> values{};
        void Clear() { keys.fill(0); }
    };
    // Tiles live in large blocks taken one after the other, which go only
    // with the store: a frame is never dropped alone, so tiles need no count
    // of their users, and the blocks take huge pages where the system has
    // them.
    class Blocks {
    public:
        Blocks() = default;
        ~Blocks();
        Blocks(const Blocks&) = delete;
        Blocks& operator=(const Blocks&) = delete;
        struct Mark {
            std::size_t blocks = 0, used = 0;
        };
        // `bytes` bytes of room, or null when the memory cannot be had.
        std::uint8_t* Take(std::size_t bytes);
        Mark Here() const { return {m_aBlocks.size(), m_lUsed}; }
        // Gives back all that was taken since `mark`.
        void Rewind(const Mark& mark);

    private:
        struct Block {
            std::uint8_t* data = nullptr;
            std::size_t bytes = 0;
        };
        std::vector<Block> m_aBlocks;
        std::size_t m_lUsed = 0;  // bytes taken of the last block
    };
    using Tile = const std::uint8_t*;
    struct Frame {
        std::shared_ptr<Palette> palette;  // null: three bytes a pixel
        std::vector<Tile> tiles;           // row after row of tiles
    };
    struct TileRect {
        std::int32_t left = 0, top = 0, width = 0, height = 0;
    };

    enum class Built { Yes, PaletteFull, NoRoom };
    Built pvBuild(const cBmpRenderer::FrameBytes& frame, const std::shared_ptr<Palette>& palette, ColourIndex* index,
                  std::uint64_t room, Frame& built, std::uint64_t& added);
    bool pvSameAsBefore(const cBmpRenderer::FrameBytes& frame, const TileRect& rect, Tile before,
                        const Palette* palette) const;
    static void pvSeed(Palette& palette, ColourIndex& index, const std::uint8_t* table, std::size_t entries);
    bool pvSameBytesAsBefore(const cBmpRenderer::FrameBytes& frame, const TileRect& rect) const;
    TileRect pvTile(std::size_t tile) const;

    std::uint64_t m_lBudget;
    std::uint64_t m_lPackFrom;
    std::uint64_t m_lBytes = 0;
    std::int32_t m_lWidth = 0;
    std::int32_t m_lHeight = 0;
    std::size_t m_lTilesAcross = 0;
    std::size_t m_lTileCount = 0;
    Blocks m_oBlocks;
    std::vector<Frame> m_aFrames;
    // The last frame kept, as its bytes came (three a pixel, rows packed),
    // from the second frame on: tiles that did not change are found by
    // comparing bytes. A picture of one frame never needs it.
    std::vector<std::uint8_t> m_aBefore;
    // The palette later frames go on filling, and its index.
    std::shared_ptr<Palette> m_oPalette;
    std::unique_ptr<ColourIndex> m_oIndex;
};

// Keeps the renderer's composed frame as the store's next frame, with the
// colour table of the frame read last. False when the renderer has no frame
// or the store does not keep it.
bool KeepComposedFrame(GifFrameStore& store, const cBmpRenderer& renderer);

}  // namespace marlowen
