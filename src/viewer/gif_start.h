// A GIF opened for the viewer with its first frame already composed. The
// book opens it when a page is clicked: the first frame is the picture the
// window is sized from, and the viewer goes on from the second frame with
// the same reader and renderer, so the first frame is on screen as soon as
// the window is.
#pragma once

#include <QImage>
#include <cstdint>
#include <memory>
#include <string>

namespace marlowen {

class cGifReader;
class cBmpRenderer;

struct GifStart {
    GifStart();
    ~GifStart();

    std::string path;
    std::shared_ptr<cGifReader> reader;      // just past the first frame
    std::unique_ptr<cBmpRenderer> renderer;  // holding the first frame composed
    QImage first;                            // the first frame, at the logical screen's size
    std::int32_t firstDelay = 0;             // hundredths of a second
};

// Opens the GIF at `path` and composes its first frame, as its page does
// (ComposeGifFirstFrame), with `budget` bytes for the decoder. Null when the
// file is no GIF, its header does not keep the budget, or it holds no frame
// that can be decoded.
std::unique_ptr<GifStart> StartGif(const std::string& path, std::uint64_t budget);

}  // namespace marlowen
