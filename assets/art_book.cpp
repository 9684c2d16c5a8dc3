// The open book, its binding strips and the fallback picture.
#include "art_common.h"
#include "art_drawings.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>

namespace marlowen::art {
namespace {

// Paints the opened book, a strip of wire binding and a torn picture with a caption. Book and
// strip are drawn on a transparent canvas and then passed through FlattenOverKey, which makes them
// opaque with a colour key around the shape. The book is built from back to front: leather, rim
// and stitching inside the cover's outline, then the two page blocks, then the fold. The constants
// below tie these layers together, since outline, leather shading and paper share one spine
// position.
constexpr int kBookWidth = 546;
constexpr int kBookHeight = 383;
constexpr double kCornerRadius = 20;
constexpr double kSpineX = 273;
constexpr double kNotchWidth = 24;
constexpr double kNotchDepth = 14;
// The pages are painted over these areas at run time (the window stretches
// the book to 450 x 188 and puts the 200 x 150 pages at 28..428, 19..169).
const QRectF kLeftPaper(29, 34, kSpineX - 29, 310);
// Mirrors the left paper about the spine: both are 244 wide, and 546 - 517 leaves the same outer
// margin of 29.
const QRectF kRightPaper(kSpineX, 34, 517 - kSpineX, 310);

const QColor kPaper(247, 241, 227);
const QColor kLeatherRim(38, 7, 13);

// The notches start outside the cover, so their outer corners cut nothing and the rounded inner
// ones show. The top one spans y from -24 to 14, the bottom one from 369 to 407.
QPainterPath CoverOutline() {
    QPainterPath cover;
    cover.addRoundedRect(QRectF(0, 0, kBookWidth, kBookHeight), kCornerRadius, kCornerRadius);
    QPainterPath notches;
    const double left = kSpineX - kNotchWidth / 2;
    notches.addRoundedRect(QRectF(left, -kNotchWidth, kNotchWidth, kNotchWidth + kNotchDepth), 6, 6);
    notches.addRoundedRect(QRectF(left, kBookHeight - kNotchDepth, kNotchWidth, kNotchWidth + kNotchDepth), 6, 6);
    return cover.subtracted(notches);
}

// The outline moved inwards by `distance`.
QPainterPath Inset(const QPainterPath& outline, double distance) {
    QPainterPathStroker stroker;
    // A stroke lies half on each side of its path, so twice the distance is needed to cut away
    // `distance` on the inside.
    stroker.setWidth(2 * distance);
    stroker.setJoinStyle(Qt::RoundJoin);
    return outline.subtracted(stroker.createStroke(outline)).simplified();
}

// Pebbled leather: two scales of smooth noise and a fine speckle, lit from
// the top, darker towards the spine where the cover folds.
QImage Leather() {
    QImage image(kBookWidth, kBookHeight, QImage::Format_RGB32);
    for (int y = 0; y < kBookHeight; ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < kBookWidth; ++x) {
            double v = 0;
            // Subtracting 0.5 centres the noise on zero, so it roughens the base colour without
            // shifting its average.
            v += (ValueNoise(x, y, 2.2, 11) - 0.5) * 12;
            v += (ValueNoise(x, y, 6.5, 12) - 0.5) * 10;
            v += (ValueNoise(x, y, 40, 13) - 0.5) * 10;
            v += (Hash01(x, y, 14) - 0.5) * 5;
            v += 8 - 16.0 * y / kBookHeight;
            const double spine = std::abs(x - kSpineX);
            // Quadratic fall-off: 22 darker on the spine itself, 5.5 at 9 pixels, nothing from 18
            // pixels on.
            if (spine < 18) v -= 22 * (1 - spine / 18) * (1 - spine / 18);
            // Both positions are whole numbers, so this hits just the columns 263 and 283.
            if (std::abs(spine - 10) < 1.0) v += 14;  // the hinge ridges
            // Red takes the full variation, green and blue a smaller share, which keeps the
            // leather red. The clamp matters because qRgb keeps the low 8 bits and would wrap a
            // value outside 0 to 255.
            const double r = std::clamp(96 + v * 1.0, 0.0, 255.0);
            const double g = std::clamp(22 + v * 0.35, 0.0, 255.0);
            const double b = std::clamp(38 + v * 0.45, 0.0, 255.0);
            line[x] = qRgb(static_cast<int>(r), static_cast<int>(g), static_cast<int>(b));
        }
    }
    return image;
}

void DrawPaperBlock(QPainter& p, const QRectF& paper, bool left) {
    // Soft shadow of the page block on the cover.
    for (int i = 4; i >= 1; --i) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 34));
        // Translucent layers, largest first, overlap and darken towards the paper. The extra 3
        // pixels go to the outer side: the left block's widest layer reaches 7 pixels out there
        // and 4 at the spine.
        p.drawRoundedRect(paper.adjusted(-i - (left ? 3 : 0), -i + 2, i + (left ? 0 : 3), i + 4), i, i);
    }
    // Page edges under the top page, showing at the outer side and the bottom.
    const QColor edge[] = {QColor(205, 195, 172), QColor(226, 218, 198)};
    // Goes from the widest sheet inwards, so that each smaller one leaves a thin step of the last
    // visible. Sheet 3 sticks out 4.5 pixels sideways and 3 down.
    for (int k = 3; k >= 1; --k) {
        QRectF layer = paper.adjusted(left ? -1.5 * k : 0, 0, left ? 0 : 1.5 * k, 1.0 * k);
        p.setBrush(edge[k % 2]);
        p.setPen(QPen(QColor(150, 136, 112), 0.6));
        p.drawRect(layer);
    }
    // Shades the 60 pixels next to the spine; past its last stop the gradient continues in plain
    // paper colour.
    QLinearGradient gutter(left ? paper.right() : paper.left(), 0, left ? paper.right() - 60 : paper.left() + 60, 0);
    gutter.setColorAt(0, kPaper.darker(122));
    gutter.setColorAt(0.25, kPaper.darker(106));
    gutter.setColorAt(1, kPaper);
    p.setPen(Qt::NoPen);
    p.setBrush(gutter);
    p.drawRect(paper);
    p.setPen(QPen(QColor(176, 164, 140), 0.8));
    p.setBrush(Qt::NoBrush);
    p.drawRect(paper);
}

}  // namespace

