#pragma once

#include "formats/format_loader.h"

namespace marlowen {

// GIF: the first frame, composed by the program's own decoder as the viewer
// composes it (gif_first_frame.h), so that page and viewer agree.
class GifFormat final : public FormatLoader {
public:
    PictureFormat Format() const override { return PictureFormat::Gif; }
    std::string_view Name() const override { return "GIF"; }
    std::string_view MediaType() const override { return "image/gif"; }
    std::span<const std::string_view> Endings() const override;
    bool Recognises(const std::uint8_t* start, std::size_t count) const override;
    PictureHeader ReadHeader(ByteSource& file, const PictureBudget& budget) const override;
    // Ends with a block terminator and the trailer (00 3B).
    bool IsComplete(ByteSource& file) const override;
    QImage Decode(QIODevice& file, const std::string& path, const PictureHeader& header, QSize want,
                  const PictureBudget& budget) const override;
};

}  // namespace marlowen
