#pragma once

#include <QImage>
#include <QRegion>

class QWidget;

namespace marlowen {

// Scales a picture with see-through parts smoothly without fringes: the
// see-through pixels are decided by the nearest source pixel, and the
// colours next to them are not blended with the key colour.
QImage ScaleKeyed(const QImage& src, const QSize& size, QRgb key);

// A colour-keyed window shows its key colour as see-through and lets clicks
// through there. Here that is a window mask (X11 shape) built from the
// pixels of the key colour, which works with or without a compositor.

// The pixels of `img` that are not `key`, as a region.
QRegion NonKeyRegion(const QImage& img, QRgb key);

// The pixels of the window that are not the key colour, as it draws itself
// now, whatever its mask is.
QRegion ColorKeyRegion(QWidget* window, QRgb key);

// Renders the window and masks out every pixel of the key colour. Call when
// what the window shows changes.
void UpdateColorKeyMask(QWidget* window, QRgb key);

// Sets the mask, keeping a window with no visible pixel see-through (an
// empty mask would mean no mask at all).
void SetWindowMask(QWidget* window, const QRegion& mask);

// Replaces the part of the window's mask that lies in `area` (window
// coordinates) by the non-key pixels of `pixels`, which show there. Cheap
// enough to run per animation frame.
void UpdateColorKeyMask(QWidget* window, const QRect& area, const QImage& pixels, QRgb key);

}  // namespace marlowen
