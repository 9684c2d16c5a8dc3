// The splash's soft drop shadow, blended pixel by pixel into a picture.
//
// No Qt here: the arithmetic is fixed to the pixel (weights in single
// precision, sums in double precision, halves rounded to even), and the tests
// check it exactly. The drawing reads and writes through any surface with
//   ColorRef GetPixel(int x, int y);
//   void SetPixel(int x, int y, ColorRef colour);
// so that it can work on a plain pixel buffer or on a recording stand-in.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace marlowen {

// A colour value laid out as 0x00BBGGRR.
using ColorRef = std::int32_t;

// What GetPixel answers for a point outside the surface.
inline constexpr ColorRef kInvalidColor = -1;

constexpr ColorRef RGB(int red, int green, int blue) {
  return static_cast<ColorRef>((red & 0xFF) | ((green & 0xFF) << 8) | ((blue & 0xFF) << 16));
}

// Splits a colour value into its channels: red is the value modulo 256, green
// bits 8 to 15, blue bits 16 to 23. The division keeps the sign of the value,
// so the invalid colour (-1) gives -1, 0, 0 in wide results.
template <class Channel>
void SplitColor(ColorRef colour, Channel& red, Channel& green, Channel& blue) {
  red = static_cast<Channel>(colour % 256);
  green = static_cast<Channel>((colour / 256) % 256);
  blue = static_cast<Channel>((colour / 65536) % 256);
}

// Rounds to the nearest whole number, halves to the even neighbour, without
// depending on the floating-point rounding mode.
inline std::int32_t RoundToInt(double value) {
  const double lower = std::floor(value);
  const double fraction = value - lower;
  double rounded = lower;
  if (fraction > 0.5 || (fraction == 0.5 && std::fmod(lower, 2.0) != 0.0)) rounded = lower + 1.0;
  return static_cast<std::int32_t>(rounded);
}

// The record handed to DrawShadow. The rectangle is given before the offset
// moves the whole shadow.
struct ShadowSpec {
  std::int32_t Left = 0;
  std::int32_t Top = 0;
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  std::int32_t Radius = 0;     // 0: square sides, round outer fades at the corners
  std::int16_t Enabled = 0;    // -1 true, 0 false
  std::int32_t Depth = 0;      // width of the fade from shadow colour to untouched
  std::int32_t OffsetX = 0;
  std::int32_t OffsetY = 0;
  std::uint8_t Red = 0;
  std::uint8_t Green = 0;
  std::uint8_t Blue = 0;
};

// Mixes the shadow colour into one channel with weight w (1 = shadow colour,
// 0 = unchanged).
inline int BlendChannel(int shadow, int current, float w, bool fold_negative) {
  const double mixed = static_cast<double>(shadow) * w + static_cast<double>(current) * (1.0f - w);
  int value = RoundToInt(mixed);
  // Past the outer edge of a corner's fade the weight turns slightly negative;
  // the corner folds such values back to positive before limiting.
  if (fold_negative && value < 0) value = -value;
  if (value < 0) value = 0;
  return value > 255 ? 255 : value;
}

inline ColorRef BlendColor(ColorRef current, int red, int green, int blue, float w, bool fold_negative) {
  int r = 0, g = 0, b = 0;
  SplitColor(current, r, g, b);
  return RGB(BlendChannel(red, r, w, fold_negative), BlendChannel(green, g, w, fold_negative),
             BlendChannel(blue, b, w, fold_negative));
}

template <class Surface>
void BlendPixel(Surface& target, int x, int y, float w, const ShadowSpec& spec, bool fold_negative) {
  const ColorRef current = target.GetPixel(x, y);
  target.SetPixel(x, y, BlendColor(current, spec.Red, spec.Green, spec.Blue, w, fold_negative));
}

