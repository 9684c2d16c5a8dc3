// The still picture the viewer opens with: the picture fitted into the
// screen's free area, at the screen's device pixels. The book's page click
// and the page workers that prepare it ahead both make it here, so a
// picture prepared ahead is exactly the one a click would decode.
#pragma once

#include <QImage>
#include <QRect>
#include <QSize>
#include <cstdint>
#include <string>

class QWidget;

namespace marlowen {

// A path names a GIF file when its last four characters, in capitals, are
// ".GIF". Anything else is shown as a still image.
bool IsGifPath(const std::string& path);

// The size a picture's window opens at: the picture's natural size, or, when
// that does not fit into the available area, the largest size of the same
// shape that does (each side at least one pixel). Sizes of zero or below
// are returned as they are.
struct WindowExtent {
    int width = 0;
    int height = 0;
    bool operator==(const WindowExtent&) const = default;
};
WindowExtent FitWindowExtent(int naturalWidth, int naturalHeight, int availableWidth, int availableHeight);

// The screen a viewer opens on: its free area (without panels and docks)
// and its device pixel ratio.
struct ViewerScreen {
    QRect available;
    qreal ratio = 1.0;
    bool operator==(const ViewerScreen&) const = default;
};

// The screen `window` is on; the primary screen when it is on none yet, and
// a 1024 x 768 screen at ratio 1 when there is no screen at all.
ViewerScreen ViewerScreenOf(const QWidget* window);

// The size a picture's window opens at on `screen`, and its device pixels.
struct ViewerSize {
    WindowExtent window;
    QSize device;
};
ViewerSize SizeForViewer(const QSize& natural, const ViewerScreen& screen);

// `picture` as the window of `size` shows it: at its device pixels, shrunk
// (or, on a high-resolution screen, enlarged) with area averaging when the
// picture has other pixels.
QImage AtViewerSize(QImage picture, const ViewerSize& size);

// The picture at `path`, upright, at the size its window opens at on
// `screen`, decoded at the screen's device pixels. Null when it cannot be
// read. Safe to call from any thread.
QImage PictureForViewer(const std::string& path, const ViewerScreen& screen);

// How many times PictureForViewer has read a file in this process, on every
// thread, pictures that could not be read included (for tests and
// benchmarks: a picture prepared ahead is not read again when it is used).
std::uint64_t ViewerPicturesDecoded();

}  // namespace marlowen
