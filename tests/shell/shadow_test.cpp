/*
 * Draws the splash's shadow into pixel arrays in memory and checks where it lands and which
 * colours result, without any window. One test wraps the pixels in a surface that logs coordinates
 * before passing them on, so stray accesses show up; the others compare finished pixels with
 * values worked out by hand. They share one shadow description, laid out so that its fades end
 * exactly on the backdrop's last column and row.
 */
#include "shell/shadow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <vector>

namespace marlowen {
namespace {

// The splash's backdrop is 605 x 473 pixels; its panel 573 x 441 sits 16
// pixels in. The shadow is RGB(50, 50, 40), shifted 8 right and 10 down.
constexpr int kBackdropWidth = 605;
constexpr int kBackdropHeight = 473;

// The shadow as the splash uses it; tests that need another variant change a copy.
ShadowSpec SplashShadow()
{
    ShadowSpec spec;
    spec.Left = spec.Top = spec.Depth = 16;
    // With the offset the rectangle's right edge is 16 + 564 + 8 = 588, the panel's last column
    // (16 + 573 - 1); a fade of 16 more ends at 604.
    spec.Width = kBackdropWidth - 2 * 16 - 1 - 8;    // 564
    // Likewise 16 + 430 + 10 = 456 is the panel's last row, and the fade ends at row 472.
    spec.Height = kBackdropHeight - 2 * 16 - 1 - 10;  // 430
    spec.Radius = 0;
    spec.Enabled = -1;
    spec.OffsetX = 8;
    spec.OffsetY = 10;
    SplitColor(RGB(50, 50, 40), spec.Red, spec.Green, spec.Blue);
    return spec;
}

// A picture stored row by row without padding, so the stride equals the width. Buffer() only
// points into bits: the Image must outlive the buffer, and bits must not be resized meanwhile.
struct Image {
    Image(int w, int h, std::uint32_t fill) : width(w), height(h), bits(static_cast<std::size_t>(w) * h, fill) {}
    PixelBuffer Buffer() { return PixelBuffer(bits.data(), width, height, width); }
    std::uint32_t At(int x, int y) const { return bits[static_cast<std::size_t>(y) * width + x]; }
    int width;
    int height;
    std::vector<std::uint32_t> bits;
};

// Records every point read or written, wherever it lies.
class RecordingSurface {
public:
    // The buffer is held by value, but it still writes to the caller's pixels.
    explicit RecordingSurface(PixelBuffer pixels) : pixels_(pixels) {}
    ColorRef GetPixel(int x, int y)
    {
        // Noted before the call is passed on, because PixelBuffer quietly ignores points outside
        // and would hide them.
        Note(x, y);
        ++reads;
        return pixels_.GetPixel(x, y);
    }
    void SetPixel(int x, int y, ColorRef colour)
    {
        Note(x, y);
        ++writes;
        pixels_.SetPixel(x, y, colour);
    }
    // The limits start reversed, so the first point noted sets both ends of each range.
    int minX = INT_MAX, minY = INT_MAX, maxX = INT_MIN, maxY = INT_MIN;
    long reads = 0, writes = 0;

private:
    void Note(int x, int y)
    {
        minX = std::min(minX, x);
        minY = std::min(minY, y);
        maxX = std::max(maxX, x);
        maxY = std::max(maxY, y);
    }
    PixelBuffer pixels_;
};

// Opaque pixel with red in bits 16 to 23. A ColorRef holds red in its lowest byte, so the two
// forms are not interchangeable.
constexpr std::uint32_t Argb(int r, int g, int b) { return 0xFF000000u | (r << 16) | (g << 8) | b; }

// 0x00BC614E splits into red 0x4E, green 0x61 and blue 0xBC, which fixes the byte order. Both the
// int and the byte overload are covered.
TEST(SplitColor, TakesTheChannelsOfAColourValue)
{
    struct Case {
        ColorRef colour;
        int red, green, blue;
    } const cases[] = {
        {RGB(50, 50, 40), 50, 50, 40},
        {0x00BC614E, 0x4E, 0x61, 0xBC},
        {0x00FFFFFF, 255, 255, 255},
        {0, 0, 0, 0},
        {0x000000FF, 255, 0, 0},
    };
    for (const Case& c : cases) {
        // No channel can be -1, so one that is left unwritten fails the comparison.
        int r = -1, g = -1, b = -1;
        SplitColor(c.colour, r, g, b);
        EXPECT_EQ(r, c.red) << std::hex << c.colour;
        EXPECT_EQ(g, c.green) << std::hex << c.colour;
        EXPECT_EQ(b, c.blue) << std::hex << c.colour;
        std::uint8_t r8 = 0, g8 = 0, b8 = 0;
        SplitColor(c.colour, r8, g8, b8);
        EXPECT_EQ(r8, c.red);
        EXPECT_EQ(g8, c.green);
        EXPECT_EQ(b8, c.blue);
    }
}

// The light fades begin at column 16 - 16 + 8 = 8 and row 16 - 16 + 10 = 10. Bounds are compared
// exactly, so a fade one pixel too short fails just as one too long does.
TEST(DrawShadow, TouchesExactlyItsFadesAndNothingOutside)
{
    struct Bounds {
        int minX, minY, maxX, maxY;
        bool operator==(const Bounds&) const = default;
    };
    // Builds a variant from a fresh copy, so that changes do not leak from one case into the next.
    auto with = [](auto change) {
        ShadowSpec spec = SplashShadow();
        change(spec);
        return spec;
    };
    const struct {
        const char* what;
        ShadowSpec spec;
        bool draws;
        Bounds bounds;
    } cases[] = {
        // The light fades start 8 columns and 10 rows in; the dark ones end
        // on the backdrop's last column and row.
        {"the splash's shadow", SplashShadow(), true, {8, 10, 604, 472}},
        {"round corners", with([](ShadowSpec& s) { s.Radius = 6; }), true, {8, 10, 604, 472}},
        // Without the offset the fades run from the corner 16 + 564 + 16
        // columns and 16 + 430 + 16 rows.
        {"no offset", with([](ShadowSpec& s) { s.OffsetX = s.OffsetY = 0; }), true, {0, 0, 596, 462}},
        {"disabled", with([](ShadowSpec& s) { s.Enabled = 0; }), false, {}},
        {"no depth", with([](ShadowSpec& s) { s.Depth = 0; }), false, {}},
    };
    for (const auto& c : cases) {
        // A larger picture around the backdrop shows any stray access.
        Image image(kBackdropWidth + 40, kBackdropHeight + 40, Argb(1, 2, 3));
        RecordingSurface surface(image.Buffer());
        DrawShadow(surface, c.spec);
        if (!c.draws) {
            // A shadow that is switched off or has no depth must not even read the surface.
            EXPECT_EQ(surface.reads + surface.writes, 0) << c.what;
            continue;
        }
        EXPECT_EQ((Bounds{surface.minX, surface.minY, surface.maxX, surface.maxY}), c.bounds) << c.what;
        // Blending reads a pixel and writes it back, so the two counts have to agree.
        EXPECT_EQ(surface.reads, surface.writes) << c.what;
        // Correct bounds could come from a few stray points. A frame 16 pixels wide inside them
        // covers roughly 33,000 pixels, so this minimum demands a filled one.
        EXPECT_GT(surface.writes, 20000) << c.what;
    }
}

// The result is background + w * (shadow - background), with w falling from 1 at the rectangle's
// edge to 0 after 16 pixels. At column 592, w = 1 - 4 / 16 = 0.75, and red is 200 - 0.75 * 150 =
// 87.5. In the upper left corner, (13, 14) lies 11 and 12 pixels from (24, 26), a distance of
// about 16.28, so w is about -0.017.
TEST(DrawShadow, BlendsEachPixelAsTheFadeGives)
{
    struct Case {
        const char* where;
        int x, y;
        std::uint32_t background;
        std::uint32_t expected;
    } const cases[] = {
        {"right edge of the rectangle: pure shadow", 588, 236, Argb(200, 100, 0), Argb(50, 50, 40)},
        {"end of the right fade: untouched", 604, 236, Argb(200, 100, 0), Argb(200, 100, 0)},
        // w = 0.75: 87.5 and 62.5 round to the even neighbours.
        {"right fade, a quarter out", 592, 236, Argb(200, 100, 0), Argb(88, 62, 30)},
        {"left fade, a quarter in", 12, 236, Argb(200, 100, 0), Argb(162, 88, 10)},
        {"top fade, half way", 300, 18, Argb(200, 100, 0), Argb(125, 75, 20)},
        {"bottom fade, a quarter in", 300, 468, Argb(200, 100, 0), Argb(162, 88, 10)},
        {"upper right corner, half way", 596, 26, Argb(200, 100, 0), Argb(125, 75, 20)},
        // Past the corner's round edge the weight is slightly negative:
        // 258.6 is limited to 255, -0.7 rounds to -1 and folds to 1.
        {"upper left corner, past the round edge", 13, 14, Argb(255, 100, 0), Argb(255, 101, 1)},
        {"inside the rectangle: left to the panel", 300, 236, Argb(200, 100, 0), Argb(200, 100, 0)},
        {"left of the fades", 7, 236, Argb(200, 100, 0), Argb(200, 100, 0)},
        {"above the fades", 300, 9, Argb(200, 100, 0), Argb(200, 100, 0)},
    };
    for (const Case& c : cases) {
        // Every case needs a new picture, because drawing twice would blend the shadow over pixels
        // it has already darkened.
        Image image(kBackdropWidth, kBackdropHeight, c.background);
        PixelBuffer pixels = image.Buffer();
        DrawShadow(pixels, SplashShadow());
        EXPECT_EQ(image.At(c.x, c.y), c.expected) << c.where << std::hex << " got " << image.At(c.x, c.y);
    }
}

TEST(DrawShadow, FadeDarkensStepByStepAlongAMiddleRow)
{
    Image image(kBackdropWidth, kBackdropHeight, Argb(255, 255, 255));
    PixelBuffer pixels = image.Buffer();
    DrawShadow(pixels, SplashShadow());
    // The low byte is blue, which climbs from 40 at column 588 to 255 at 604, about 13 a step, so
    // rounding cannot make two neighbours equal.
    for (int x = 589; x <= 604; ++x)
        EXPECT_GT(image.At(x, 236) & 0xFF, image.At(x - 1, 236) & 0xFF) << x;
    for (int y = 457; y <= 472; ++y)
        EXPECT_GT(image.At(300, y) & 0xFF, image.At(300, y - 1) & 0xFF) << y;
}

TEST(DrawShadow, RoundCornersKeepThePureShadowAlongTheEdges)
{
    ShadowSpec spec = SplashShadow();
    spec.Radius = 6;
    Image image(kBackdropWidth, kBackdropHeight, Argb(200, 200, 200));
    PixelBuffer pixels = image.Buffer();
    DrawShadow(pixels, spec);
    // The middle of each edge gets the pure shadow colour; the rounded
    // corner point itself, outside the curve, stays lighter.
    EXPECT_EQ(image.At(588, 236), Argb(50, 50, 40));
    EXPECT_EQ(image.At(300, 456), Argb(50, 50, 40));
    // 40 is the shadow's own blue; a greater value means that some of the background, 200, still
    // shows through.
    EXPECT_GT(image.At(588, 456) & 0xFF, 40u);
}

// The one row of two pixels makes (2, 0) the first point past the end. Reads outside give
// kInvalidColor and writes outside change nothing.
TEST(PixelBuffer, KeepsAlphaAndIgnoresPointsOutside)
{
    std::vector<std::uint32_t> bits = {0x80112233u, 0xFF445566u};
    PixelBuffer pixels(bits.data(), 2, 1, 2);
    EXPECT_EQ(pixels.GetPixel(0, 0), RGB(0x11, 0x22, 0x33));
    EXPECT_EQ(pixels.GetPixel(2, 0), kInvalidColor);
    EXPECT_EQ(pixels.GetPixel(0, -1), kInvalidColor);
    pixels.SetPixel(0, 0, RGB(1, 2, 3));
    pixels.SetPixel(-1, 0, RGB(9, 9, 9));
    pixels.SetPixel(0, 1, RGB(9, 9, 9));
    // Only the colour bytes are replaced; the alpha of 0x80 survives the write.
    EXPECT_EQ(bits[0], 0x80010203u);
    EXPECT_EQ(bits[1], 0xFF445566u);
}

}  // namespace
}  // namespace marlowen
