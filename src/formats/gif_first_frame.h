#pragma once

// The first frame of a GIF, composed by the program's own decoder: the
// picture of a GIF's page, and the frame the viewer starts its playback
// from. Page and viewer decode a GIF the same way, under the same budget,
// so they agree on which GIFs show.

#include <QImage>
#include <cstdint>
#include <memory>
#include <string>

#include "formats/picture_header.h"

namespace marlowen {

class cGifReader;
class cBmpRenderer;

struct GifFirstFrame {
    GifFirstFrame();
    ~GifFirstFrame();

    std::shared_ptr<cGifReader> reader;      // just past the first frame
    std::unique_ptr<cBmpRenderer> renderer;  // holding the first frame composed
    QImage picture;                          // the first frame, at the logical screen's size
    std::int32_t delay = 0;                  // hundredths of a second
};

// Holds a reader and its renderer to `budget`, the one every picture keeps:
// the screen and the picture handed on are bounded by its bytes (the header
// check has already held the whole GIF to them), and the colour indices of
// one frame, which may be larger than the screen, by the pixels a screen
// within the budget can have.
void KeepGifWithinBudget(cGifReader& reader, cBmpRenderer& renderer, const PictureBudget& budget);

// Opens the GIF at `path` and composes its first frame. Null when the file
// is no GIF, its header does not keep `budget` (checked before anything is
// decoded), or it holds no first frame that can be decoded.
std::unique_ptr<GifFirstFrame> ComposeGifFirstFrame(const std::string& path, const PictureBudget& budget);

}  // namespace marlowen
