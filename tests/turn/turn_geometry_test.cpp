/*
 * Checks the page-turn arithmetic against hand-worked numbers for a sheet 200 wide, with other
 * widths for the limits. Two sag functions map a horizontal position to an offset between 0 and
 * 50, the sequences list the positions a turn passes through, and the shape functions turn one
 * position into three corner points. The shapes use the same sag values, so a change to the
 * rounding shows up in several tests at once.
 */
#include <gtest/gtest.h>

#include "turn/turn_geometry.h"

namespace marlowen {
namespace {

TEST(TurnGeometry, SagTableForA200PixelPage)
{
    // The values fit a quarter circle of radius 50: at x = 100 the angle is 45 degrees, and 50 *
    // 0.7071 = 35.36 rounds to 35 for both.
    const struct {
        int x, c, s;
    } table[] = {{200, 0, 50}, {195, 2, 50}, {150, 19, 46}, {100, 35, 35}, {50, 46, 19}, {5, 50, 2}, {0, 50, 0}};
    for (const auto& row : table) {
        EXPECT_EQ(SagCos(row.x, 200.0f), row.c) << row.x;
        EXPECT_EQ(SagSin(row.x, 200.0f), row.s) << row.x;
    }
}

TEST(TurnGeometry, LargestSagStays50OnAnyPageWidth)
{
    for (float sw : {60.0f, 220.0f, 380.0f}) {
        EXPECT_EQ(SagCos(0, sw), 50) << sw;
        EXPECT_EQ(SagCos(static_cast<int>(sw), sw), 0) << sw;
        EXPECT_EQ(SagSin(static_cast<int>(sw), sw), 50) << sw;
    }
}

TEST(TurnGeometry, FrameSequences)
{
    // Frames lie on multiples of the step counted from 0. With step 7 the largest multiple within
    // 200 is 196, so falling starts there; rising is 200 minus each falling value and starts at 4.
    const struct {
        int step;
        std::vector<int> fallingStart, fallingEnd, risingStart, risingEnd;
        size_t frames;
    } cases[] = {
        {5, {200, 195, 190}, {10, 5, 0}, {0, 5, 10}, {190, 195, 200}, 41},
        {7, {196, 189, 182}, {14, 7, 0}, {4, 11, 18}, {186, 193, 200}, 29},
        {1, {200, 199, 198}, {2, 1, 0}, {0, 1, 2}, {198, 199, 200}, 201},
        {100, {200, 100, 0}, {200, 100, 0}, {0, 100, 200}, {0, 100, 200}, 3},
    };
    for (const auto& c : cases) {
        const std::vector<int> falling = FallingSequence(200.0f, c.step);
        const std::vector<int> rising = RisingSequence(200.0f, c.step);
        // These sizes must hold before the slices below, which reach three elements in from either
        // end.
        ASSERT_EQ(falling.size(), c.frames) << c.step;
        ASSERT_EQ(rising.size(), c.frames) << c.step;
        EXPECT_EQ(std::vector<int>(falling.begin(), falling.begin() + 3), c.fallingStart) << c.step;
        EXPECT_EQ(std::vector<int>(falling.end() - 3, falling.end()), c.fallingEnd) << c.step;
        EXPECT_EQ(std::vector<int>(rising.begin(), rising.begin() + 3), c.risingStart) << c.step;
        EXPECT_EQ(std::vector<int>(rising.end() - 3, rising.end()), c.risingEnd) << c.step;
    }
}

TEST(TurnGeometry, ShapesEndOnAVanishedOrAFlatSheet)
{
    // The right-hand sheet: full and level at SW, no width at 0.
    EXPECT_EQ(RightShape(200, 200.0f, 150.0f), (TurnPointArray{{{0, 0}, {200, 0}, {0, 150}}}));
    EXPECT_EQ(RightShape(0, 200.0f, 150.0f), (TurnPointArray{{{0, 0}, {0, 50}, {0, 150}}}));
    EXPECT_EQ(RightShape(100, 200.0f, 150.0f), (TurnPointArray{{{0, 0}, {100, 35}, {0, 150}}}));
    // The left-hand sheet: flat at 0, no width at SW, sunk by s(x) between.
    EXPECT_EQ(LeftShape(0, 200.0f, 150.0f), (TurnPointArray{{{0, 0}, {200, 0}, {0, 150}}}));
    EXPECT_EQ(LeftShape(200, 200.0f, 150.0f), (TurnPointArray{{{200, 50}, {200, 0}, {200, 200}}}));
    // At 150 the outer edge sinks by s = round(46.18) = 46.
    const TurnPointArray left150 = LeftShape(150, 200.0f, 150.0f);
    EXPECT_EQ(left150[0], (TurnPoint{150, 46}));
    EXPECT_EQ(left150[2], (TurnPoint{150, 196}));
}

}  // namespace
}  // namespace marlowen
