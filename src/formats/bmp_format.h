#pragma once

#include "formats/format_loader.h"

namespace marlowen {

// BMP: read by the program's own decoder (bmp_decoder.h), shrunk row by row
// as it is read, so that only the picture asked for is held. Pixels a file
// leaves undefined are a fixed colour.
class BmpFormat final : public FormatLoader {
public:
    PictureFormat Format() const override { return PictureFormat::Bmp; }
    std::string_view Name() const override { return "BMP"; }
    std::string_view MediaType() const override { return "image/bmp"; }
    std::span<const std::string_view> Endings() const override;
    bool Recognises(const std::uint8_t* start, std::size_t count) const override;
    PictureHeader ReadHeader(ByteSource& file, const PictureBudget& budget) const override;
    // A BMP has no ending of its own: rows it lacks are the fixed colour.
    bool IsComplete(ByteSource&) const override { return true; }
    // Any size up to the stored one: the rows are averaged as they come.
    QSize DecodedSize(const PictureHeader& header, QSize want) const override;
    QImage Decode(QIODevice& file, const std::string& path, const PictureHeader& header, QSize want,
                  const PictureBudget& budget) const override;
};

}  // namespace marlowen
