#pragma once

// WebP pictures, still or animated (whose first frame is shown, composed
// on the canvas): the header is read by the program (the RIFF length and
// the chunks up to the first frame's bitstream, bounded by the budget), and
// the picture decoded by the toolkit's WebP reader.

#include "formats/format_loader.h"

namespace marlowen {

class WebpFormat final : public FormatLoader {
public:
    PictureFormat Format() const override { return PictureFormat::Webp; }
    std::string_view Name() const override { return "WebP"; }
    std::string_view MediaType() const override { return "image/webp"; }
    std::span<const std::string_view> Endings() const override;
    bool Recognises(const std::uint8_t* start, std::size_t count) const override;
    PictureHeader ReadHeader(ByteSource& file, const PictureBudget& budget) const override;
    // The RIFF length matches the file and the chunks chain to its end.
    // The toolkit's WebP reader decodes the whole picture (asked for a
    // smaller one, it only scales the decoded picture down itself):
    // DecodedSize is the natural size.
    bool IsComplete(ByteSource& file) const override;
    QImage Decode(QIODevice& file, const std::string& path, const PictureHeader& header, QSize want,
                  const PictureBudget& budget) const override;
};

}  // namespace marlowen
