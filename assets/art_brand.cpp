// The program's own pictures: icon, logo, splash illustration, about-box
// picture, cursor and the background of the settings windows.
#include "art_common.h"
#include "art_drawings.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>

namespace marlowen::art {
namespace {

// Paints the program's pictures from shared colours and two helpers: DrawMiniScene fills a
// rectangle with a landscape, and DrawPhoto sets such a landscape in a bordered, rotated print.
// The drawing functions each create a Sketch, paint from back to front, since later shapes cover
// earlier ones, and return what Finish hands over. Icon and cursor start transparent and keep
// their alpha; the others start white and are converted to RGB32. The logo contains the icon, so a
// change to DrawIcon shows there too.
const QColor kCover(112, 26, 44);
const QColor kCoverDark(58, 10, 20);
const QColor kPhotoBorder(252, 251, 247);

// DrawMiniScene picks the sky in a switch and the foreground in an if chain whose last branch is
// the mountains. A new scene needs an entry in both, or it gets mountains under an empty sky
// gradient.
enum class Scene { Meadow, SunsetSea, Mountains };

// A tiny landscape for the photographs inside the drawings.
void DrawMiniScene(QPainter& p, const QRectF& r, Scene scene) {
    // The clip, pen and brush set here last until restore, so callers get their painter back
    // unchanged. The clip is needed because hills and sun may reach over the edge of the
    // photograph.
    p.save();
    p.setClipRect(r);
    p.setPen(Qt::NoPen);
    QLinearGradient sky(r.topLeft(), r.bottomLeft());
    switch (scene) {
    case Scene::Meadow:
        sky.setColorAt(0, QColor(86, 150, 222));
        sky.setColorAt(1, QColor(196, 226, 246));
        break;
    case Scene::SunsetSea:
        sky.setColorAt(0, QColor(92, 52, 120));
        sky.setColorAt(0.45, QColor(236, 110, 70));
        // The last colour stop can lie at 0.62 because the sea covers everything from 0.6 down.
        sky.setColorAt(0.62, QColor(252, 196, 96));
        break;
    case Scene::Mountains:
        sky.setColorAt(0, QColor(120, 170, 220));
        sky.setColorAt(1, QColor(230, 238, 246));
        break;
    }
    p.fillRect(r, sky);
    const double w = r.width(), h = r.height();
    // Maps fractions of the picture to painter coordinates, with (0, 0) at the top left, so a
    // scene fits whatever rectangle it gets. In an 80 x 62 rectangle at (32, 78), at(0.5, 0.6) is
    // (72, 115.2).
    auto at = [&](double fx, double fy) { return QPointF(r.left() + fx * w, r.top() + fy * h); };
    // A hill across the whole picture, its crest one curve.
    auto hill = [&](double left, double crestX, double crestY, double right, QColor colour) {
        QPainterPath path(at(0, left));
        // The crest point is a control point that the curve bends towards without touching. With
        // edges at 0.82 and 0.8 and a crest of 0.6 at mid-width, the top of the hill lies near
        // 0.705.
        path.quadTo(at(crestX, crestY), at(1, right));
        path.lineTo(at(1, 1));
        path.lineTo(at(0, 1));
        p.setBrush(colour);
        p.drawPath(path);
    };
    if (scene == Scene::Meadow) {
        p.setBrush(QColor(255, 232, 120));
        // Both radii use the width, so the sun stays round in a picture of other proportions.
        p.drawEllipse(at(0.78, 0.24), w * 0.09, w * 0.09);
        QPainterPath back(at(0, 0.62));
        back.quadTo(at(0.3, 0.38), at(0.62, 0.58));
        back.quadTo(at(0.85, 0.48), at(1, 0.56));
        back.lineTo(at(1, 1));
        back.lineTo(at(0, 1));
        p.setBrush(QColor(104, 160, 84));
        p.drawPath(back);
        hill(0.82, 0.5, 0.6, 0.8, QColor(64, 126, 58));
    } else if (scene == Scene::SunsetSea) {
        p.setBrush(QColor(255, 226, 130));
        // The sun is centred on the horizon at 0.6; the sea painted next hides its lower half.
        p.drawEllipse(at(0.5, 0.6), w * 0.13, w * 0.13);
        QLinearGradient sea(at(0, 0.6), at(0, 1));
        sea.setColorAt(0, QColor(150, 70, 90));
        sea.setColorAt(1, QColor(50, 30, 80));
        p.fillRect(QRectF(at(0, 0.6), at(1, 1)), sea);
        p.setBrush(QColor(255, 210, 120, 200));
        // Glints get narrower towards the viewer: the first, at 0.66, spans 24 percent of the
        // width, the last, at 0.90, spans 12.
        for (int i = 0; i < 4; ++i) {
            const double y = 0.66 + i * 0.08;
            const double half = 0.12 - i * 0.02;
            p.drawRect(QRectF(at(0.5 - half, y), at(0.5 + half, y + 0.025)));
        }
    } else {
        QPainterPath far(at(0, 0.7));
        far.lineTo(at(0.22, 0.34));
        far.lineTo(at(0.38, 0.52));
        far.lineTo(at(0.6, 0.22));
        far.lineTo(at(0.84, 0.5));
        far.lineTo(at(1, 0.4));
        far.lineTo(at(1, 1));
        far.lineTo(at(0, 1));
        p.setBrush(QColor(96, 112, 150));
        p.drawPath(far);
        // The cap starts at the highest point of the ridge, (0.6, 0.22). Moving that peak means
        // moving these points as well.
        QPainterPath snow(at(0.6, 0.22));
        snow.lineTo(at(0.68, 0.32));
        snow.lineTo(at(0.62, 0.3));
        snow.lineTo(at(0.56, 0.34));
        snow.lineTo(at(0.52, 0.31));
        snow.closeSubpath();
        p.setBrush(QColor(250, 250, 255));
        p.drawPath(snow);
        hill(0.86, 0.4, 0.62, 0.82, QColor(52, 96, 70));
    }
    p.restore();
}

// A print with a white border and a soft shadow, rotated about its centre.
void DrawPhoto(QPainter& p, QPointF centre, QSizeF size, double angle, Scene scene, double border) {
    p.save();
    // Puts the origin at the print's centre before rotating, so the print turns about its middle
    // and the frame can be symmetric around zero.
    p.translate(centre);
    p.rotate(angle);
    const QRectF frame(-size.width() / 2, -size.height() / 2, size.width(), size.height());
    p.setPen(Qt::NoPen);
    // Layers shrink and move closer to the print as i falls; where they overlap the shadow is
    // darkest.
    for (int i = 3; i >= 1; --i) {
        p.setBrush(QColor(0, 0, 0, 22));
        p.drawRoundedRect(frame.translated(1.2 * i, 1.6 * i).adjusted(-i, -i, i, i), 2 + i, 2 + i);
    }
    p.setBrush(kPhotoBorder);
    p.setPen(QPen(QColor(196, 190, 178), 0.8));
    p.drawRect(frame);
    // The bottom border is 2.6 times as wide as the others. A 112 x 96 print with border 7 keeps
    // 18.2 below and shows a picture of 98 x 70.8.
    DrawMiniScene(p, frame.adjusted(border, border, -border, -border * 2.6), scene);
    p.restore();
}

}  // namespace

QImage DrawIcon(int size) {
    Sketch sketch(size, size, Qt::transparent);
    QPainter& p = sketch.p;
    // Everything below is laid out on a 256 x 256 grid and scaled to the wanted size, which has to
    // be positive.
    p.scale(size / 256.0, size / 256.0);
    const bool small = size <= 32;
    // Width in grid units. Up to 32 pixels it is chosen to come out as one real pixel, for example
    // 8 units at size 32 and 16 units at size 16; larger icons use 3 units and scale with the
    // picture.
    const double line = small ? 256.0 / size * 1.0 : 3;

    // Cover, open flat, a little wider than the pages.
    QRectF cover(10, 52, 236, 164);
    QLinearGradient leather(0, cover.top(), 0, cover.bottom());
    leather.setColorAt(0, kCover.lighter(118));
    leather.setColorAt(1, kCover.darker(115));
    p.setPen(QPen(kCoverDark, line));
    p.setBrush(leather);
    p.drawRoundedRect(cover, 18, 18);

    // Two pages that rise towards the spine.
    for (int side = 0; side < 2; ++side) {
        // The sign mirrors the page: -1 builds the left one from the same offsets to the spine at
        // 128.
        const double s = side == 0 ? -1 : 1;
        QPainterPath page(QPointF(128, 58));
        page.quadTo(QPointF(128 + s * 56, 46), QPointF(128 + s * 108, 62));
        page.lineTo(QPointF(128 + s * 108, 206));
        page.quadTo(QPointF(128 + s * 56, 192), QPointF(128, 204));
        page.closeSubpath();
        // Runs from the spine outwards on either page, so the darker end is at the fold.
        QLinearGradient paper(128, 0, 128 + s * 108, 0);
        paper.setColorAt(0, QColor(222, 212, 190));
        paper.setColorAt(0.25, QColor(248, 243, 230));
        paper.setColorAt(1, QColor(252, 249, 240));
        p.setPen(QPen(QColor(150, 134, 108), line * 0.8));
        p.setBrush(paper);
        p.drawPath(page);
    }
    // One photograph on each page.
    const QRectF leftPhoto(32, 78, 80, 62), rightPhoto(144, 86, 80, 62);
    for (const auto& [rect, scene] : {std::pair{leftPhoto, Scene::Meadow}, std::pair{rightPhoto, Scene::SunsetSea}}) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 40));
        p.drawRect(rect.translated(3, 4));
        p.setBrush(kPhotoBorder);
        p.setPen(QPen(QColor(170, 160, 140), line * 0.6));
        p.drawRect(rect.adjusted(-5, -5, 5, 5));
        DrawMiniScene(p, rect, scene);
    }
    // At 32 pixels a 3 unit caption line would be under 0.4 of a pixel wide, so small icons leave
    // out captions and rings and get a plain spine line instead.
    if (!small) {
        // A line of caption under each photograph.
        p.setPen(QPen(QColor(176, 166, 150), 3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(44, 166), QPointF(100, 164));
        p.drawLine(QPointF(156, 174), QPointF(210, 176));
        // Spiral rings across the spine.
        for (int i = 0; i < 7; ++i) {
            const double y = 70 + i * 20;
            QPainterPath ring(QPointF(116, y + 3));
            ring.cubicTo(QPointF(118, y - 8), QPointF(138, y - 8), QPointF(140, y + 3));
            p.setBrush(Qt::NoBrush);
            // The wide dark stroke goes first; the narrower light one on top leaves a 1.5 unit
            // outline on both sides.
            p.setPen(QPen(QColor(50, 50, 58), 6.5, Qt::SolidLine, Qt::RoundCap));
            p.drawPath(ring);
            p.setPen(QPen(QColor(196, 198, 208), 3.5, Qt::SolidLine, Qt::RoundCap));
            p.drawPath(ring);
        }
    } else {
        p.setPen(QPen(QColor(90, 80, 70), line * 1.2));
        p.drawLine(QPointF(128, 60), QPointF(128, 202));
    }
    return sketch.Finish();
}