// Blends the shadow described by spec into target: the two sides, the four
// corners, then the top and bottom bands. The inside of the rectangle is left
// alone (the panel covers it).
template <class Surface>
void DrawShadow(Surface& target, const ShadowSpec& spec) {
  if (spec.Enabled == 0) return;
  // Without a fade there is nothing to blend (and the weights would divide by
  // zero).
  if (spec.Depth < 1) return;

  const int L = spec.Left, T = spec.Top, W = spec.Width, H = spec.Height;
  const int R = spec.Radius, D = spec.Depth, OX = spec.OffsetX, OY = spec.OffsetY;
  const int N = R + D;
  const float depth = static_cast<float>(D);

  // Sides.
  for (int y = T + R + 1; y <= T + H - R - 1; ++y) {
    for (int x = RoundToInt(L - D); x <= L; ++x) {
      const float w = static_cast<float>(x - (L - D)) / depth;
      BlendPixel(target, x + OX, y + OY, w, spec, false);
    }
    for (int x = L + W; x <= RoundToInt(static_cast<double>(L) + W + D); ++x) {
      const float w = 1.0f - static_cast<float>(x - (L + W)) / depth;
      BlendPixel(target, x + OX, y + OY, w, spec, false);
    }
  }

  // Corners; i is the distance of the row from the corner's centre row.
  for (int i = 0; i <= N; ++i) {
    const double ii = static_cast<double>(i) * i;
    const int g = RoundToInt(std::sqrt(static_cast<double>(N) * N - ii) + D);
    const int x_end = R >= i ? RoundToInt(L + R - std::sqrt(std::fabs(static_cast<double>(R) * R - ii))) : L + R;
    for (int x = L + N - g; x <= x_end; ++x) {
      const double dx = static_cast<double>(x - L - R);
      const float d = static_cast<float>(std::sqrt(dx * dx + ii));
      const float A = (d - static_cast<float>(R)) / depth;
      const float w = 1.0f - A;
      const int mirrored = OX + 2 * L + W - x;
      BlendPixel(target, x + OX, T + R - i + OY, w, spec, true);
      BlendPixel(target, x + OX, T + H - R + i + OY, w, spec, true);
      BlendPixel(target, mirrored, T + R - i + OY, w, spec, true);
      BlendPixel(target, mirrored, T + H - R + i + OY, w, spec, true);
    }
  }

  // Top and bottom bands; both pixels of a column are read before either is
  // written.
  const int x_first = L + R + OX + 1;
  const int x_last = L + R + OX + RoundToInt(static_cast<double>(W) - 2.0 * R - 1.0);
  for (int i = 0; i <= D; ++i) {
    const float w = static_cast<float>(i) / depth;
    const int top = T - D + i + OY;
    const int bottom = T + H + D - i + OY;
    for (int x = x_first; x <= x_last; ++x) {
      const ColorRef above = target.GetPixel(x, top);
      const ColorRef below = target.GetPixel(x, bottom);
      target.SetPixel(x, top, BlendColor(above, spec.Red, spec.Green, spec.Blue, w, false));
      target.SetPixel(x, bottom, BlendColor(below, spec.Red, spec.Green, spec.Blue, w, false));
    }
  }
}

// A surface over 32-bit pixels laid out as 0xAARRGGBB (the layout of an
// RGB32 or ARGB32 image); the alpha byte is kept as it is. Points outside
// the buffer read as kInvalidColor and are never written.
class PixelBuffer {
 public:
  PixelBuffer(std::uint32_t* bits, int width, int height, std::ptrdiff_t stride_in_pixels)
      : bits_(bits), width_(width), height_(height), stride_(stride_in_pixels) {}

  ColorRef GetPixel(int x, int y) const;
  void SetPixel(int x, int y, ColorRef colour);

  int width() const { return width_; }
  int height() const { return height_; }

 private:
  bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }

  std::uint32_t* bits_;
  int width_;
  int height_;
  std::ptrdiff_t stride_;
};

}  // namespace marlowen
