/*
 * Translates between the buffer's 0xAARRGGBB pixels and the 0x00BBGGRR colours DrawShadow blends,
 * with both directions bounds-checked before the buffer is touched.
 */
#include "shadow.h"

namespace marlowen {

ColorRef PixelBuffer::GetPixel(int x, int y) const {
  if (!Contains(x, y)) return kInvalidColor;
  const std::uint32_t argb = bits_[y * stride_ + x];
  return RGB(static_cast<int>((argb >> 16) & 0xFF), static_cast<int>((argb >> 8) & 0xFF),
             static_cast<int>(argb & 0xFF));
}

void PixelBuffer::SetPixel(int x, int y, ColorRef colour) {
  if (!Contains(x, y)) return;
  int red = 0, green = 0, blue = 0;
  SplitColor(colour, red, green, blue);
  std::uint32_t& pixel = bits_[y * stride_ + x];
  // RGB(50, 50, 40), held as 0x00283232, is stored over an opaque pixel as 0xFF323228.
  pixel = (pixel & 0xFF000000u) | (static_cast<std::uint32_t>(red & 0xFF) << 16) |
          (static_cast<std::uint32_t>(green & 0xFF) << 8) | static_cast<std::uint32_t>(blue & 0xFF);
}

}  // namespace marlowen
