/*
 * Turns the renderer's last composed blue-green-red frame into a QImage of 32 bits a pixel. Image
 * asks the renderer for the frame, finds room for the picture in the store when one is given and
 * fits, else in a block of its own, and then converts row by row. Both kinds of picture use memory
 * from AllocateZeroedBlock that QImage does not own, so each carries a cleanup function that gives
 * it back. Pictures of a store share one counted block, which therefore outlives the store while
 * one of them is alive.
 */
#include "gif_image.h"

#include <atomic>
#include <bit>
#include <cstring>
#include <new>

#include "gif_buffer.h"

namespace marlowen {

namespace {

const char* const kImageRoutine = "Image [get]";

// Bytes of a picture in the screen's format, 32 bits a pixel.
std::size_t PictureBytes(std::int32_t width, std::int32_t height) {
    // Widened before multiplying, so that the product is not formed in 32 bits; both sizes must be
    // positive here. 640 x 480 gives 1228800.
    return std::size_t{4} * static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
}

// One row of the frame, blue-green-red, as 32-bit pixels. `in` may be read
// one byte past the row's last pixel.
void ConvertRow(const std::uint8_t* in, QRgb* out, std::int32_t width) {
    std::int32_t x = 0;
    if constexpr (std::endian::native == std::endian::little) {
        // Four pixels from twelve bytes.
        for (; x + 4 <= width; x += 4, in += 12) {
            std::uint32_t a, b, c;
            std::memcpy(&a, in, 4);
            std::memcpy(&b, in + 4, 4);
            std::memcpy(&c, in + 8, 4);
            // Read little-endian, a holds B0 G0 R0 B1 from its lowest byte up, b holds G1 R1 B2 G2
            // and c holds R2 B3 G3 R3. Pixel 1 thus takes its blue from the top of a and its green
            // and red from the bottom of b.
            out[x] = 0xFF000000u | (a & 0xFFFFFFu);
            out[x + 1] = 0xFF000000u | (a >> 24) | ((b & 0xFFFFu) << 8);
            out[x + 2] = 0xFF000000u | (b >> 16) | ((c & 0xFFu) << 16);
            out[x + 3] = 0xFF000000u | (c >> 8);
        }
    }
    // The zero to three pixels left over, or the whole row on a big-endian machine.
    for (; x < width; ++x, in += 3) out[x] = qRgb(in[2], in[1], in[0]);
}

}  // namespace

struct GifPictureStore::Block {
    void* data = nullptr;
    std::size_t bytes = 0;
    std::atomic<int> holders{1};  // the store and every picture drawn into it

