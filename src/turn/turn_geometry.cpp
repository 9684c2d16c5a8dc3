/*
 * Computes the three corner points for each frame of a page turn and the x positions the drawing
 * loop steps through, as plain arithmetic with no shared state.
 */
#include "turn/turn_geometry.h"

#include <cmath>

namespace marlowen {

namespace {

int RoundEven(double v)
{
    // Under the default rounding mode halves go to the even neighbour: 2.5 gives 2.
    return static_cast<int>(std::nearbyint(v));
}

double Angle(int x, float sw)
{
    return static_cast<double>(x) * 90.0 / static_cast<double>(sw) * 3.14 / 180.0;
}

}  // namespace

int SagCos(int x, float sw) { return RoundEven(50.0 * std::cos(Angle(x, sw))); }
int SagSin(int x, float sw) { return RoundEven(50.0 * std::sin(Angle(x, sw))); }

TurnPointArray RightShape(int x, float sw, float sh)
{
    return {TurnPoint{0, 0}, TurnPoint{x, SagCos(x, sw)}, TurnPoint{0, RoundEven(sh)}};
}

TurnPointArray LeftShape(int x, float sw, float sh)
{
    const double sink = 50.0 * std::sin(Angle(x, sw));
    return {TurnPoint{x, SagSin(x, sw)}, TurnPoint{RoundEven(sw), 0},
            TurnPoint{x, RoundEven(static_cast<double>(sh) + sink)}};
}

std::vector<int> FallingSequence(float sw, int step)
{
    std::vector<int> xs;
    // Zero would divide by zero below; a negative step would make x grow without end.
    if (step <= 0)
        return xs;
    const int w = RoundEven(sw);
    for (int x = (w / step) * step; x >= 0; x -= step)
        xs.push_back(x);
    return xs;
}

std::vector<int> RisingSequence(float sw, int step)
{
    std::vector<int> xs;
    if (step <= 0)
        return xs;
    // The backward turn counts in 16 bits; any real page fits.
    const int16_t w = static_cast<int16_t>(RoundEven(sw));
    // Starting at the remainder makes the last frame land on the full width: 200 by 15 runs 5, 20
    // up to 200.
    for (int x = w % step; x <= w; x += step)
        xs.push_back(x);
    return xs;
}

}  // namespace marlowen
