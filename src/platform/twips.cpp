/*
 * Converts between twips and pixels at the primary screen's logical DPI, and reads or sets window
 * frames in twips. Each conversion asks the screen again, so a changed DPI takes effect on the
 * next call.
 */
#include "platform/twips.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <cmath>

namespace marlowen {

namespace {

QScreen* Screen()
{
    return QGuiApplication::primaryScreen();
}

double Dpi(bool horizontal)
{
    // Without a screen, or with a DPI of 0, this falls back to 96, so the divisions by it stay
    // finite.
    QScreen* s = Screen();
    const double dpi = s ? (horizontal ? s->logicalDotsPerInchX() : s->logicalDotsPerInchY()) : 96.0;
    return dpi > 0 ? dpi : 96.0;
}

}  // namespace

double TwipsPerPixelX() { return 1440.0 / Dpi(true); }
double TwipsPerPixelY() { return 1440.0 / Dpi(false); }

double ScreenWidthTwips()
{
    QScreen* s = Screen();
    return (s ? s->geometry().width() : 1024) * TwipsPerPixelX();
}

double ScreenHeightTwips()
{
    QScreen* s = Screen();
    return (s ? s->geometry().height() : 768) * TwipsPerPixelY();
}

int RoundHalfEven(double v)
{
    return static_cast<int>(std::nearbyint(v));  // default rounding mode: to nearest, ties to even
}

// At 15 twips per pixel, 37.5 twips are 2.5 pixels and give 2, while 52.5 are 3.5 and give 4.
int TwipsToPixelsX(double twips) { return RoundHalfEven(twips / TwipsPerPixelX()); }
int TwipsToPixelsY(double twips) { return RoundHalfEven(twips / TwipsPerPixelY()); }

double WindowLeft(const QWidget* w) { return w->frameGeometry().x() * TwipsPerPixelX(); }
double WindowTop(const QWidget* w) { return w->frameGeometry().y() * TwipsPerPixelY(); }
double WindowWidth(const QWidget* w) { return w->frameGeometry().width() * TwipsPerPixelX(); }
double WindowHeight(const QWidget* w) { return w->frameGeometry().height() * TwipsPerPixelY(); }

void MoveWindow(QWidget* w, double left, double top)
{
    w->move(TwipsToPixelsX(left), TwipsToPixelsY(top));
}

void MoveWindow(QWidget* w, double left, double top, double width, double height)
{
    // The size given is the outer one: take the frame the window manager adds
    // (nothing for a borderless window) off the client size.
    const QRect frame = w->frameGeometry();
    const QRect client = w->geometry();
    // A window not yet shown has no known frame, so nothing is taken off.
    const int extraW = w->isVisible() ? frame.width() - client.width() : 0;
    const int extraH = w->isVisible() ? frame.height() - client.height() : 0;
    w->move(TwipsToPixelsX(left), TwipsToPixelsY(top));
    // 3000 twips at 96 DPI are 200 pixels; a frame adding 8 leaves a client width of 192. The
    // lower bound of 1 keeps the size from reaching zero.
    w->resize(std::max(1, TwipsToPixelsX(width) - extraW), std::max(1, TwipsToPixelsY(height) - extraH));
}

}  // namespace marlowen
