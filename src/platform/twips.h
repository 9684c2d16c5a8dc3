#pragma once

#include <QPoint>
#include <QRect>

class QWidget;

namespace marlowen {

// Window positions and sizes are kept in twips (1/1440 inch); pictures and
// canvases work in pixels. Twips per pixel = 1440 / the screen's logical DPI
// (15 at 96 DPI). On HiDPI screens Qt's device-independent pixels are the
// program's pixels.
double TwipsPerPixelX();
double TwipsPerPixelY();

// The screen's size in twips.
double ScreenWidthTwips();
double ScreenHeightTwips();

// Pixels from twips, rounded half to even as the program rounds.
int TwipsToPixelsX(double twips);
int TwipsToPixelsY(double twips);

// A top-level window's outer rectangle, in twips.
double WindowLeft(const QWidget* w);
double WindowTop(const QWidget* w);
double WindowWidth(const QWidget* w);
double WindowHeight(const QWidget* w);

// Moves and sizes a top-level window given in twips (its outer frame).
void MoveWindow(QWidget* w, double left, double top);
void MoveWindow(QWidget* w, double left, double top, double width, double height);

// Round half to even, the program's rounding of fractions.
int RoundHalfEven(double v);

}  // namespace marlowen
