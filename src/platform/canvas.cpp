/*
 * Keeps a widget's drawing in an image and paints the screen from it. Both Drawing overloads first
 * call SyncDrawingSize, which rebuilds the image when the widget's size or pixel ratio no longer
 * fits. SetPicture, ClearPicture and Cls reset the image through Repaint and schedule a paint;
 * drawing done through Drawing() reaches the screen at the next paint or Refresh.
 */
#include "platform/canvas.h"

#include <QMouseEvent>
#include <QPainter>
#include <cmath>

namespace marlowen {

Canvas::Canvas(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
}

// Const because the const Drawing() needs it too; drawing_ is mutable for this.
void Canvas::SyncDrawingSize() const
{
    const qreal ratio = highResolution_ ? std::max<qreal>(1.0, devicePixelRatioF()) : 1.0;
    // At least one pixel, so the image is never null, and rounded up to cover a fraction: width
    // 101 at ratio 1.5 gives 152.
    const QSize want(static_cast<int>(std::ceil(std::max(1, width()) * ratio)),
                     static_cast<int>(std::ceil(std::max(1, height()) * ratio)));
    if (drawing_.size() == want && drawing_.devicePixelRatio() == ratio)
        return;
    QImage grown(want, QImage::Format_RGB32);
    grown.setDevicePixelRatio(ratio);
    grown.fill(backColor_);
    if (!drawing_.isNull()) {
        // Keep what was drawn; new area shows the background.
        QPainter p(&grown);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(0, 0, drawing_);
    } else if (!picture_.isNull()) {
        Repaint(grown);
    }
    drawing_ = std::move(grown);
}

void Canvas::Repaint(QImage& target) const
{
    target.fill(backColor_);
    if (!picture_.isNull()) {
        QPainter p(&target);
        p.drawImage(0, 0, picture_);
    }
}

// A later size change replaces the pixels, so scan line pointers must not be kept across calls.
QImage& Canvas::Drawing()
{
    SyncDrawingSize();
    return drawing_;
}

const QImage& Canvas::Drawing() const
{
    SyncDrawingSize();
    return drawing_;
}

void Canvas::SetPicture(const QImage& picture)
{
    picture_ = picture.isNull() ? QImage() : picture.convertToFormat(QImage::Format_RGB32);
    // Resizing comes first, so that the drawing is built at the picture's size.
    if (autoSize_ && !picture_.isNull())
        resize(picture_.deviceIndependentSize().toSize());
    SyncDrawingSize();
    Repaint(drawing_);
    update();
}

void Canvas::ClearPicture()
{
    picture_ = QImage();
    SyncDrawingSize();
    Repaint(drawing_);
    update();
}

void Canvas::Cls()
{
    SyncDrawingSize();
    Repaint(drawing_);
    update();
}

// repaint() paints before it returns, while update() waits for the event loop. The signal goes out
// even when the canvas is hidden.
void Canvas::Refresh()
{
    emit Refreshed();
    if (isVisible())
        repaint();
}

// The kept drawing is not refilled here; the new colour enters it at the next Repaint or when it
// grows.
void Canvas::SetBackColor(QRgb color)
{
    backColor_ = color;
    update();
}

void Canvas::SetHighResolution(bool on)
{
    highResolution_ = on;
    SyncDrawingSize();
}

void Canvas::SetSeeThroughColor(QRgb color)
{
    seeThrough_ = true;
    seeThroughColor_ = color | 0xFF000000u;
    // The widgets below are painted first wherever this canvas is.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setAttribute(Qt::WA_NoSystemBackground, true);
    update();
}

void Canvas::SetSize(int w, int h)
{
    resize(std::max(1, w), std::max(1, h));
    SyncDrawingSize();
}

void Canvas::paintEvent(QPaintEvent* e)
{
    QPainter p(this);
    const QImage& d = Drawing();
    const qreal r = d.devicePixelRatio();
    const QRect area = e->rect();
    // The exposed area in the drawing's own pixels: at ratio 2, (10, 5, 20, 8) reads (20, 10, 40,
    // 16).
    const QRectF source(area.x() * r, area.y() * r, area.width() * r, area.height() * r);
    if (!seeThrough_) {
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(QRectF(area), d, source);
        return;
    }
    // Only the pixels that are not the see-through colour, over what the
    // widgets below have painted.
    QImage layer = d.copy(source.toAlignedRect()).convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < layer.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(layer.scanLine(y));
        for (int x = 0; x < layer.width(); ++x)
            if ((line[x] | 0xFF000000u) == seeThroughColor_)
                line[x] = 0;
    }
    layer.setDevicePixelRatio(r);
    p.drawImage(QPointF(area.topLeft()), layer);
}

void Canvas::mousePressEvent(QMouseEvent* e)
{
    pressed_ = e->button() == Qt::LeftButton;
    e->accept();
}

void Canvas::mouseReleaseEvent(QMouseEvent* e)
{
    // A click needs a left press on this canvas and a left release still inside it.
    const bool click = pressed_ && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint());
    pressed_ = false;
    e->accept();
    if (click)
        emit Click();
}

// Leaves pressed_ unset, so the release ending a double click emits no second Click. QWidget's own
// handler would call mousePressEvent.
void Canvas::mouseDoubleClickEvent(QMouseEvent* e)
{
    e->accept();
    emit DblClick();
}

}  // namespace marlowen
