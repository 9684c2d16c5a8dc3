#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace marlowen {

// Where the upper-left, upper-right and lower-left corners of the page
// land on the turn canvas for one frame (the fourth follows).
struct TurnPoint {
    int32_t X = 0;
    int32_t Y = 0;
    bool operator==(const TurnPoint&) const = default;
};
using TurnPointArray = std::array<TurnPoint, 3>;

// The sheet's outer edge sinks by up to 50 pixels. The angle maps x onto 0
// to 90 degrees across the page, with 3.14 for pi, so only the rounding
// makes the end values exact: c(SW) = 0, s(SW) = 50.
int SagCos(int x, float sw);  // round(50 cos a(x))
int SagSin(int x, float sw);  // round(50 sin a(x))

// The right-hand sheet squeezed to width x against the spine at x = 0, its
// outer edge sunk by c(x).
TurnPointArray RightShape(int x, float sw, float sh);
// The left-hand sheet reaching from x to the spine at SW, its outer edge at
// x sunk by s(x).
TurnPointArray LeftShape(int x, float sw, float sh);

// Frames of a forward half: (W \ S) * S down to 0 by S, W = round(SW).
std::vector<int> FallingSequence(float sw, int step);
// Frames of a backward half: W mod S up to W by S.
std::vector<int> RisingSequence(float sw, int step);

}  // namespace marlowen
