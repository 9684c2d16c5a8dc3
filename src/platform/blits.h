#pragma once

#include <QImage>
#include <QPoint>

#include "platform/canvas.h"

namespace marlowen {

// The drawing calls of the program, over images in the screen's format
// (the kept drawings of canvases). Rectangles are clipped to both images.

// Copies w x h pixels from (sx, sy) of src to (x, y) of dst.
void BitBlt(QImage& dst, int x, int y, int w, int h, const QImage& src, int sx, int sy);

// Scales the source rectangle into the target rectangle: Plain takes the
// nearest pixel, Halftone filters smoothly.
void StretchBlt(QImage& dst, int x, int y, int w, int h, const QImage& src, int sx, int sy, int sw,
                int sh, StretchMode mode);

// Like StretchBlt (plain), but source pixels of exactly `key` are not
// copied: the target shows through them.
void TransparentBlt(QImage& dst, int x, int y, int w, int h, const QImage& src, int sx, int sy,
                    int sw, int sh, QRgb key);

// Maps the source rectangle onto the parallelogram whose upper-left,
// upper-right and lower-left corners are points[0..2] (nearest pixel).
// A parallelogram without area draws nothing. Returns whether it drew.
bool PlgBlt(QImage& dst, const QPoint points[3], const QImage& src, int sx, int sy, int sw, int sh);

// The colour at (x, y) as &H00BBGGRR, or -1 (no colour) outside the image.
int64_t GetPixel(const QImage& img, int x, int y);
// Sets (x, y) to a colour given as &H00BBGGRR; nothing outside the image.
void SetPixel(QImage& img, int x, int y, uint32_t colorRef);

inline void SetStretchBltMode(Canvas& canvas, StretchMode mode) { canvas.SetMode(mode); }

}  // namespace marlowen