    // Has the signature of a QImage cleanup function, so pictures and the store drop their hold
    // the same way. The acquire-release order makes writes by earlier holders complete before the
    // last one frees the block.
    static void Release(void* info) {
        auto* block = static_cast<Block*>(info);
        if (block->holders.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            FreeZeroedBlock(block->data, block->bytes);
            delete block;
        }
    }
};

std::unique_ptr<GifPictureStore> GifPictureStore::Create(std::int32_t width, std::int32_t height, std::size_t count) {
    if (width <= 0 || height <= 0 || count == 0) return nullptr;
    const std::size_t each = PictureBytes(width, height);
    // Keeps each * count from overflowing; each is not zero, as both sizes were checked above.
    if (count > SIZE_MAX / 2 / each) return nullptr;
    auto* block = new (std::nothrow) Block;
    if (!block) return nullptr;
    block->bytes = each * count;
    block->data = AllocateZeroedBlock(block->bytes);
    if (!block->data) {
        delete block;
        return nullptr;
    }
    return std::unique_ptr<GifPictureStore>(new (std::nothrow) GifPictureStore(block, width, height, count));
}

GifPictureStore::GifPictureStore(Block* block, std::int32_t width, std::int32_t height, std::size_t count)
    : m_pBlock(block), m_lWidth(width), m_lHeight(height), m_lCount(count) {}

GifPictureStore::~GifPictureStore() { Block::Release(m_pBlock); }

QImage GifPictureStore::Take() {
    if (m_lTaken >= m_lCount) return {};
    auto* at = static_cast<uchar*>(m_pBlock->data) + m_lTaken * PictureBytes(m_lWidth, m_lHeight);
    // The picture's hold is counted before the QImage exists, because its cleanup gives that hold
    // back. Relaxed order is enough, as the store's own hold keeps the count above zero.
    m_pBlock->holders.fetch_add(1, std::memory_order_relaxed);
    QImage picture(at, m_lWidth, m_lHeight, qsizetype{4} * m_lWidth, QImage::Format_RGB32, &Block::Release, m_pBlock);
    if (picture.isNull()) {
        Block::Release(m_pBlock);
        return {};
    }
    // Only moves forward: room is not used again when its picture is destroyed.
    ++m_lTaken;
    return picture;
}

namespace {

// The size travels with the pointer because FreeZeroedBlock chooses between unmapping and the heap
// by it.
void FreePicture(void* info) {
    auto* block = static_cast<std::pair<void*, std::size_t>*>(info);
    FreeZeroedBlock(block->first, block->second);
    delete block;
}

// A picture of its own, in a block of its own.
QImage NewPicture(std::int32_t width, std::int32_t height) {
    const std::size_t bytes = PictureBytes(width, height);
    auto* block = new (std::nothrow) std::pair<void*, std::size_t>(AllocateZeroedBlock(bytes), bytes);
    if (!block) return {};
    if (!block->first) {
        delete block;
        return {};
    }
    QImage picture(static_cast<uchar*>(block->first), width, height, qsizetype{4} * width, QImage::Format_RGB32,
                   &FreePicture, block);
    if (picture.isNull()) FreePicture(block);
    return picture;
}

}  // namespace

GifOutcome<QImage> Image(const cBmpRenderer& renderer, GifPictureStore* store) {
    const auto current = renderer.CurrentFrame();
    if (current.Failed()) return PassGifFailureOn(current.Failure(), kImageRoutine);
    const cBmpRenderer::FrameBytes& frame = current.Value();
    if (frame.width <= 0 || frame.height <= 0) return QImage();
    if (static_cast<std::uint64_t>(frame.width) * static_cast<std::uint64_t>(frame.height) * 3 >
        renderer.AllocationLimit())
        return PassGifFailureOn(MakeGifFailure(kFailOutOfMemory, "Out of memory"), kImageRoutine);

    QImage image;
    // A full store gives a null image, which the next line replaces with a picture of its own.
    if (store && store->Width() == frame.width && store->Height() == frame.height) image = store->Take();
    if (image.isNull()) image = NewPicture(frame.width, frame.height);
    if (image.isNull())
        return PassGifFailureOn(MakeGifFailure(kFailOutOfMemory, "Out of memory"), kImageRoutine);

    const auto size = static_cast<std::int64_t>(frame.size);
    const std::int64_t rowBytes = std::int64_t{3} * frame.width;
    for (std::int32_t y = 0; y < frame.height; ++y) {
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        const std::int64_t rowStart = y * frame.stride;
        // A row ending exactly at the end of the buffer fails this strict test and is converted
        // pixel by pixel below, with the same result.
        if (rowStart >= 0 && rowStart + rowBytes < size) {
            ConvertRow(frame.data + rowStart, out, frame.width);
            continue;
        }
        // A frame buffer smaller than the screen (the reader was given
        // another file after Init): what lies beyond it is black.
        auto byteAt = [&](std::int64_t at) -> int { return at < size ? frame.data[at] : 0; };
        for (std::int32_t x = 0; x < frame.width; ++x) {
            const std::int64_t at = rowStart + std::int64_t{3} * x;
            out[x] = qRgb(byteAt(at + 2), byteAt(at + 1), byteAt(at));
        }
    }
    return image;
}

}  // namespace marlowen