QImage DrawSetupsBackground() {
    constexpr int kWidth = 400, kHeight = 280;
    Sketch sketch(kWidth, kHeight, Qt::white);
    QPainter& p = sketch.p;
    QLinearGradient wash(0, 0, kWidth, kHeight);
    wash.setColorAt(0, QColor(255, 255, 255));
    wash.setColorAt(1, QColor(243, 246, 251));
    p.fillRect(sketch.image.rect(), wash);

    // Loose prints scattered in the corner, drawn as faint outlines.
    struct Print {
        QPointF centre;
        double angle;
        double scale;
    };
    // Centre, angle and scale. Some prints reach past the canvas on purpose of the layout, such as
    // the one at x = 372, whose half width of about 45 crosses the right edge at 400.
    const Print prints[] = {{{332, 214}, -12, 1.0}, {{372, 152}, 9, 0.8}, {{270, 246}, 6, 0.75},
                            {{44, 36}, -8, 0.6},   {{356, 40}, 14, 0.5}};
    for (const Print& print : prints) {
        p.save();
        // Translate, rotate, scale in this order lets the print be described around its own
        // centre. The scale applies to the pens too, so the smaller prints get thinner lines.
        p.translate(print.centre);
        p.rotate(print.angle);
        p.scale(print.scale, print.scale);
        // The inner rectangle leaves 8 units at the top and sides and 18 at the bottom, like a
        // print with a wide lower border.
        const QRectF outer(-56, -46, 112, 92), inner(-48, -38, 96, 66);
        p.setPen(QPen(QColor(222, 229, 240), 1.6));
        p.setBrush(QColor(250, 251, 254));
        p.drawRect(outer);
        p.setPen(QPen(QColor(228, 234, 244), 1.2));
        p.setBrush(Qt::NoBrush);
        p.drawRect(inner);
        QPainterPath hills(QPointF(inner.left(), inner.bottom() - 14));
        hills.quadTo(QPointF(-10, inner.top() + 18), QPointF(16, inner.bottom() - 22));
        hills.quadTo(QPointF(32, inner.bottom() - 34), QPointF(inner.right(), inner.bottom() - 18));
        p.drawPath(hills);
        p.drawEllipse(QPointF(30, inner.top() + 16), 7, 7);
        p.restore();
    }
    // A faint ribbon of film along the bottom edge.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(238, 242, 248));
    p.drawRect(QRectF(0, kHeight - 18, kWidth, 14));
    p.setBrush(QColor(252, 253, 255));
    // Holes 7 wide repeat every 14 pixels, so holes and gaps are equal; this row and the next must
    // use the same start and step to stay aligned.
    for (int x = 4; x < kWidth; x += 14) p.drawRoundedRect(QRectF(x, kHeight - 15, 7, 4), 1, 1);
    for (int x = 4; x < kWidth; x += 14) p.drawRoundedRect(QRectF(x, kHeight - 9, 7, 4), 1, 1);
    return sketch.Finish().convertToFormat(QImage::Format_RGB32);
}

