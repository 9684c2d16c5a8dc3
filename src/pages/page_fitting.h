#pragma once

#include <QImage>
#include <QRect>

namespace marlowen {

// Where an image of sw x sh pixels lands on a page of dw x dh pixels.
// With aspect kept, the larger of the two ratios decides (a tie takes the
// width's) and the image is centred; the arithmetic is single precision and
// unrounded, as the drawing call rounds. Without, the image fills the page.
struct FitRect {
    float x = 0, y = 0, w = 0, h = 0;
};
FitRect FitPicture(int sw, int sh, int dw, int dh, bool keepAspect);

// The whole device pixels a fitted image covers on a page whose device
// pixels are `ratio` times its own: each edge rounded to the nearest pixel,
// and never less than one pixel wide or high.
QRect FittedPixels(const FitRect& r, qreal ratio);

// Draws `picture` into `page` (already the page's size, cleared to its
// background) at the place FitPicture gives for a picture of `natural`
// size. The picture may already be smaller than its natural size (decoded
// for the page); what remains to shrink is area-averaged. Returns false,
// drawing nothing, when there is no picture to fit.
bool DrawFitted(QImage& page, const QImage& picture, QSize natural, bool keepAspect);

// The same for a picture at its natural size.
bool DrawFitted(QImage& page, const QImage& picture, bool keepAspect);

}  // namespace marlowen