QImage DrawBook() {
    QImage canvas(kBookWidth, kBookHeight, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    const QPainterPath outline = CoverOutline();
    {
        // The inner block ends the painter before FlattenOverKey reads the canvas.
        QPainter p(&canvas);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillPath(outline, QBrush(Leather()));

        // The clip keeps the inner half of strokes centred on the outline: the 6 pixel rim shows
        // as 3 pixels and nothing spills outside the cover.
        p.setClipPath(outline);
        // A darker rim and a soft highlight just inside it give the cover its
        // rounded edge.
        p.strokePath(outline, QPen(QColor(30, 4, 9, 150), 6));
        p.strokePath(Inset(outline, 3.2), QPen(QColor(255, 200, 200, 34), 1.4));

        // Saddle stitching a little inside the edge.
        const QPainterPath seam = Inset(outline, 6.5);
        // Dash lengths count in pen widths. 2.8 and 1.8 at width 2.0 give 5.6 and 3.6 pixels, the
        // same as 3.5 and 2.25 at width 1.6, so shadow and thread stay in step. Changing one width
        // means rescaling its pattern.
        QPen shadow(QColor(20, 2, 6, 170), 2.0, Qt::CustomDashLine, Qt::FlatCap);
        shadow.setDashPattern({2.8, 1.8});
        p.strokePath(seam.translated(0.6, 0.8), shadow);
        QPen thread(QColor(226, 200, 156), 1.6, Qt::CustomDashLine, Qt::FlatCap);
        thread.setDashPattern({3.5, 2.25});
        p.strokePath(seam, thread);
        p.setClipping(false);

        DrawPaperBlock(p, kLeftPaper, true);
        DrawPaperBlock(p, kRightPaper, false);
        // The fold between the pages.
        p.setPen(QPen(QColor(120, 104, 84), 1.0));
        p.drawLine(QPointF(kSpineX, kLeftPaper.top()), QPointF(kSpineX, kLeftPaper.bottom()));
    }
    QImage book = FlattenOverKey(canvas, kBookKey, kLeatherRim);
    // Grain comes after flattening and skips the key, so the surroundings keep the exact key
    // value.
    AddGrain(book, 2, 77, kBookKey);
    return book;
}

QImage DrawStrip(bool rightPage) {
    constexpr int kWidth = 22, kHeight = 413, kPitch = 16;
    constexpr double kBandLeft = 13;  // the punched paper margin of the page
    const QColor wireDark(44, 44, 52);
    QImage canvas(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    {
        QPainter p(&canvas);
        // Left of the paper margin the canvas stays transparent and turns into the key, except
        // where the wires cross it.
        p.fillRect(QRectF(kBandLeft, 0, kWidth - kBandLeft, kHeight), kPaper);
        p.fillRect(QRectF(kBandLeft, 0, 1, kHeight), QColor(206, 196, 174));
        p.fillRect(QRectF(kBandLeft + 1, 0, 1, kHeight), QColor(232, 225, 208));
        p.setRenderHint(QPainter::Antialiasing);
        // Rings sit at 8, 24, 40 and so on. The loop runs one pitch past the bottom, so a ring cut
        // by that edge would still be drawn.
        for (double y = kPitch / 2.0; y < kHeight + kPitch; y += kPitch) {
            const QPointF hole(17.5, y + 1);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(255, 255, 255));
            // The white ellipse is a little larger and lower than the dark hole, so a light lower
            // lip remains.
            p.drawEllipse(hole + QPointF(0, 0.8), 2.8, 3.8);
            p.setBrush(QColor(36, 30, 30));
            p.drawEllipse(hole, 2.6, 3.6);

            QPainterPath wire(hole + QPointF(0, -1.8));
            // The wire ends at x = -1, off the canvas, so it seems to run on past the strip.
            wire.cubicTo(hole + QPointF(-4, -8), QPointF(5, y - 3), QPointF(-1, y + 2.5));
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(wireDark, 3.4, Qt::SolidLine, Qt::RoundCap));
            p.drawPath(wire);
            p.setPen(QPen(QColor(150, 152, 162), 2.0, Qt::SolidLine, Qt::RoundCap));
            p.drawPath(wire);
            p.setPen(QPen(QColor(238, 238, 244), 0.9, Qt::SolidLine, Qt::RoundCap));
            p.drawPath(wire.translated(0.2, -0.6));
        }
    }
    // The wire borders the transparent area, so its dark colour fills the half-covered edge
    // pixels.
    const QImage strip = FlattenOverKey(canvas, kStripKey, wireDark);
    // The strip is drawn for the right page; mirroring after flattening moves pixels without
    // changing the key.
    return rightPage ? strip : strip.mirrored(true, false);
}