QImage DrawLogo() {
    constexpr int kWidth = 350, kHeight = 100;
    Sketch sketch(kWidth, kHeight, Qt::white);
    QPainter& p = sketch.p;
    p.setRenderHint(QPainter::TextAntialiasing);

    // Emblem: the icon's open album, small.
    p.drawImage(QRectF(6, 14, 72, 72), DrawIcon(256));

    const QFont font = SerifFont(50, true, true);
    p.setFont(font);
    const QRectF textBox(86, 8, kWidth - 90, 64);
    p.setPen(QColor(0, 0, 0, 40));
    p.drawText(textBox.translated(2, 2), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Marlowen"));
    QLinearGradient ink(0, textBox.top() + 10, 0, textBox.bottom() - 6);
    ink.setColorAt(0, kCover.lighter(130));
    ink.setColorAt(1, kCoverDark);
    // Text is painted with the pen, so the gradient has to go in as the pen's brush. Its
    // coordinates are those of the canvas and follow textBox.
    p.setPen(QPen(QBrush(ink), 1));
    p.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Marlowen"));

    // Rule and tag line.
    p.setPen(QPen(QColor(190, 170, 150), 1.2));
    p.drawLine(QPointF(92, 76), QPointF(336, 76));
    p.setBrush(QColor(190, 170, 150));
    p.setPen(Qt::NoPen);
    QPolygonF diamond;
    // Centred on (214, 76), the middle of the rule from 92 to 336; the tag line's box has the same
    // centre.
    diamond << QPointF(214, 72) << QPointF(218, 76) << QPointF(214, 80) << QPointF(210, 76);
    p.drawPolygon(diamond);
    QFont tag = SansFont(11, false);
    tag.setLetterSpacing(QFont::AbsoluteSpacing, 2.5);
    p.setFont(tag);
    p.setPen(QColor(120, 110, 104));
    p.drawText(QRectF(92, 80, 244, 16), Qt::AlignCenter, QStringLiteral("PHOTO ALBUM"));
    return sketch.Finish().convertToFormat(QImage::Format_RGB32);
}

QImage DrawIllustration() {
    constexpr int kWidth = 240, kHeight = 306;
    Sketch sketch(kWidth, kHeight, Qt::white);
    QPainter& p = sketch.p;

    QRadialGradient glow(QPointF(120, 170), 130);
    glow.setColorAt(0, QColor(250, 240, 228));
    glow.setColorAt(1, QColor(255, 255, 255));
    p.fillRect(sketch.image.rect(), glow);

    // A closed album, lying a little askew.
    p.save();
    // The origin moves to the album's centre, and the cover's rectangle is symmetric around it.
    // The parts up to restore use these tilted coordinates.
    p.translate(118, 206);
    p.rotate(-6);
    const QRectF cover(-82, -86, 164, 172);
    p.setPen(Qt::NoPen);
    for (int i = 5; i >= 1; --i) {
        p.setBrush(QColor(0, 0, 0, 16));
        p.drawRoundedRect(cover.translated(2 * i, 3 * i), 10, 10);
    }
    // Page block showing at the right and bottom.
    p.setBrush(QColor(236, 228, 208));
    p.setPen(QPen(QColor(170, 156, 130), 0.8));
    // Reaches 4 pixels past the cover at the right and 5 at the bottom. The cover is painted over
    // it later, leaving just those edges visible.
    p.drawRoundedRect(cover.adjusted(6, 6, 4, 5), 6, 6);
    for (int k = 1; k <= 3; ++k) p.drawLine(QPointF(cover.right() + k, cover.top() + 8 + k), QPointF(cover.right() + k, cover.bottom() + k));
    QLinearGradient leather(cover.topLeft(), cover.bottomRight());
    leather.setColorAt(0, kCover.lighter(125));
    leather.setColorAt(1, kCover.darker(120));
    p.setBrush(leather);
    p.setPen(QPen(kCoverDark, 1.5));
    p.drawRoundedRect(cover, 10, 10);
    QPen stitch(QColor(226, 200, 156), 1.2, Qt::DashLine);
    p.setPen(stitch);
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(cover.adjusted(6, 6, -6, -6), 6, 6);
    // Label plate.
    const QRectF plate(-34, -20, 84, 34);
    p.setPen(QPen(QColor(190, 160, 100), 1.5));
    p.setBrush(QColor(246, 236, 210));
    p.drawRoundedRect(plate, 4, 4);
    p.setFont(SerifFont(17, true, true));
    p.setPen(QColor(110, 40, 50));
    p.drawText(plate, Qt::AlignCenter, QStringLiteral("Photos"));
    // Spiral rings along the left edge.
    for (double y = cover.top() + 12; y < cover.bottom() - 6; y += 13) {
        QPainterPath ring(QPointF(cover.left() + 10, y + 3));
        ring.cubicTo(QPointF(cover.left() + 2, y - 6), QPointF(cover.left() - 12, y - 3), QPointF(cover.left() - 5, y + 6));
        p.setPen(QPen(QColor(50, 50, 58), 4, Qt::SolidLine, Qt::RoundCap));
        p.drawPath(ring);
        p.setPen(QPen(QColor(200, 202, 212), 2, Qt::SolidLine, Qt::RoundCap));
        p.drawPath(ring);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(30, 10, 14));
        // The hole sits where the ring starts, 10 pixels inside the cover, and is painted last to
        // hide the wire's end.
        p.drawEllipse(QPointF(cover.left() + 10, y + 3), 2, 2);
    }
    p.restore();

    // Loose prints fanned above it.
    DrawPhoto(p, QPointF(92, 92), QSizeF(112, 96), -14, Scene::Mountains, 7);
    DrawPhoto(p, QPointF(152, 70), QSizeF(108, 92), 11, Scene::SunsetSea, 7);
    DrawPhoto(p, QPointF(118, 118), QSizeF(116, 98), 2, Scene::Meadow, 7);
    return sketch.Finish().convertToFormat(QImage::Format_RGB32);
}

