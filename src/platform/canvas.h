#pragma once

#include <QImage>
#include <QWidget>

namespace marlowen {

// The see-through colour of the book and turn windows, &H00BC614E.
inline constexpr QRgb kKeyColor = 0xFF4E61BCu;
// The see-through colour of the binding strips, pure red.
inline constexpr QRgb kStripKeyColor = 0xFFFF0000u;

// A colour written as the program writes it, &H00BBGGRR.
inline constexpr QRgb FromColorRef(uint32_t bgr)
{
    return 0xFF000000u | ((bgr & 0xFFu) << 16) | (bgr & 0xFF00u) | ((bgr >> 16) & 0xFFu);
}

inline constexpr uint32_t ToColorRef(QRgb rgb)
{
    return (qBlue(rgb) << 16) | (qGreen(rgb) << 8) | qRed(rgb);
}

enum class StretchMode { Plain = 3, Halftone = 4 };

// A picture box that keeps its drawing: a widget backed by an image in the
// screen's format. The picture is its background image; the kept drawing
// holds everything drawn and is what the screen shows.
class Canvas : public QWidget {
    Q_OBJECT
public:
    explicit Canvas(QWidget* parent = nullptr);

    // Setting the picture makes the kept drawing show it (at the top-left
    // corner, over the background colour). With auto-size the canvas takes
    // the picture's size first.
    void SetPicture(const QImage& picture);
    void ClearPicture();
    const QImage& Picture() const { return picture_; }
    bool HasPicture() const { return !picture_.isNull(); }

    // The kept drawing, the target and source of the blits. Always the
    // canvas's size.
    QImage& Drawing();
    const QImage& Drawing() const;

    // Removes all drawing: the canvas shows its picture, else its
    // background colour.
    void Cls();
    // Shows the kept drawing on screen at once.
    void Refresh();
    // A snapshot of the kept drawing.
    QImage Image() const { return Drawing(); }

    void SetAutoSize(bool on) { autoSize_ = on; }
    void SetBackColor(QRgb color);
    QRgb BackColor() const { return backColor_; }
    StretchMode Mode() const { return mode_; }
    void SetMode(StretchMode mode) { mode_ = mode; }

    // A high-resolution canvas keeps its drawing at the screen's device
    // pixels (twice the program's pixels at a scale factor of 2), so what it
    // shows is not blown up. The program still works in its own pixels.
    void SetHighResolution(bool on);

    // A canvas drawn over other widgets of its window (a layer) leaves its
    // pixels of this colour unpainted: what lies below shows there. The
    // kept drawing still holds the colour.
    void SetSeeThroughColor(QRgb color);
    qreal Ratio() const { return drawing_.isNull() ? 1.0 : drawing_.devicePixelRatio(); }

    // Inner drawing size in pixels.
    int ScaleWidth() const { return width(); }
    int ScaleHeight() const { return height(); }
    void SetSize(int w, int h);

signals:
    void Click();
    void DblClick();
    // Emitted by Refresh just before the kept drawing goes to the screen, so
    // a colour-keyed window can reshape itself first: a shape that grows
    // after the pixels were sent would show stale pixels where it grew until
    // the window repaints, which a page turn does not let it do.
    void Refreshed();

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;

private:
    void SyncDrawingSize() const;
    void Repaint(QImage& target) const;

    QImage picture_;
    mutable QImage drawing_;
    QRgb backColor_ = 0xFFFFFFFFu;
    StretchMode mode_ = StretchMode::Plain;
    bool autoSize_ = false;
    bool highResolution_ = false;
    bool seeThrough_ = false;
    QRgb seeThroughColor_ = 0;
    bool pressed_ = false;
};

}  // namespace marlowen