QImage DrawMissingPicture() {
    constexpr int kWidth = 200, kHeight = 150;
    Sketch sketch(kWidth, kHeight, QColor(236, 236, 236));
    QPainter& p = sketch.p;
    QLinearGradient wash(0, 0, 0, kHeight);
    wash.setColorAt(0, QColor(244, 244, 244));
    wash.setColorAt(1, QColor(222, 222, 222));
    p.fillRect(sketch.image.rect(), wash);
    p.setPen(QPen(QColor(150, 150, 150), 2));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(1, 1, kWidth - 2, kHeight - 2));
    p.setPen(QPen(QColor(255, 255, 255), 1));
    p.drawRect(QRectF(3.5, 3.5, kWidth - 7, kHeight - 7));

    // A small framed landscape, torn in two.
    const QRectF frame(66, 28, 68, 54);
    // Draws the whole picture in upright coordinates; the caller's transform and clip decide which
    // piece shows and how it lies.
    auto drawPicture = [&](QPainter& q) {
        q.setPen(QPen(QColor(120, 120, 120), 1.5));
        q.setBrush(QColor(255, 255, 255));
        q.drawRoundedRect(frame, 3, 3);
        const QRectF inner = frame.adjusted(5, 5, -5, -5);
        q.setPen(Qt::NoPen);
        q.setBrush(QColor(190, 214, 232));
        q.drawRect(inner);
        q.setBrush(QColor(250, 214, 90));
        q.drawEllipse(QPointF(inner.right() - 11, inner.top() + 9), 5, 5);
        QPainterPath hills(QPointF(inner.left(), inner.bottom()));
        hills.lineTo(inner.left(), inner.bottom() - 12);
        hills.lineTo(inner.left() + 16, inner.top() + 12);
        hills.lineTo(inner.left() + 30, inner.bottom() - 14);
        hills.lineTo(inner.left() + 40, inner.bottom() - 20);
        hills.lineTo(inner.right(), inner.bottom() - 8);
        hills.lineTo(inner.right(), inner.bottom());
        q.setBrush(QColor(128, 158, 120));
        q.drawPath(hills);
    };
    QPolygonF crack;
    crack << QPointF(98, 20) << QPointF(104, 34) << QPointF(96, 44) << QPointF(105, 56) << QPointF(97, 66)
          << QPointF(103, 82);
    QPainterPath leftHalf(QPointF(0, 0));
    leftHalf.lineTo(98, 0);
    for (const QPointF& pt : crack) leftHalf.lineTo(pt);
    leftHalf.lineTo(103, kHeight);
    leftHalf.lineTo(0, kHeight);
    leftHalf.closeSubpath();
    QPainterPath rightHalf;
    rightHalf.addRect(0, 0, kWidth, kHeight);
    // Taking the rest of the canvas gives both halves the same crack line, without gap or overlap.
    rightHalf = rightHalf.subtracted(leftHalf);

    for (int side = 0; side < 2; ++side) {
        p.save();
        const QPointF pivot = side == 0 ? QPointF(70, 76) : QPointF(130, 76);
        p.translate(pivot);
        p.rotate(side == 0 ? -7 : 6);
        // Turns the piece about its pivot and pushes it 4 pixels outwards, so the halves lean
        // apart at the top. The clip is set after this transform and therefore moves with the
        // piece.
        p.translate(-pivot + QPointF(side == 0 ? -4 : 4, 0));
        p.setClipPath(side == 0 ? leftHalf : rightHalf);
        // Shadow first, then the piece.
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 40));
        p.drawRoundedRect(frame.translated(2, 3), 3, 3);
        drawPicture(p);
        p.restore();
    }

    p.setPen(QColor(105, 105, 105));
    p.setFont(SansFont(15, true));
    p.drawText(QRectF(0, 100, kWidth, 24), Qt::AlignCenter, QStringLiteral("Picture missing"));
    return sketch.Finish().convertToFormat(QImage::Format_RGB32);
}

}  // namespace marlowen::art
