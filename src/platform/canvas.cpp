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

void Canvas::SyncDrawingSize() const
{
    const qreal ratio = highResolution_ ? std::max<qreal>(1.0, devicePixelRatioF()) : 1.0;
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

void Canvas::Refresh()
{
    if (isVisible())
        repaint();
    emit Refreshed();
}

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

void Canvas::SetSize(int w, int h)
{
    resize(std::max(1, w), std::max(1, h));
    SyncDrawingSize();
}

void Canvas::paintEvent(QPaintEvent* e)
{
    QPainter p(this);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    const QImage& d = Drawing();
    const qreal r = d.devicePixelRatio();
    const QRect area = e->rect();
    p.drawImage(QRectF(area), d, QRectF(area.x() * r, area.y() * r, area.width() * r, area.height() * r));
}

void Canvas::mousePressEvent(QMouseEvent* e)
{
    pressed_ = e->button() == Qt::LeftButton;
    e->accept();
}

void Canvas::mouseReleaseEvent(QMouseEvent* e)
{
    const bool click = pressed_ && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint());
    pressed_ = false;
    e->accept();
    if (click)
        emit Click();
}

void Canvas::mouseDoubleClickEvent(QMouseEvent* e)
{
    e->accept();
    emit DblClick();
}

}  // namespace marlowen
