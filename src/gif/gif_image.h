// The picture hand-off of cBmpRenderer: the last composed frame as a QImage
// in the screen's format, drawn one to one from the renderer's frame bytes.
#pragma once

#include <QImage>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "bmp_renderer.h"
#include "gif_failure.h"

namespace marlowen {

// Room for a run of pictures of one size in one block, for a viewer that
// keeps every frame of an animation: the block's pages are taken as the
// pictures are drawn, in huge pages where the system has them, and each
// picture holds exactly its own bytes. The block goes when the store and the
// last picture drawn into it are gone.
class GifPictureStore {
public:
    // Room for `count` pictures of width x height; null when the sizes give
    // no picture or the room cannot be had.
    static std::unique_ptr<GifPictureStore> Create(std::int32_t width, std::int32_t height, std::size_t count);
    ~GifPictureStore();
    GifPictureStore(const GifPictureStore&) = delete;
    GifPictureStore& operator=(const GifPictureStore&) = delete;

    std::int32_t Width() const { return m_lWidth; }
    std::int32_t Height() const { return m_lHeight; }
    // Pictures that can still be drawn into the store.
    std::size_t Left() const { return m_lCount - m_lTaken; }

    // The next picture's room as an image that shares the block, or a null
    // image when the store is full.
    QImage Take();

private:
    struct Block;
    GifPictureStore(Block* block, std::int32_t width, std::int32_t height, std::size_t count);

    Block* m_pBlock;
    std::int32_t m_lWidth;
    std::int32_t m_lHeight;
    std::size_t m_lCount;
    std::size_t m_lTaken = 0;
};

// A new picture of the logical screen size holding the last composed frame.
// A screen of zero or negative size gives an empty (null) picture. Fails,
// with "cBmpRenderer.Image [get]" added to the source, before any frame has
// been composed or when the picture cannot be allocated. With a store of
// the screen's size that has room left, the picture is drawn into it.
GifOutcome<QImage> Image(const cBmpRenderer& renderer, GifPictureStore* store = nullptr);

}  // namespace marlowen
