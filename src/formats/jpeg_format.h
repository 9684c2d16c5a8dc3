#pragma once

#include "formats/format_loader.h"

namespace marlowen {

// JPEG: the program walks the markers itself up to the first scan (and on
// through the scans of a picture decoded in several), reads the EXIF
// orientation and nothing else of the metadata, and hands the toolkit's
// decoder the file without its metadata (jpeg_stream.h), at a DCT scale.
class JpegFormat final : public FormatLoader {
public:
    PictureFormat Format() const override { return PictureFormat::Jpeg; }
    std::string_view Name() const override { return "JPEG"; }
    std::string_view MediaType() const override { return "image/jpeg"; }
    std::span<const std::string_view> Endings() const override;
    bool Recognises(const std::uint8_t* start, std::size_t count) const override;
    PictureHeader ReadHeader(ByteSource& file, const PictureBudget& budget) const override;
    // Ends with the end-of-image marker (FF D9).
    bool IsComplete(ByteSource& file) const override;
    QSize DecodedSize(const PictureHeader& header, QSize want) const override;
    QImage Decode(QIODevice& file, const std::string& path, const PictureHeader& header, QSize want,
                  const PictureBudget& budget) const override;
};

}  // namespace marlowen
