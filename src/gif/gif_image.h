// The picture hand-off of cBmpRenderer: the last composed frame as a QImage
// in the screen's format, drawn one to one from the renderer's frame bytes.
#pragma once

#include <QImage>

#include "bmp_renderer.h"
#include "gif_failure.h"

namespace marlowen {

// A new picture of the logical screen size holding the last composed frame.
// A screen of zero or negative size gives an empty (null) picture. Fails,
// with "cBmpRenderer.Image [get]" added to the source, before any frame has
// been composed or when the picture cannot be allocated.
GifOutcome<QImage> Image(const cBmpRenderer& renderer);

}  // namespace marlowen