QImage DrawAboutPicture() {
    constexpr int kWidth = 131, kHeight = 148;
    Sketch sketch(kWidth, kHeight, Qt::white);
    QPainter& p = sketch.p;
    DrawPhoto(p, QPointF(56, 58), QSizeF(84, 92), -9, Scene::Mountains, 6);
    DrawPhoto(p, QPointF(72, 84), QSizeF(90, 98), 6, Scene::SunsetSea, 6);
    // A handwritten date on the front print's border.
    p.save();
    // Repeats the centre and angle of the front print above, so the writing tilts with it; change
    // both together.
    p.translate(72, 84);
    p.rotate(6);
    p.setPen(QPen(QColor(70, 80, 140), 1.3, Qt::SolidLine, Qt::RoundCap));
    // The front print is 98 high with a bottom border of 15.6, so its white strip runs from y =
    // 33.4 to 49 and holds the line at 39.
    QPainterPath scribble(QPointF(-30, 39));
    // Control points alternate between 34 and 42 while the ends stay at 39, which makes a wave
    // with a step of 6.
    for (int i = 0; i < 8; ++i) scribble.quadTo(QPointF(-27 + i * 6, 34 + (i % 2) * 8), QPointF(-24 + i * 6, 39));
    p.drawPath(scribble);
    p.restore();
    return sketch.Finish().convertToFormat(QImage::Format_RGB32);
}

QImage DrawCursor() {
    Sketch sketch(32, 32, Qt::transparent);
    QPainter& p = sketch.p;
    const QPointF lens(8.5, 8.5);  // centre of pixel (8, 8), the hot spot
    // Handle, with a white halo so that it shows on dark backgrounds too.
    p.setPen(QPen(QColor(255, 255, 255, 230), 8, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(14, 14), QPointF(28.5, 28.5));
    p.setPen(QPen(QColor(40, 30, 26), 5.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(14.5, 14.5), QPointF(28, 28));
    p.setPen(QPen(QColor(150, 96, 70), 2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(18, 17), QPointF(27, 26));
    // Lens.
    p.setPen(QPen(QColor(255, 255, 255, 230), 5));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(lens, 6.5, 6.5);
    QRadialGradient glass(lens - QPointF(2, 2), 8);
    glass.setColorAt(0, QColor(255, 255, 255, 150));
    glass.setColorAt(1, QColor(170, 210, 240, 110));
    p.setPen(QPen(QColor(30, 30, 36), 2.2));
    p.setBrush(glass);
    p.drawEllipse(lens, 6.5, 6.5);
    return sketch.Finish();
}

}  // namespace marlowen::art
