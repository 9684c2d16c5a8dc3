#pragma once

// PNG pictures: the header is read by the program (IHDR, and the chunks up
// to the first pixel data, bounded by the budget), and the picture decoded
// by the toolkit's PNG reader through PngDecoderStream, which leaves the
// text chunks out.

#include "formats/format_loader.h"

namespace marlowen {

class PngFormat final : public FormatLoader {
public:
    PictureFormat Format() const override { return PictureFormat::Png; }
    std::string_view Name() const override { return "PNG"; }
    std::string_view MediaType() const override { return "image/png"; }
    std::span<const std::string_view> Endings() const override;
    bool Recognises(const std::uint8_t* start, std::size_t count) const override;
    PictureHeader ReadHeader(ByteSource& file, const PictureBudget& budget) const override;
    // Ends with the IEND chunk. The toolkit's PNG reader decodes the whole
    // picture whatever size is wanted: DecodedSize is the natural size.
    bool IsComplete(ByteSource& file) const override;
    QImage Decode(QIODevice& file, const std::string& path, const PictureHeader& header, QSize want,
                  const PictureBudget& budget) const override;
};

}  // namespace marlowen
