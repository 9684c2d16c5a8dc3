// The demo album's pictures: drawn scenes, in the sizes and formats a real
// album mixes (landscape and portrait, JPG, BMP, still and animated GIF).
#include "art_common.h"
#include "art_drawings.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>

namespace marlowen::art {
namespace {

// Paints eight scenes with QPainter and hands them back as named pictures, the windmill as a
// series of frames; it also turns a QImage into packed RGB pixels. Each scene function opens its
// own Sketch, seeds its own Random with a fixed number and paints from back to front, so the order
// of statements is the order of depth. The order and number of random draws are part of a picture
// too: one draw more or less changes what is painted after it. Scenes share the helpers for
// gradients, ridges, clouds and birds but no state.
constexpr double kPi = 3.14159265358979323846;

// Runs the gradient straight down the rectangle. Stop positions are fractions of its height, not
// pixels: 0.35 in a sky 300 high falls at y 105. The brush goes directly to fillRect, so the
// painter's own pen and brush stay as they were.
void FillGradient(QPainter& p, const QRectF& r, std::initializer_list<std::pair<double, QColor>> stops) {
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    for (const auto& [at, colour] : stops) g.setColorAt(at, colour);
    p.fillRect(r, g);
}

// A ridge line by midpoint displacement: one height per x in [0, width].
std::vector<double> Ridge(int width, double base, double amplitude, double roughness, uint64_t seed) {
    // The span is rounded up to a power of two so that halving the step meets whole indices down
    // to 1: a width of 640 works on 1024, a width of 512 on 512 itself.
    int n = 1;
    while (n < width) n *= 2;
    // One entry more than n, because both end points of the span are stored.
    std::vector<double> h(n + 1, base);
    Random rnd(seed);
    h[0] = base + rnd.Uniform(-amplitude, amplitude);
    h[n] = base + rnd.Uniform(-amplitude, amplitude);
    double a = amplitude;
    // Each pass fills the points halfway between those already set. With n = 1024 the first pass
    // sets h[512] from h[0] and h[1024], the second h[256] and h[768], so a value is never read
    // before it is final.
    for (int step = n; step > 1; step /= 2) {
        for (int i = step / 2; i < n; i += step) h[i] = (h[i - step / 2] + h[i + step / 2]) / 2 + rnd.Uniform(-a, a);
        // Finer detail gets smaller bumps: amplitude 6 with roughness 0.55 gives 6, then 3.3, then
        // about 1.8. The passes add up, so a height can stray further from base than amplitude.
        a *= roughness;
    }
    // Cuts the surplus beyond width and leaves width + 1 entries, which is why callers may index
    // the result with x == width.
    h.resize(width + 1);
    return h;
}

// Closes a ridge into a fillable area: up the left side, along the heights, down the right side to
// bottom. The index serves as the x coordinate, so the shape starts at x 0 and ends at size - 1.
// The ridge must hold at least one height, since size() - 1 wraps round for an empty one.
QPainterPath BelowRidge(const std::vector<double>& ridge, double bottom) {
    QPainterPath path(QPointF(0, bottom));
    for (size_t x = 0; x < ridge.size(); ++x) path.lineTo(static_cast<double>(x), ridge[x]);
    path.lineTo(static_cast<double>(ridge.size() - 1), bottom);
    path.closeSubpath();
    return path;
}

// A soft cloud of overlapping puffs: a shaded layer underneath, a lit one
// on top, every puff fading out at its edge.
void DrawCloud(QPainter& p, QPointF centre, double size, QColor light, QColor shade, Random& rnd, double flatness = 0.45) {
    struct Puff {
        QPointF c;
        double r;
    };
    // The puffs are fixed once and then used by both layers, so light and shade follow the same
    // outline.
    std::vector<Puff> puffs;
    for (int i = 0; i < 22; ++i) {
        const double dx = rnd.Uniform(-1.0, 1.0) * size;
        // Mostly negative, thus above the centre, as y grows downwards: the puffs pile up over a
        // fairly level underside. Only this offset is scaled by flatness, the puffs' radii are
        // not.
        const double dy = rnd.Uniform(-0.7, 0.15) * size * flatness;
        // Puffs shrink towards the sides. For size 100 the radius is 25 to 50 in the middle and
        // about 11 to 23 at dx = 100.
        const double r = size * rnd.Uniform(0.25, 0.5) * (1 - 0.55 * std::abs(dx) / size);
        puffs.push_back({centre + QPointF(dx, dy), r});
    }
    // Paints all puffs in one colour. lift is a fraction of each puff's radius, positive meaning
    // downwards, and grow scales that radius.
    auto layer = [&](QColor colour, double lift, double grow) {
        for (const Puff& puff : puffs) {
            const QPointF c = puff.c + QPointF(0, lift * puff.r);
            const double r = puff.r * grow;
            QRadialGradient g(c, r);
            // Both stops keep the colour's red, green and blue and change only the alpha, so a
            // puff fades without shifting towards another hue.
            QColor mid = colour, edge = colour;
            mid.setAlphaF(colour.alphaF() * 0.75f);
            edge.setAlpha(0);
            g.setColorAt(0, colour);
            g.setColorAt(0.55, mid);
            g.setColorAt(1, edge);
            p.setBrush(g);
            p.drawEllipse(c, r, r * 0.85);
        }
    };
    p.save();
    p.setPen(Qt::NoPen);
    // The shade must come first: it is a quarter larger and sits a quarter radius lower, so it
    // shows below and around the lit layer painted over it.
    layer(shade, 0.25, 1.25);
    layer(light, -0.15, 1.0);
    p.restore();
}

// Clouds scattered over a band of the sky.
struct CloudCover {
    int count;
    // Range of y for the cloud centres; the puffs reach beyond it on both sides.
    double top, bottom;
    // Half the sideways spread of a cloud's puffs, in pixels, passed to DrawCloud as size.
    double minSize, maxSize;
    QColor light, shade;
    // DrawCloud's default of 0.45 does not apply here, because this value is always passed on;
    // left out of an initialiser it would be 0 and put all the puffs on one line.
    double flatness;
};

// Each cloud takes three draws here and 66 more in DrawCloud (22 puffs of three), so changing
// count changes everything the scene draws from rnd afterwards.
void DrawClouds(QPainter& p, double width, const CloudCover& cover, Random& rnd) {
    for (int i = 0; i < cover.count; ++i) {
        const double x = rnd.Uniform(0, width);
        const double y = rnd.Uniform(cover.top, cover.bottom);
        const double size = rnd.Uniform(cover.minSize, cover.maxSize);
        DrawCloud(p, QPointF(x, y), size, cover.light, cover.shade, rnd, cover.flatness);
    }
}

// Two arcs that meet in the point at. span is the length of one wing, so 9 gives a bird 18 pixels
// wide. The stroke is 18% of span but at least 1.2, which applies below a span of about 6.7. The
// pen and the empty brush stay set on the painter, so the caller must choose its own before
// drawing on.
void DrawBird(QPainter& p, QPointF at, double span, QColor colour) {
    QPainterPath bird(at + QPointF(-span, -span * 0.3));
    bird.quadTo(at + QPointF(-span * 0.5, -span * 0.55), at);
    bird.quadTo(at + QPointF(span * 0.5, -span * 0.55), at + QPointF(span, -span * 0.3));
    p.setPen(QPen(colour, std::max(1.2, span * 0.18), Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawPath(bird);
}

QImage Sunset() {
    constexpr int W = 640, H = 480;
    constexpr double horizon = 300;
    Sketch sketch(W, H, Qt::black);
    QPainter& p = sketch.p;
    Random rnd(101);
    FillGradient(p, QRectF(0, 0, W, horizon),
                 {{0, QColor(36, 28, 86)}, {0.35, QColor(112, 52, 116)}, {0.7, QColor(236, 112, 72)},
                  {1, QColor(255, 198, 108)}});
    // The centre lies 26 pixels above the horizon and the radius is 34, so the disc reaches 8
    // pixels below it. The water is painted later and cuts that part off, which makes the sun look
    // half sunk.
    const QPointF sun(360, horizon - 26);
    QRadialGradient glow(sun, 260);
    glow.setColorAt(0, QColor(255, 236, 170, 220));
    glow.setColorAt(0.25, QColor(255, 170, 90, 110));
    glow.setColorAt(1, QColor(255, 120, 80, 0));
    p.fillRect(QRectF(0, 0, W, horizon), glow);
    for (int i = 0; i < 7; ++i) {
        const QPointF c(rnd.Uniform(0, W), rnd.Uniform(40, 190));
        // Clouds lower in the sky are nearer the glow and get more green, turning from pink to
        // orange: y 95 gives warm 0.5 and a green of 180, y 190 gives 210.
        const double warm = c.y() / 190.0;
        DrawCloud(p, c, rnd.Uniform(50, 110), QColor(255, 150 + static_cast<int>(60 * warm), 130, 120),
                  QColor(130, 60, 110, 90), rnd, 0.16);
    }
    // DrawCloud restores the pen it found, so its own NoPen does not carry over to the sun and has
    // to be set here.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 240, 190));
    p.drawEllipse(sun, 34, 34);

    FillGradient(p, QRectF(0, horizon, W, H - horizon),
                 {{0, QColor(196, 96, 86)}, {0.3, QColor(120, 54, 84)}, {1, QColor(30, 22, 58)}});
    // The sun's path on the water and a few glints elsewhere.
    for (int i = 0; i < 150; ++i) {
        // One draw governs the depth of a glint. Squaring it crowds the glints near the horizon,
        // as perspective does: t = 0.5 gives y 347, a spread of 54 and an alpha of 154. Width,
        // length and thickness grow towards the viewer while the alpha falls.
        const double t = rnd.Uniform(0, 1);
        const double y = horizon + 2 + t * t * (H - horizon);
        const double spread = 26 + (y - horizon) * 0.6;
        const double x = sun.x() + rnd.Uniform(-1, 1) * spread * rnd.Uniform(0.3, 1);
        const double len = rnd.Uniform(6, 30) * (0.5 + (y - horizon) / (H - horizon));
        p.setBrush(QColor(255, 214, 140, static_cast<int>(220 * (1 - t * 0.6))));
        p.drawRoundedRect(QRectF(x - len / 2, y, len, 1.5 + t * 2.5), 1, 1);
    }
    for (int i = 0; i < 120; ++i) {
        const double y = rnd.Uniform(horizon + 6, H);
        // The factor runs from near 0 at the horizon to 1 at the bottom edge, so far glints are
        // about 4 pixels long and near ones up to 44.
        const double len = rnd.Uniform(8, 40) * (y - horizon) / (H - horizon) + 4;
        p.setBrush(QColor(255, 170, 150, 50));
        p.drawRect(QRectF(rnd.Uniform(0, W), y, len, 1.2));
    }
    // A headland on the right, a palm on the left.
    const std::vector<double> bumps = Ridge(W, 0, 6, 0.55, 7);
    QPainterPath headland(QPointF(440, horizon + 2));
    for (int x = 440; x <= W; ++x) {
        const double t = (x - 440) / double(W - 440);
        // The sine reaches its full 50 pixels at t = 0.625, x 565, and stays level from there. The
        // bumps are scaled by t, so they vanish at x 440 where the land meets the water.
        headland.lineTo(x, horizon + 1 - 50 * std::sin(std::min(1.0, t * 1.6) * kPi / 2) + bumps[x] * t);
    }
    headland.lineTo(W, horizon + 2);
    headland.closeSubpath();
    p.setBrush(QColor(40, 22, 48));
    p.drawPath(headland);
    const QColor palm(24, 12, 26);
    // Starts 10 pixels below the canvas, which keeps the round end of the stroke out of sight.
    QPainterPath trunk(QPointF(70, H + 10));
    trunk.cubicTo(QPointF(92, 380), QPointF(82, 300), QPointF(120, 232));
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(palm, 12, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(trunk);
    p.setPen(QPen(palm.lighter(160), 1.2));
    // Short slanted strokes across the trunk serve as rings. pointAtPercent goes by length along
    // the curve, so they stay evenly spaced in the bends.
    for (double t = 0.05; t < 0.95; t += 0.045) {
        const QPointF at = trunk.pointAtPercent(t);
        p.drawLine(at + QPointF(-6, 1), at + QPointF(6, -2));
    }
    const QPointF crown(120, 230);
    for (int i = 0; i < 9; ++i) {
        // Nine fronds fan out from almost due left (-0.98 pi) over the top to a little below the
        // right (0.12 pi), each moved by up to 0.1 radian. Negative angles point upwards, because
        // y grows downwards.
        const double angle = -kPi * 0.98 + i * kPi * 1.1 / 8 + rnd.Uniform(-0.1, 0.1);
        const double len = rnd.Uniform(100, 140);
        // The added half length makes a frond hang: one that leaves straight upwards ends level
        // with the crown, the others end below it. The control point mid is raised by 26 more,
        // which gives the arch.
        const QPointF tip = crown + QPointF(std::cos(angle) * len, std::sin(angle) * len * 0.5 + len * 0.5);
        const QPointF mid = crown + QPointF(std::cos(angle) * len * 0.55, std::sin(angle) * len * 0.55 - 26);
        QPainterPath rib(crown);
        rib.quadTo(mid, tip);
        p.setPen(QPen(palm, 3, Qt::SolidLine, Qt::RoundCap));
        p.drawPath(rib);
        p.setPen(QPen(palm, 2.2, Qt::SolidLine, Qt::RoundCap));
        for (double t = 0.08; t < 0.98; t += 0.045) {
            const QPointF at = rib.pointAtPercent(t);
            // angleAtPercent counts degrees anticlockwise, while angles on the canvas turn
            // clockwise with y downwards; hence the change to radians here and the minus sign
            // where la is computed.
            const double a = rib.angleAtPercent(t) * kPi / 180;
            // Leaflets shorten along the rib, from about 29 pixels near the crown to about 5 at
            // the tip.
            const double leaf = 26 * (1 - t) + 5;
            for (int side = -1; side <= 1; side += 2) {
                const double la = -a + side * 0.9;
                p.drawLine(at, at + QPointF(std::cos(la) * leaf, std::sin(la) * leaf + leaf * 0.45));  // leaflets droop
            }
        }
    }
    p.setPen(Qt::NoPen);
    DrawBird(p, QPointF(430, 120), 9, QColor(40, 20, 50));
    DrawBird(p, QPointF(455, 132), 7, QColor(40, 20, 50));
    DrawBird(p, QPointF(408, 140), 6, QColor(40, 20, 50));
    return sketch.Finish(3, 1);
}

// base is the y of the foot and height covers only the tapered tower; gallery, lantern and dome
// add 62 pixels on top. The last pen and brush stay set on the painter when it returns.
void DrawLighthouseTower(QPainter& p, double cx, double base, double height) {
    const double bottomHalf = 34, topHalf = 22;
    // Half the width at a fraction t of the height: 34 at the foot, 28 halfway, 22 at the top. The
    // red bands use it so that their sides follow the taper.
    auto halfAt = [&](double t) { return bottomHalf + (topHalf - bottomHalf) * t; };
    QPainterPath tower(QPointF(cx - bottomHalf, base));
    tower.lineTo(cx - topHalf, base - height);
    tower.lineTo(cx + topHalf, base - height);
    tower.lineTo(cx + bottomHalf, base);
    tower.closeSubpath();
    p.save();
    // With the tower as clip, the plain rectangles for wall and shading take its tapered shape.
    // The clip must be gone again before the gallery, which is wider than the tower's top.
    p.setClipPath(tower);
    p.fillRect(QRectF(cx - bottomHalf, base - height, 2 * bottomHalf, height), QColor(246, 244, 238));
    const int bands = 5;
    // Every second of five bands is red, so both the foot and the top are red. For a height of 240
    // each band is 48 high.
    for (int i = 0; i < bands; i += 2) {
        const double y0 = base - height * (i + 1) / bands, y1 = base - height * i / bands;
        QPainterPath band(QPointF(cx - halfAt(i / double(bands)), y1));
        band.lineTo(cx - halfAt((i + 1) / double(bands)), y0);
        band.lineTo(cx + halfAt((i + 1) / double(bands)), y0);
        band.lineTo(cx + halfAt(i / double(bands)), y1);
        p.fillPath(band, QColor(204, 40, 44));
    }
    // Round tower: lit from the left.
    QLinearGradient shade(cx - bottomHalf, 0, cx + bottomHalf, 0);
    shade.setColorAt(0, QColor(0, 0, 0, 30));
    shade.setColorAt(0.3, QColor(255, 255, 255, 40));
    shade.setColorAt(1, QColor(0, 0, 0, 110));
    p.fillRect(QRectF(cx - bottomHalf, base - height, 2 * bottomHalf, height), shade);
    p.restore();
    // Door and windows.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(60, 50, 46));
    p.drawRoundedRect(QRectF(cx - 8, base - 30, 16, 30), 7, 7);
    for (int i = 1; i <= 3; ++i) p.drawRoundedRect(QRectF(cx - 4, base - height * i / 4.0 - 8, 8, 12), 3, 3);
    // Gallery, lantern and dome.
    const double top = base - height;
    p.setBrush(QColor(40, 40, 44));
    p.drawRect(QRectF(cx - topHalf - 8, top - 6, 2 * topHalf + 16, 6));
    p.setPen(QPen(QColor(40, 40, 44), 1.5));
    for (double x = cx - topHalf - 6; x <= cx + topHalf + 6; x += 5) p.drawLine(QPointF(x, top - 6), QPointF(x, top - 16));
    p.drawLine(QPointF(cx - topHalf - 7, top - 16), QPointF(cx + topHalf + 7, top - 16));
    QRadialGradient light(QPointF(cx, top - 26), 18);
    light.setColorAt(0, QColor(255, 255, 220));
    light.setColorAt(1, QColor(250, 200, 80));
    p.setPen(QPen(QColor(40, 40, 44), 2));
    p.setBrush(light);
    p.drawRect(QRectF(cx - 15, top - 40, 30, 28));
    p.drawLine(QPointF(cx, top - 40), QPointF(cx, top - 12));
    // The control point is 66 above the tower's top but the curve rises only halfway to it from
    // 40, so the dome peaks at 53. The spike drawn below starts exactly there; change one and the
    // other must follow.
    QPainterPath dome(QPointF(cx - 19, top - 40));
    dome.quadTo(QPointF(cx, top - 66), QPointF(cx + 19, top - 40));
    dome.closeSubpath();
    p.setBrush(QColor(176, 30, 36));
    p.drawPath(dome);
    p.drawLine(QPointF(cx, top - 53), QPointF(cx, top - 62));
}

// Paints sky, headland, sea, cliff, surf and buildings in that order. The cliff's two edges come
// from topAt and faceX, which later steps call again so that turf, surf and buildings sit on the
// rock however its noise falls.
QImage Lighthouse() {
    constexpr int W = 480, H = 640;
    constexpr double horizon = 372;
    Sketch sketch(W, H, Qt::black);
    QPainter& p = sketch.p;
    Random rnd(202);
    FillGradient(p, QRectF(0, 0, W, horizon), {{0, QColor(52, 112, 196)}, {0.6, QColor(120, 172, 226)}, {1, QColor(206, 228, 246)}});
    DrawClouds(p, W, {4, 60, 300, 50, 90, QColor(255, 255, 255, 235), QColor(196, 210, 232, 200), 0.35}, rnd);
    // A far headland, then the sea.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(120, 150, 170));
    // A ridge 120 wide covers only the left of the picture. Its lower edge runs one pixel past the
    // horizon and is painted over by the sea, so no gap shows between them.
    p.drawPath(BelowRidge(Ridge(120, horizon - 10, 5, 0.6, 21), horizon + 1));
    FillGradient(p, QRectF(0, horizon, W, H - horizon), {{0, QColor(58, 118, 164)}, {1, QColor(18, 58, 104)}});
    for (int i = 0; i < 260; ++i) {
        const double y = rnd.Uniform(horizon + 2, H);
        // Nearness from 0 at the horizon to 1 at the bottom. It drives alpha, length and thickness
        // together: y 506 gives 0.5 and an alpha of 100.
        const double k = (y - horizon) / (H - horizon);
        p.setBrush(QColor(220, 236, 250, static_cast<int>(50 + 100 * k)));
        const double len = 3 + rnd.Uniform(4, 18) * k;
        p.drawEllipse(QRectF(rnd.Uniform(0, W), y, len, 1 + 2 * k));
    }
    // The cliff: a grassy top on the right and a rock face falling to the
    // water on its left.
    const std::vector<double> top = Ridge(W, 0, 5, 0.6, 33);
    const std::vector<double> face = Ridge(512, 0, 10, 0.6, 34);
    // The cliff top rises gently to the right, 13 pixels from x 200 to 420, plus noise. x serves
    // as an index, so it must lie within 0 to W.
    auto topAt = [&](double x) { return 424 - (x - 200) * 0.06 + top[static_cast<size_t>(x)]; };
    // The face slants to the left as it drops: without noise it is at x 200 for y 424 and near 109
    // for y 640. Calls need y of at least 424, or the index would be negative.
    auto faceX = [&](double y) { return 200 - (y - 424) * 0.42 + face[static_cast<size_t>(y - 424)]; };
    QPainterPath rock(QPointF(200, topAt(200)));
    for (int x = 200; x <= W; ++x) rock.lineTo(x, topAt(x));
    rock.lineTo(W, H);
    // Follows the face from the bottom edge back up to the cliff top, so the outline runs round in
    // one direction and closes beside its start.
    for (int y = H; y >= 424; y -= 2) rock.lineTo(faceX(y), y);
    rock.closeSubpath();
    QLinearGradient stone(0, 420, 0, H);
    stone.setColorAt(0, QColor(150, 128, 104));
    stone.setColorAt(1, QColor(74, 62, 54));
    p.setBrush(stone);
    p.drawPath(rock);
    p.save();
    p.setClipPath(rock);
    // Rock strata: uneven bands, lighter on their upper edge.
    for (double y = 436; y < H; y += rnd.Uniform(12, 22)) {
        QPainterPath band(QPointF(0, y));
        // Adding y inside the sine gives each band another phase, so neighbouring strata do not
        // run parallel.
        for (int x = 0; x <= W; x += 8) band.lineTo(x, y + 3 * std::sin(x * 0.03 + y) + rnd.Uniform(-1.5, 1.5));
        QPainterPath shadow = band;
        p.strokePath(band, QPen(QColor(50, 40, 36, 120), 2));
        p.strokePath(shadow.translated(0, 2), QPen(QColor(200, 180, 150, 60), 1.5));
    }
    QPainterPath turf(QPointF(196, topAt(200) - 2));
    // The turf begins 4 pixels left of the rock, held at the height of x 200, and the clip trims
    // it to the rock's edge. The way back is 12 pixels lower with a wave of 5, which gives the
    // grass its uneven lower border.
    for (int x = 196; x <= W; ++x) turf.lineTo(x, topAt(std::max(x, 200)) - 2);
    for (int x = W; x >= 196; x -= 3) turf.lineTo(x, topAt(std::max(x, 200)) + 12 + 5 * std::sin(x * 0.15));
    turf.closeSubpath();
    p.setBrush(QColor(90, 142, 64));
    p.setPen(Qt::NoPen);
    p.drawPath(turf);
    // Ends the clip to the rock. The surf lies outside the face and would be cut away otherwise.
    p.restore();
    // Surf at the foot of the face.
    for (int i = 0; i < 90; ++i) {
        const double y = rnd.Uniform(440, H);
        // The foam spreads further out near the bottom: up to about 9 pixels from the face at y
        // 440 and about 31 at y 640.
        const double x = faceX(y) - rnd.Uniform(0, 22) * (0.4 + (y - 440) / 200);
        p.setBrush(QColor(255, 255, 255, rnd.Int(110, 220)));
        p.drawEllipse(QPointF(x, y), rnd.Uniform(3, 12), rnd.Uniform(1.5, 4));
    }
    // Keeper's cottage and the lighthouse.
    const double ground = topAt(420) + 4;
    p.setBrush(QColor(238, 234, 224));
    p.drawRect(QRectF(384, ground - 38, 70, 40));
    QPainterPath roof(QPointF(378, ground - 36));
    roof.lineTo(419, ground - 64);
    roof.lineTo(460, ground - 36);
    roof.closeSubpath();
    p.setBrush(QColor(150, 48, 40));
    p.drawPath(roof);
    p.setBrush(QColor(70, 90, 110));
    p.drawRect(QRectF(396, ground - 26, 12, 12));
    p.drawRect(QRectF(430, ground - 26, 12, 12));
    DrawLighthouseTower(p, 310, topAt(310) + 8, 240);
    DrawBird(p, QPointF(120, 150), 10, QColor(50, 60, 80));
    DrawBird(p, QPointF(150, 170), 7, QColor(50, 60, 80));
    return sketch.Finish(3, 2);
}

// Paints land and sky first, takes the finished image, and then builds the lake from its pixels
// with a second painter. Whatever should appear in the reflection must therefore be painted before
// sketch.Finish().
QImage Mountains() {
    constexpr int W = 800, H = 450;
    constexpr double shore = 300;
    Sketch sketch(W, H, Qt::black);
    QPainter& p = sketch.p;
    Random rnd(303);
    FillGradient(p, QRectF(0, 0, W, shore), {{0, QColor(86, 136, 210)}, {1, QColor(222, 232, 244)}});
    DrawClouds(p, W, {4, 30, 110, 60, 110, QColor(255, 255, 255, 200), QColor(214, 222, 238, 120), 0.3}, rnd);
    // Ranges from far to near: peaks as tents roughened by midpoint noise,
    // paler with distance, the slopes facing away from the sun in shade.
    struct Range {
        // The y of the foot line; peak heights are measured upwards from it. It grows from one
        // range to the next, so nearer ranges stand lower and cover the feet of those behind.
        double base;
        int peaks;
        double minHeight, maxHeight;
        QColor colour;
        bool snow;
    };
    const Range ranges[] = {{226, 6, 80, 150, QColor(132, 146, 182), true},
                            {252, 5, 40, 80, QColor(98, 116, 150), false},
                            {276, 6, 18, 40, QColor(66, 94, 100), false},
                            {294, 8, 6, 14, QColor(44, 72, 56), false}};
    for (size_t i = 0; i < std::size(ranges); ++i) {
        const Range& r = ranges[i];
        struct Peak {
            double x, height, half;
        };
        std::vector<Peak> peaks;
        // smooth holds the outline as one y per column, starting flat at the foot. owner names the
        // peak that forms the outline in that column, or -1 where none rises above the foot; the
        // shading below depends on it.
        std::vector<double> smooth(W + 1, r.base);
        std::vector<int> owner(W + 1, -1);
        for (int k = 0; k < r.peaks; ++k) {
            // Each peak stays within its own equal slot, so they spread over the whole width: with
            // six peaks on 800 pixels, peak 1 lands between about 147 and 253.
            const Peak peak{(k + rnd.Uniform(0.1, 0.9)) * W / r.peaks, rnd.Uniform(r.minHeight, r.maxHeight), 0};
            peaks.push_back({peak.x, peak.height, peak.height * rnd.Uniform(1.2, 1.8)});
            for (int x = 0; x <= W; ++x) {
                const double t = std::abs(x - peaks.back().x) / peaks.back().half;
                // The exponent makes the flanks slightly hollow: a peak 100 high has fallen to 42
                // halfway out, not 50. The max matters, because pow of a negative base with a
                // fractional exponent gives NaN.
                const double y = r.base - peak.height * std::pow(std::max(0.0, 1 - t), 1.25);
                // The smaller y is the higher point, so overlapping peaks merge into their upper
                // outline. On a tie the earlier peak keeps the column.
                if (t < 1 && y < smooth[x]) {
                    smooth[x] = y;
                    owner[x] = k;
                }
            }
        }
        // Has its own seed for each range and does not touch rnd, so altering the noise leaves the
        // peaks and pines in place.
        const std::vector<double> noise = Ridge(W, 0, r.maxHeight * 0.1, 0.62, 40 + i);
        std::vector<double> ridge(W + 1);
        // The noise fades with the height above the foot: none on flat stretches, two thirds for a
        // summit 100 high in a range whose maxHeight is 150.
        for (int x = 0; x <= W; ++x) ridge[x] = smooth[x] + noise[x] * (r.base - smooth[x]) / r.maxHeight;
        const QPainterPath body = BelowRidge(ridge, shore + 1);
        QLinearGradient haze(0, r.base - r.maxHeight, 0, shore);
        haze.setColorAt(0, r.colour);
        haze.setColorAt(1, r.colour.lighter(122));
        p.setPen(Qt::NoPen);
        p.setBrush(haze);
        p.drawPath(body);
        p.save();
        p.setClipPath(body);
        if (r.snow) {
            // A ragged snow line around half of maxHeight, y 151 for the first range. The cap is
            // the whole area above it, and the clip to the range's body leaves only the part on
            // the mountains.
            const std::vector<double> line = Ridge(W, r.base - r.maxHeight * 0.5, 22, 0.78, 90);
            QPainterPath cap(QPointF(0, 0));
            for (size_t x = 0; x < line.size(); ++x) cap.lineTo(static_cast<double>(x), line[x]);
            cap.lineTo(W, 0);
            cap.closeSubpath();
            p.setBrush(QColor(246, 248, 252));
            p.drawPath(cap);
        }
        // The face right of each summit, away from the sun, as far down as a
        // spur running from the summit.
        for (size_t k = 0; k < peaks.size(); ++k) {
            const int apex = std::clamp(static_cast<int>(std::lround(peaks[k].x)), 0, W);
            // A summit hidden behind a neighbour's flank does not own its column. It has no
            // visible face, so none is shaded.
            if (owner[apex] != static_cast<int>(k)) continue;
            QPainterPath face(QPointF(apex, ridge[apex]));
            int x = apex;
            // Follows the outline to the right for as long as this peak forms it. x < W is tested
            // first and keeps owner[x + 1] within the vector.
            while (x < W && owner[x + 1] == static_cast<int>(k)) {
                ++x;
                face.lineTo(x, ridge[x]);
            }
            // If the slope ran out at the foot or at the picture's edge, the shade drops to the
            // foot line there. If it ended in a notch against the next peak, the outline goes from
            // the notch straight to the spur, so the neighbour's sunny side stays light.
            if (x == W || ridge[x] > r.base - 4) face.lineTo(x, r.base + 2);
            face.lineTo(apex + peaks[k].half * 0.3, r.base + 2);
            face.closeSubpath();
            QLinearGradient shade(0, r.base - peaks[k].height, 0, r.base);
            shade.setColorAt(0, QColor(24, 34, 80, 80));
            shade.setColorAt(1, QColor(24, 34, 80, 30));
            p.setBrush(shade);
            p.drawPath(face);
        }
        p.restore();
    }
    // Pines on the near shore.
    for (int i = 0; i < 70; ++i) {
        const double x = rnd.Uniform(-10, W + 10);
        // Drops four in five of the trees in the middle, which opens a view over the lake between
        // two groups.
        if (x > 300 && x < 520 && rnd.Uniform() < 0.8) continue;
        const double h = rnd.Uniform(24, 60);
        const double base = shore + rnd.Uniform(-2, 3);
        QPainterPath tree(QPointF(x, base - h));
        // Down the right side in four tiers, each wider than the last and cut back to 40% at its
        // lower edge. A tree of 40 has half widths of 4.8, 9.6, 14.4 and 19.2. The second loop
        // climbs the left side with the same numbers in reverse, so both must change together.
        for (int k = 0; k < 4; ++k) {
            const double y = base - h + h * (k + 1) / 4.0;
            const double half = h * 0.12 * (k + 1);
            tree.lineTo(x + half, y);
            tree.lineTo(x + half * 0.4, y);
        }
        tree.lineTo(x - h * 0.05, base);
        for (int k = 3; k >= 0; --k) {
            const double y = base - h + h * (k + 1) / 4.0;
            const double half = h * 0.12 * (k + 1);
            tree.lineTo(x - half * 0.4, y);
            tree.lineTo(x - half, y);
        }
        tree.closeSubpath();
        p.setBrush(QColor(22 + rnd.Int(0, 14), 48 + rnd.Int(0, 16), 34));
        p.drawPath(tree);
    }
    QImage image = sketch.Finish();
    // The lake mirrors everything above the shore, darker and rippled.
    const QImage above = image.copy(0, static_cast<int>(shore) - (H - static_cast<int>(shore)), W, H - static_cast<int>(shore));
    const QImage mirror = above.mirrored(false, true);
    QPainter lake(&image);
    // The unshifted reflection goes down first, so the columns that a shifted row leaves bare at
    // the left or right edge still show water.
    lake.drawImage(QPointF(0, shore), mirror);
    for (int y = 0; y < H - static_cast<int>(shore); ++y) {
        // The ripple grows with nearness: rows move by at most 1 pixel at the shore and by up to 5
        // at the bottom.
        const int shift = static_cast<int>(std::lround(std::sin(y * 0.7) * (1 + y * 0.03)));
        lake.drawImage(QPointF(shift, shore + y), mirror, QRectF(0, y, W, 1));
    }
    QLinearGradient water(0, shore, 0, H);
    water.setColorAt(0, QColor(30, 60, 90, 90));
    water.setColorAt(1, QColor(14, 30, 56, 190));
    lake.fillRect(QRectF(0, shore, W, H - shore), water);
    lake.setPen(Qt::NoPen);
    for (int i = 0; i < 140; ++i) {
        const double y = rnd.Uniform(shore + 3, H);
        lake.setBrush(QColor(230, 240, 255, rnd.Int(25, 70)));
        lake.drawRect(QRectF(rnd.Uniform(0, W), y, rnd.Uniform(10, 60), 1));
    }
    // The painter has to let go of the image before AddGrain changes it. The grain comes last so
    // that it covers land and water alike.
    lake.end();
    AddGrain(image, 2, 3);
    return image;
}

// Works from the sky down to the flowers. The lawn starts at y 180 and covers the lower parts of
// hedge and trunk, and the fence then hides the seam between them.
QImage Garden() {
    constexpr int W = 640, H = 480;
    Sketch sketch(W, H, Qt::black);
    QPainter& p = sketch.p;
    Random rnd(404);
    FillGradient(p, QRectF(0, 0, W, 200), {{0, QColor(110, 170, 232)}, {1, QColor(214, 234, 248)}});
    DrawCloud(p, QPointF(420, 60), 90, QColor(255, 255, 255, 220), QColor(210, 222, 240, 150), rnd);
    // Hedge and a tree behind the fence.
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 140; ++i) {
        const QPointF c(rnd.Uniform(-10, W + 10), rnd.Uniform(130, 175));
        p.setBrush(QColor(40 + rnd.Int(0, 30), 96 + rnd.Int(0, 40), 44 + rnd.Int(0, 20)));
        p.drawEllipse(c, rnd.Uniform(12, 26), rnd.Uniform(10, 20));
    }
    p.setBrush(QColor(92, 66, 44));
    p.drawRect(QRectF(96, 60, 16, 110));
    for (int i = 0; i < 160; ++i) {
        // The square root spreads the leaves evenly over the disc. A plain uniform radius would
        // crowd them in the middle; this way only a quarter of them fall within half the radius.
        const double a = rnd.Uniform(0, 2 * kPi), d = std::sqrt(rnd.Uniform()) * 78;
        const QPointF c(104 + std::cos(a) * d * 1.2, 62 + std::sin(a) * d * 0.8);
        // One draw feeds all three channels, so leaves differ in brightness but stay the same kind
        // of green.
        const int g = rnd.Int(0, 50);
        p.setBrush(QColor(52 + g / 2, 118 + g, 50 + g / 3));
        p.drawEllipse(c, rnd.Uniform(8, 16), rnd.Uniform(7, 13));
    }
    // Lawn with mowing stripes.
    FillGradient(p, QRectF(0, 180, W, H - 180), {{0, QColor(120, 176, 72)}, {1, QColor(70, 140, 50)}});
    // A stripe is 18 pixels wide at the fence and 130 at the bottom edge, which gives the
    // perspective: i = 2 runs from 356..374 at the top to 280..410 below. Stepping by two leaves
    // every other stripe in the plain lawn colour.
    for (int i = -6; i < 14; i += 2) {
        QPainterPath stripe(QPointF(W / 2.0 + i * 18, 180));
        stripe.lineTo(W / 2.0 + (i + 1) * 18, 180);
        stripe.lineTo(W / 2.0 + (i + 1) * 130 - 300, H);
        stripe.lineTo(W / 2.0 + i * 130 - 300, H);
        stripe.closeSubpath();
        p.setBrush(QColor(255, 255, 200, 22));
        p.drawPath(stripe);
    }
    // White picket fence.
    p.setBrush(QColor(246, 246, 240));
    p.drawRect(QRectF(0, 150, W, 6));
    p.drawRect(QRectF(0, 168, W, 6));
    for (double x = 4; x < W; x += 22) {
        QPainterPath picket(QPointF(x, 186));
        picket.lineTo(x, 140);
        picket.lineTo(x + 6, 132);
        picket.lineTo(x + 12, 140);
        picket.lineTo(x + 12, 186);
        picket.closeSubpath();
        p.setBrush(QColor(250, 250, 246));
        p.drawPath(picket);
        p.setBrush(QColor(200, 204, 196));
        p.drawRect(QRectF(x + 9, 140, 3, 46));
    }
    // Stepping stones towards the viewer.
    for (int i = 0; i < 7; ++i) {
        const double t = i / 6.0;
        // Squaring t widens the gaps towards the viewer: the first two stones are 7 pixels apart
        // in y, the last two 76.
        const QPointF c(330 + std::sin(t * 2.4) * 60, 200 + t * t * 250);
        const double s = 10 + 34 * t;
        p.setBrush(QColor(150, 146, 136));
        p.drawEllipse(c + QPointF(0, s * 0.12), s, s * 0.42);
        p.setBrush(QColor(190, 186, 176));
        p.drawEllipse(c, s, s * 0.4);
    }
    // Two flower beds, smaller flowers further back.
    const QColor petals[] = {QColor(226, 40, 60), QColor(250, 200, 40), QColor(240, 120, 180), QColor(150, 80, 200),
                             QColor(255, 255, 255), QColor(250, 120, 40)};
    for (int side = 0; side < 2; ++side) {
        QPainterPath bed;
        if (side == 0) {
            bed.moveTo(0, 220);
            bed.quadTo(180, 200, 250, 300);
            bed.quadTo(230, 420, 160, H);
            bed.lineTo(0, H);
        } else {
            bed.moveTo(W, 230);
            bed.quadTo(470, 230, 450, 320);
            bed.quadTo(470, 420, 540, H);
            bed.lineTo(W, H);
        }
        bed.closeSubpath();
        p.setBrush(QColor(110, 76, 52));
        p.drawPath(bed);
        p.save();
        p.setClipPath(bed);
        std::vector<QPointF> spots;
        // Points are thrown over the whole width and kept if they fall inside the bed, so the
        // number of flowers follows the bed's area and shape.
        for (int i = 0; i < 1500; ++i) {
            const QPointF c(rnd.Uniform(0, W), rnd.Uniform(200, H + 10));
            if (bed.contains(c)) spots.push_back(c);
        }
        // Sorted from far to near, so that a flower closer to the viewer overlaps those behind it.
        std::sort(spots.begin(), spots.end(), [](const QPointF& a, const QPointF& b) { return a.y() < b.y(); });
        for (const QPointF& c : spots) {
            // Flower size by distance: 2 at y 200, 6.5 at y 340, 11 at the bottom edge.
            const double s = 2 + (c.y() - 200) / 280 * 9;
            p.setBrush(QColor(46, 110 + rnd.Int(0, 40), 42));
            p.drawEllipse(c + QPointF(-s * 0.6, s * 0.9), s * 0.7, s * 0.3);
            p.drawEllipse(c + QPointF(s * 0.6, s * 1.0), s * 0.7, s * 0.3);
            const QColor petal = petals[rnd.Int(0, 5)];
            p.setBrush(petal);
            for (int k = 0; k < 5; ++k) {
                // The x position, read as radians, turns each flower differently without spending
                // a random draw.
                const double a = k * 2 * kPi / 5 + c.x();
                p.drawEllipse(c + QPointF(std::cos(a) * s * 0.55, std::sin(a) * s * 0.45), s * 0.45, s * 0.38);
            }
            p.setBrush(QColor(250, 210, 60));
            // A yellow centre would vanish between yellow petals, so those flowers get a brown
            // one. The colour must match the yellow entry in petals exactly.
            if (petal == QColor(250, 200, 40)) p.setBrush(QColor(150, 80, 30));
            p.drawEllipse(c, s * 0.25, s * 0.22);
        }
        p.restore();
    }
    return sketch.Finish(3, 4);
}

// Paints one frame; sailAngle is in degrees, clockwise. Random gets the same seed on every call,
// so clouds and fields come out alike each time and only the sails move between frames.
QImage WindmillFrame(double sailAngle) {
    constexpr int W = 320, H = 320;
    Sketch sketch(W, H, Qt::black);
    QPainter& p = sketch.p;
    Random rnd(505);
    FillGradient(p, QRectF(0, 0, W, 220), {{0, QColor(92, 150, 222)}, {1, QColor(200, 226, 246)}});
    DrawCloud(p, QPointF(70, 60), 50, QColor(255, 255, 255, 230), QColor(214, 226, 242, 160), rnd);
    DrawCloud(p, QPointF(270, 40), 36, QColor(255, 255, 255, 230), QColor(214, 226, 242, 160), rnd);
    p.setPen(Qt::NoPen);
    // Fields of tulips in rows running to the horizon.
    p.setBrush(QColor(96, 156, 72));
    p.drawRect(QRectF(0, 214, W, H - 214));
    const QColor rows[] = {QColor(220, 40, 50), QColor(250, 206, 40), QColor(236, 110, 160), QColor(220, 40, 50),
                           QColor(250, 130, 40), QColor(250, 206, 40)};
    const QPointF vanish(160, 190);
    // Wedges from a common vanishing point, 34 pixels wide at the bottom edge and 62 apart. The
    // clip cuts them off at y 216, before they run together.
    for (int i = 0; i < 12; ++i) {
        const double x0 = -200 + i * 62.0;
        QPainterPath row(vanish);
        row.lineTo(x0, H);
        row.lineTo(x0 + 34, H);
        row.closeSubpath();
        p.save();
        p.setClipRect(QRectF(0, 216, W, H - 216));
        // Even wedges take the six tulip colours in turn, odd ones are green leaves.
        p.setBrush(i % 2 == 0 ? rows[(i / 2) % 6] : QColor(70, 130, 56));
        p.drawPath(row);
        p.restore();
    }
    // Painted after the rows, so this strip covers their cut upper ends and blends the field into
    // the sky.
    FillGradient(p, QRectF(0, 206, W, 14), {{0, QColor(120, 166, 92)}, {1, QColor(96, 156, 72)}});
    // The mill: a tapered tower with a cap.
    const QPointF hub(160, 112);
    QPainterPath body(QPointF(126, 226));
    body.lineTo(140, 124);
    body.lineTo(180, 124);
    body.lineTo(194, 226);
    body.closeSubpath();
    QLinearGradient wall(126, 0, 194, 0);
    wall.setColorAt(0, QColor(150, 96, 64));
    wall.setColorAt(0.35, QColor(190, 130, 88));
    wall.setColorAt(1, QColor(104, 64, 44));
    p.setBrush(wall);
    p.drawPath(body);
    p.setBrush(QColor(60, 40, 30));
    p.drawRoundedRect(QRectF(152, 196, 16, 30), 7, 7);
    p.drawRect(QRectF(155, 150, 10, 12));
    QPainterPath cap(QPointF(134, 128));
    cap.quadTo(QPointF(160, 86), QPointF(186, 128));
    cap.closeSubpath();
    p.setBrush(QColor(70, 70, 78));
    p.drawPath(cap);
    // Four lattice sails.
    for (int k = 0; k < 4; ++k) {
        p.save();
        // With the hub as origin, each sail is drawn as if it pointed straight up and the rotation
        // puts it in place. translate must come before rotate, or the sails would swing around the
        // picture's corner.
        p.translate(hub);
        p.rotate(sailAngle + k * 90);
        p.setBrush(QColor(88, 60, 40));
        p.drawRect(QRectF(-2.5, -104, 5, 104));
        p.setBrush(QColor(246, 240, 226));
        p.drawRect(QRectF(3, -100, 20, 78));
        p.setPen(QPen(QColor(120, 90, 64), 1.2));
        // 78 pixels of lattice divided by 8 gives 9.75, so the ninth bar falls exactly on the
        // sail's inner edge.
        for (double y = -100; y <= -22; y += 9.75) p.drawLine(QPointF(3, y), QPointF(23, y));
        p.drawLine(QPointF(13, -100), QPointF(13, -22));
        p.setPen(Qt::NoPen);
        p.restore();
    }
    p.setBrush(QColor(50, 40, 34));
    p.drawEllipse(hub, 6, 6);
    return sketch.Finish();
}

// Layers the sky, stars, moon and town, then sets a near roof and the cat in front as one almost
// black silhouette. The cat's parts are joined into a single path before they are filled.
QImage NightCat() {
    constexpr int W = 500, H = 375;
    Sketch sketch(W, H, Qt::black);
    QPainter& p = sketch.p;
    Random rnd(606);
    FillGradient(p, QRectF(0, 0, W, H), {{0, QColor(10, 14, 44)}, {0.6, QColor(40, 38, 96)}, {1, QColor(86, 60, 120)}});
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 160; ++i) {
        const QPointF c(rnd.Uniform(0, W), rnd.Uniform(0, 260));
        // Nine stars in ten are tiny; the tenth is larger and stands out.
        const double r = rnd.Uniform() < 0.9 ? rnd.Uniform(0.5, 1.2) : rnd.Uniform(1.4, 2.2);
        p.setBrush(QColor(255, 250, 230, rnd.Int(120, 255)));
        p.drawEllipse(c, r, r);
    }
    const QPointF moon(330, 130);
    QRadialGradient halo(moon, 170);
    halo.setColorAt(0, QColor(255, 246, 200, 140));
    halo.setColorAt(0.4, QColor(190, 180, 210, 40));
    halo.setColorAt(1, QColor(120, 110, 180, 0));
    p.setBrush(halo);
    p.drawEllipse(moon, 170, 170);
    QRadialGradient face(moon - QPointF(20, 20), 110);
    face.setColorAt(0, QColor(255, 252, 228));
    face.setColorAt(1, QColor(236, 224, 170));
    p.setBrush(face);
    p.drawEllipse(moon, 86, 86);
    p.setBrush(QColor(214, 200, 150, 120));
    p.drawEllipse(moon + QPointF(-30, -18), 18, 14);
    p.drawEllipse(moon + QPointF(24, 26), 24, 18);
    p.drawEllipse(moon + QPointF(32, -36), 10, 9);
    // Roofs and chimneys.
    const QColor roofs(18, 14, 30);
    p.setBrush(roofs);
    QPainterPath town(QPointF(0, H));
    double x = 0;
    // Each house adds left eave, ridge and right eave to one continuous outline, and different
    // heights leave a step between neighbours. The last house may run past the edge, where the
    // canvas cuts it off.
    while (x < W) {
        const double w = rnd.Uniform(50, 100), top = rnd.Uniform(250, 300);
        town.lineTo(x, top + 20);
        town.lineTo(x + w / 2, top);
        town.lineTo(x + w, top + 20);
        x += w;
    }
    town.lineTo(W, H);
    town.closeSubpath();
    p.drawPath(town);
    // Painted before the near roof, which hides the windows that fall behind it.
    for (int i = 0; i < 14; ++i) {
        p.setBrush(QColor(255, 206, 110, rnd.Int(160, 230)));
        p.drawRect(QRectF(rnd.Uniform(10, W - 20), rnd.Uniform(315, 360), 8, 10));
    }
    // The cat on the ridge of the nearest roof, in front of the moon.
    p.setBrush(QColor(6, 6, 10));
    p.drawRect(QRectF(200, 300, 300, H - 300));
    QPainterPath ridge(QPointF(180, H));
    ridge.lineTo(200, 300);
    ridge.lineTo(W, 300);
    ridge.lineTo(W, H);
    p.drawPath(ridge);
    QPainterPath cat;
    cat.addEllipse(QPointF(330, 262), 34, 42);                     // body
    cat.addEllipse(QPointF(318, 206), 24, 22);                     // head
    QPainterPath ears(QPointF(298, 200));
    ears.lineTo(300, 172);
    ears.lineTo(316, 188);
    ears.lineTo(326, 186);
    ears.lineTo(340, 172);
    ears.lineTo(340, 200);
    ears.closeSubpath();
    cat.addPath(ears);
    QPainterPath tail(QPointF(356, 292));
    tail.cubicTo(QPointF(410, 300), QPointF(420, 250), QPointF(396, 230));
    // The tail is an open curve and the cat is filled without a pen, so the stroke has to be
    // turned into an area 11 pixels wide before it can join the path.
    QPainterPathStroker stroker;
    stroker.setWidth(11);
    stroker.setCapStyle(Qt::RoundCap);
    cat.addPath(stroker.createStroke(tail));
    cat.addEllipse(QPointF(312, 300), 16, 6);  // front paws
    // The parts overlap, and under the default odd-even rule the overlaps would turn into holes.
    // The rule must be set before simplified(), which uses it to merge the parts into one outline.
    cat.setFillRule(Qt::WindingFill);
    p.drawPath(cat.simplified());
    return sketch.Finish();
}

// Lays sky, hills and a field pattern in perspective, veils the far fields with haze, and then
// adds the balloons in array order, with the large one last and in front.
QImage Balloons() {
    constexpr int W = 800, H = 600;
    constexpr double horizon = 380;
    Sketch sketch(W, H, Qt::black);
    QPainter& p = sketch.p;
    Random rnd(707);
    FillGradient(p, QRectF(0, 0, W, horizon), {{0, QColor(126, 180, 236)}, {0.75, QColor(220, 230, 240)}, {1, QColor(252, 232, 204)}});
    DrawClouds(p, W, {5, 60, 300, 50, 90, QColor(255, 255, 255, 190), QColor(230, 226, 236, 120), 0.3}, rnd);
    // Distant hills, then a patchwork of fields in perspective.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(140, 160, 176));
    p.drawPath(BelowRidge(Ridge(W, horizon - 14, 12, 0.6, 71), horizon + 2));
    const QColor fields[] = {QColor(150, 186, 80), QColor(208, 190, 96), QColor(110, 160, 70), QColor(186, 200, 110),
                             QColor(226, 204, 120), QColor(96, 146, 66), QColor(170, 130, 90)};
    p.setBrush(QColor(120, 160, 80));
    p.drawRect(QRectF(0, horizon, W, H - horizon));
    // Fields of uneven size on a ground plane seen in perspective: u runs
    // across, v away from the viewer.
    auto project = [&](double u, double v) {
        // v must stay above -0.18. At v = -0.03 depth is 6.67 and y is 618, just below the canvas;
        // at v = 8 y is about 382, just under the horizon.
        const double depth = 1.0 / (0.18 + v);  // near rows are tall, far ones thin
        return QPointF(W / 2.0 + u * depth * 26, horizon + depth * 36 - 2);
    };
    std::vector<double> vs{-0.03};
    while (vs.back() < 8) vs.push_back(vs.back() + rnd.Uniform(0.1, 0.26) * (1 + vs.back()));
    for (size_t r = 0; r + 1 < vs.size(); ++r) {
        double u = -140 - rnd.Uniform(0, 2);
        while (u < 140) {
            const double next = u + rnd.Uniform(1.2, 3.2);
            if (project(next, vs[r]).x() < 0 || project(u, vs[r]).x() > W) {
                // u has to move on before the skip, or the loop would test the same field forever.
                // A skipped field draws no colour.
                u = next;
                continue;
            }
            QPolygonF field;
            field << project(u, vs[r]) << project(next, vs[r]) << project(next, vs[r + 1]) << project(u, vs[r + 1]);
            const QColor colour = fields[rnd.Int(0, 6)];
            p.setBrush(colour);
            // Hedge lines thin out with distance: 1.5 pixels at v = 1, and never less than 0.5.
            p.setPen(QPen(QColor(66, 96, 48), std::max(0.5, 3.0 / (1 + vs[r]))));
            p.drawPolygon(field);
            if (colour == fields[6] || colour == fields[1]) {
                // Furrows or rows of a crop.
                p.setPen(QPen(colour.darker(118), std::max(0.4, 1.2 / (1 + vs[r]))));
                for (double k = 0.2; k < 1; k += 0.2) p.drawLine(project(u + (next - u) * k, vs[r]), project(u + (next - u) * k, vs[r + 1]));
            }
            u = next;
        }
    }
    // Haze towards the horizon.
    QLinearGradient haze(0, horizon, 0, horizon + 90);
    haze.setColorAt(0, QColor(220, 226, 236, 200));
    haze.setColorAt(1, QColor(220, 226, 236, 0));
    p.setPen(Qt::NoPen);
    p.fillRect(QRectF(0, horizon, W, 90), haze);
    // Balloons: far ones small and pale, one large in front.
    struct Balloon {
        QPointF centre;
        double radius;
        // a fills the whole envelope, b the stripes laid over it.
        QColor a, b;
    };
    const Balloon balloons[] = {{{620, 120}, 26, QColor(80, 120, 200), QColor(250, 220, 70)},
                                {{140, 200}, 34, QColor(60, 170, 110), QColor(250, 250, 250)},
                                {{470, 260}, 20, QColor(200, 60, 140), QColor(255, 180, 60)},
                                {{330, 170}, 86, QColor(214, 40, 40), QColor(250, 200, 40)}};
    for (const Balloon& b : balloons) {
        const double r = b.radius;
        const QPointF c = b.centre;
        // Up from the left of the mouth to the crown and down to the right of the mouth; closing
        // the path draws the mouth's straight edge. All measures are multiples of the radius, so
        // one shape serves all sizes.
        QPainterPath envelope(QPointF(c.x() - r * 0.32, c.y() + r * 1.22));
        envelope.cubicTo(QPointF(c.x() - r * 1.2, c.y() + r * 0.6), QPointF(c.x() - r * 1.25, c.y() - r * 1.2),
                         QPointF(c.x(), c.y() - r * 1.05));
        envelope.cubicTo(QPointF(c.x() + r * 1.25, c.y() - r * 1.2), QPointF(c.x() + r * 1.2, c.y() + r * 0.6),
                         QPointF(c.x() + r * 0.32, c.y() + r * 1.22));
        envelope.closeSubpath();
        p.save();
        p.setClipPath(envelope);
        p.fillRect(envelope.boundingRect(), b.a);
        // Gores: stripes that bulge like the envelope.
        const int gores = 8;
        for (int g = 0; g < gores; g += 2) {
            QPainterPath stripe;
            // s runs from -1 at the left side to 1 at the right. Each stripe covers a quarter of a
            // unit, the first from -1 to -0.75, and the steps of two give four stripes.
            const double s0 = -1 + 2.0 * g / gores, s1 = -1 + 2.0 * (g + 1) / gores;
            auto xs = [&](double s, double y) {
                const double k = 1 - std::pow((y - c.y()) / (r * 1.25), 2);
                // An elliptic profile, widest at the centre's height with 1.15 radii. Beyond its
                // ends k turns negative, so the floor of 0.05 keeps the square root valid and the
                // stripes from collapsing to a line.
                return c.x() + s * r * 1.15 * std::sqrt(std::max(0.05, k));
            };
            stripe.moveTo(xs(s0, c.y() - r * 1.1), c.y() - r * 1.1);
            // Down the stripe's left edge and back up its right one. The stripes overshoot the
            // envelope at the sides and bottom, and the clip trims them.
            for (double y = c.y() - r * 1.1; y <= c.y() + r * 1.3; y += r * 0.05) stripe.lineTo(xs(s0, y), y);
            for (double y = c.y() + r * 1.3; y >= c.y() - r * 1.1; y -= r * 0.05) stripe.lineTo(xs(s1, y), y);
            stripe.closeSubpath();
            p.fillPath(stripe, b.b);
        }
        QRadialGradient shade(c - QPointF(r * 0.45, r * 0.5), r * 1.8);
        shade.setColorAt(0, QColor(255, 255, 255, 90));
        shade.setColorAt(0.5, QColor(0, 0, 0, 0));
        shade.setColorAt(1, QColor(0, 0, 0, 120));
        p.fillRect(envelope.boundingRect(), shade);
        p.restore();
        // Ropes and basket.
        p.setPen(QPen(QColor(70, 50, 40), std::max(0.6, r * 0.02)));
        const double by = c.y() + r * 1.55;
        p.drawLine(QPointF(c.x() - r * 0.3, c.y() + r * 1.2), QPointF(c.x() - r * 0.16, by));
        p.drawLine(QPointF(c.x() + r * 0.3, c.y() + r * 1.2), QPointF(c.x() + r * 0.16, by));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(130, 84, 46));
        p.drawRoundedRect(QRectF(c.x() - r * 0.18, by, r * 0.36, r * 0.26), r * 0.04, r * 0.04);
    }
    return sketch.Finish(3, 7);
}

// Paints sky and sea, then the sand over the sea, so the sand's upper edge makes the shore line.
// Foam follows the same heights; the things on the beach come last, each shadow before what casts
// it.
QImage Beach() {
    constexpr int W = 720, H = 480;
    constexpr double horizon = 190;
    Sketch sketch(W, H, Qt::black);
    QPainter& p = sketch.p;
    Random rnd(808);
    FillGradient(p, QRectF(0, 0, W, horizon), {{0, QColor(60, 140, 220)}, {1, QColor(190, 224, 246)}});
    DrawClouds(p, W, {4, 30, 130, 50, 90, QColor(255, 255, 255, 210), QColor(220, 232, 246, 130), 0.22}, rnd);
    // Sea from deep blue to turquoise, then the shore line.
    FillGradient(p, QRectF(0, horizon, W, 120), {{0, QColor(24, 86, 150)}, {0.6, QColor(40, 150, 170)}, {1, QColor(90, 200, 196)}});
    std::vector<double> shore = Ridge(W, 300, 8, 0.6, 81);
    // Adds a slow swell, one wave in about 524 pixels, to the fine noise. It has to be in place
    // before sand and foam are built, as both read these heights.
    for (size_t x = 0; x < shore.size(); ++x) shore[x] += 10 * std::sin(x * 0.012);
    QPainterPath sand = BelowRidge(shore, H);
    QLinearGradient sandShade(0, 290, 0, H);
    sandShade.setColorAt(0, QColor(210, 186, 140));
    sandShade.setColorAt(0.12, QColor(236, 214, 168));
    sandShade.setColorAt(1, QColor(244, 226, 186));
    p.setPen(Qt::NoPen);
    p.setBrush(sandShade);
    p.drawPath(sand);
    // Foam along the water's edge and white caps further out.
    p.setPen(QPen(QColor(255, 255, 255, 200), 3, Qt::SolidLine, Qt::RoundCap));
    QPainterPath foam(QPointF(0, shore[0] - 2));
    for (size_t x = 0; x < shore.size(); x += 4) foam.lineTo(static_cast<double>(x), shore[x] - 2 + std::sin(x * 0.2));
    p.setBrush(Qt::NoBrush);
    p.drawPath(foam);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 80; ++i) {
        const double y = rnd.Uniform(horizon + 8, 290);
        // Nearness of a white cap, 0 at the horizon and 0.5 at y 245; it sets brightness, length
        // and thickness.
        const double k = (y - horizon) / 110;
        p.setBrush(QColor(255, 255, 255, static_cast<int>(80 + 100 * k)));
        p.drawEllipse(QRectF(rnd.Uniform(0, W), y, 4 + 20 * k * rnd.Uniform(), 1 + 1.5 * k));
    }
    // A sail on the horizon.
    QPolygonF sail;
    sail << QPointF(560, horizon - 30) << QPointF(560, horizon - 4) << QPointF(542, horizon - 4);
    p.setBrush(QColor(255, 255, 255));
    p.drawPolygon(sail);
    p.setBrush(QColor(60, 60, 70));
    p.drawRect(QRectF(540, horizon - 4, 26, 3));
    // Towel, umbrella and ball.
    QPolygonF towel;
    // Corners in the order far left, far right, near right, near left. The stripes below rely on
    // it: they pair the edge 0-1 with the edge 3-2.
    towel << QPointF(380, 372) << QPointF(520, 356) << QPointF(560, 430) << QPointF(400, 452);
    p.setBrush(QColor(0, 0, 0, 30));
    p.drawPolygon(towel.translated(4, 6));
    p.setBrush(QColor(40, 120, 200));
    p.drawPolygon(towel);
    p.setBrush(QColor(250, 250, 250));
    // Stripes at the second, fourth and sixth of six equal parts; the last one ends at the towel's
    // right edge.
    for (int k = 1; k < 6; k += 2) {
        const double t0 = k / 6.0, t1 = (k + 1) / 6.0;
        auto lerp = [](QPointF a, QPointF b, double t) { return a + (b - a) * t; };
        QPolygonF band;
        band << lerp(towel[0], towel[1], t0) << lerp(towel[0], towel[1], t1) << lerp(towel[3], towel[2], t1)
             << lerp(towel[3], towel[2], t0);
        p.drawPolygon(band);
    }
    const QPointF top(300, 210);
    p.setBrush(QColor(0, 0, 0, 36));
    p.drawEllipse(QPointF(340, 420), 120, 24);
    p.setPen(QPen(QColor(120, 110, 100), 4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(top, QPointF(318, 420));
    p.setPen(Qt::NoPen);
    const int segments = 8;
    for (int k = 0; k < segments; ++k) {
        // From pi to 2 pi the cosine runs from -1 to 1, so the panels go from left to right.
        const double a0 = kPi + k * kPi / segments, a1 = kPi + (k + 1) * kPi / segments;
        // The sine is negative over this range, so the rim sits 46 pixels below top at both ends
        // and 60 in the middle, which shows its near side bulging towards the viewer.
        auto rim = [&](double a) { return top + QPointF(std::cos(a) * 150, 34 + std::sin(a) * -14 + 12); };
        QPainterPath panel(top + QPointF(0, -18));
        panel.lineTo(rim(a0));
        // The control point lies 10 pixels below the middle of the edge, so the cloth sags a
        // little between the ribs.
        panel.quadTo((rim(a0) + rim(a1)) / 2 + QPointF(0, 10), rim(a1));
        panel.closeSubpath();
        p.setBrush(k % 2 == 0 ? QColor(222, 44, 50) : QColor(250, 246, 236));
        p.drawPath(panel);
    }
    const QPointF ball(210, 420);
    p.setBrush(QColor(0, 0, 0, 40));
    p.drawEllipse(ball + QPointF(10, 22), 26, 7);
    const QColor ballColours[] = {QColor(230, 50, 50), QColor(250, 250, 250), QColor(40, 110, 220), QColor(250, 210, 40)};
    for (int k = 0; k < 4; ++k) {
        p.setBrush(ballColours[k]);
        // drawPie takes sixteenths of a degree, counted anticlockwise: quarter slices that start
        // at 20, 110, 200 and 290 degrees.
        p.drawPie(QRectF(ball.x() - 26, ball.y() - 26, 52, 52), k * 90 * 16 + 20 * 16, 90 * 16);
    }
    QRadialGradient gloss(ball - QPointF(8, 10), 32);
    gloss.setColorAt(0, QColor(255, 255, 255, 140));
    gloss.setColorAt(0.5, QColor(255, 255, 255, 0));
    gloss.setColorAt(1, QColor(0, 0, 0, 70));
    p.setBrush(gloss);
    p.drawEllipse(ball, 26, 26);
    // Shells and footprints in the sand.
    for (int i = 0; i < 9; ++i) {
        // The odd steps are set 10 pixels lower, which separates left from right foot, and the
        // prints grow as they come nearer.
        const QPointF step(120 + i * 30, 330 + i * 14 + (i % 2) * 10);
        p.setBrush(QColor(196, 170, 124));
        p.drawEllipse(step, 5 + i * 0.6, 3 + i * 0.3);
    }
    for (int i = 0; i < 6; ++i) {
        p.setBrush(QColor(250, 226, 214));
        p.drawEllipse(QPointF(rnd.Uniform(40, W - 40), rnd.Uniform(330, H - 20)), 4, 3);
    }
    return sketch.Finish(4, 8);
}

}  // namespace

// Copies the pixels row by row from the top, left to right, as 0xRRGGBB. Converting to RGB32 first
// guarantees one QRgb per pixel whatever format comes in, and that is what makes the cast of the
// scan line valid. A null image gives width and height 0 and no pixels.
RgbImage ToRgbImage(const QImage& image) {
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    RgbImage out;
    out.width = rgb.width();
    out.height = rgb.height();
    // The cast comes before the multiplication, so the product is formed in size_t and not in int.
    out.pixels.reserve(static_cast<size_t>(out.width) * out.height);
    for (int y = 0; y < rgb.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        // RGB32 keeps 0xFF in the top byte; the mask removes it, so pure red 0xFFFF0000 is stored
        // as 0xFF0000.
        for (int x = 0; x < rgb.width(); ++x) out.pixels.push_back(line[x] & 0xFFFFFF);
    }
    return out;
}

// Draws every picture afresh on each call and keeps them all in memory. The order of the push_back
// calls is the album order, and the extension in each name tells the format meant for it.
std::vector<DemoPicture> DrawDemoPictures() {
    std::vector<DemoPicture> pictures;
    pictures.push_back({"sunset.jpg", {Sunset()}});
    pictures.push_back({"lighthouse.jpg", {Lighthouse()}});
    pictures.push_back({"mountains.bmp", {Mountains()}});
    // Six hundredths of a second per frame: 18 frames make a quarter turn in 1.08 seconds.
    DemoPicture windmill{"windmill.gif", {}, 6};
    // Four sails: a quarter turn brings the picture back to the start.
    constexpr int kFrames = 18;
    // Steps of 5 degrees from 0 to 85. A frame at 90 would repeat the first one and make the loop
    // stutter, so it is left out.
    for (int i = 0; i < kFrames; ++i) windmill.frames.push_back(WindmillFrame(i * 90.0 / kFrames));
    pictures.push_back(std::move(windmill));
    pictures.push_back({"garden.bmp", {Garden()}});
    pictures.push_back({"cat.gif", {NightCat()}});
    pictures.push_back({"balloons.jpg", {Balloons()}});
    pictures.push_back({"beach.jpg", {Beach()}});
    return pictures;
}

}  // namespace marlowen::art
