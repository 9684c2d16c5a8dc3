#pragma once

// The orientation EXIF data gives a picture. No Qt here.

#include <cstddef>
#include <cstdint>

namespace marlowen {

// The orientation (tag 0x0112 of the first IFD) of the TIFF block that
// EXIF data is (what follows "Exif\0\0" in a JPEG's APP1 segment, or a PNG's
// eXIf chunk): 1 to 8 as EXIF numbers them, or 0 when the block gives none,
// is cut short or makes no sense. Only the first IFD is looked at.
int ExifOrientation(const std::uint8_t* tiff, std::size_t size);

}  // namespace marlowen
