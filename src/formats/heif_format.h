#pragma once

// HEIF pictures: HEIC (HEVC-coded, as phones write them) and AVIF
// (AV1-coded), both in the ISO base media file format's boxes. The
// program walks the boxes itself, before any decoder sees the file: which
// item is the picture, its size, which way is up, and what decoding it
// costs. libheif decodes only a file whose walk passed. The walk is Qt-free;
// the loaders themselves (format_loader.h) decode into a QImage.

#include <cstddef>
#include <cstdint>

#include "formats/format_loader.h"
#include "formats/picture_header.h"

namespace marlowen {

// Heif or Avif when the file's first bytes are an 'ftyp' box naming a
// brand of the family, Unknown otherwise.
PictureFormat HeifBrandFormat(const std::uint8_t* start, std::size_t count);

// The header of the file's primary picture, as its boxes give it: Heif or
// Avif by how that picture is coded (whatever the brands say), its stored
// size and its orientation (1 to 8) from the rotation and mirroring the
// file asks of its decoder, and what libheif holds decoding it. A file
// whose boxes are cut off before the picture's data is complete is Ended;
// one whose boxes make no sense, or that holds more boxes, items or
// properties than any picture needs, is Damaged; one whose metadata is
// longer than `budget.bytesBeforePixels` is TooMuchBeforePixels. Unknown
// for a file that does not start with an 'ftyp' box of the family.
PictureHeader ReadHeifHeader(ByteSource& file, const PictureBudget& budget);

// Whether the top-level boxes reach exactly to the end of the file and the
// primary picture's data (a grid's tiles) lies within it.
bool IsHeifComplete(ByteSource& file);

// What the two loaders share: the walk, the completeness check, and
// libheif's decode, which serves either coding.
class HeifFamilyFormat : public FormatLoader {
public:
    bool Recognises(const std::uint8_t* start, std::size_t count) const override;
    PictureHeader ReadHeader(ByteSource& file, const PictureBudget& budget) const override;
    // The top-level boxes reach the end of the file, and the picture's
    // data lies within it.
    bool IsComplete(ByteSource& file) const override;
    // libheif decodes at the natural size only; the caller shrinks.
    QSize DecodedSize(const PictureHeader& header, QSize want) const override;
    // The picture upright, as the file's rotation and mirroring ask, in
    // RGB or, with alpha, RGBA (premultiplied when the file's is).
    QImage Decode(QIODevice& file, const std::string& path, const PictureHeader& header, QSize want,
                  const PictureBudget& budget) const override;
};

// HEIC and other HEIF files (.heic, .heif, .hif).
class HeifFormat final : public HeifFamilyFormat {
public:
    PictureFormat Format() const override { return PictureFormat::Heif; }
    std::string_view Name() const override { return "HEIF"; }
    std::string_view MediaType() const override { return "image/heif"; }
    std::span<const std::string_view> Endings() const override;
};

// AVIF (.avif).
class AvifFormat final : public HeifFamilyFormat {
public:
    PictureFormat Format() const override { return PictureFormat::Avif; }
    std::string_view Name() const override { return "AVIF"; }
    std::string_view MediaType() const override { return "image/avif"; }
    std::span<const std::string_view> Endings() const override;
};

}  // namespace marlowen
