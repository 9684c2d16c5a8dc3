#include "formats/bmp_format.h"

#include <array>

#include "formats/bmp_decoder.h"
#include "formats/toolkit_reading.h"

namespace marlowen {

std::span<const std::string_view> BmpFormat::Endings() const
{
    static constexpr std::array<std::string_view, 1> kEndings = {".bmp"};
    return kEndings;
}

bool BmpFormat::Recognises(const std::uint8_t* start, std::size_t count) const
{
    return count >= 2 && start[0] == 'B' && start[1] == 'M';
}

PictureHeader BmpFormat::ReadHeader(ByteSource& source, const PictureBudget&) const
{
    BmpLayout layout;
    if (!ReadBmpLayout(source, layout))
        return {};
    PictureHeader header;
    header.format = PictureFormat::Bmp;
    header.width = layout.width;
    header.height = layout.height;
    header.topDown = layout.topDown;
    header.scans = 1;
    // The picture at full size, and one stored row.
    header.decoderBytes = PictureBytes(layout.width, layout.height) + layout.stride;
    return header;
}


QSize BmpFormat::DecodedSize(const PictureHeader& header, QSize want) const
{
    const QSize stored(static_cast<int>(header.width), static_cast<int>(header.height));
    return want.isValid() && !want.isEmpty() ? want.boundedTo(stored) : stored;
}

QImage BmpFormat::Decode(QIODevice& file, const std::string&, const PictureHeader& header, QSize want,
                         const PictureBudget&) const
{
    DeviceByteSource source(file);
    BmpLayout layout;
    if (!ReadBmpLayout(source, layout) || layout.width != header.width || layout.height != header.height)
        return {};
    QImage img(DecodedSize(header, want), QImage::Format_RGB32);
    if (img.isNull())
        return {};
    DecodeBmpShrunk(source, layout, img.width(), img.height(), reinterpret_cast<std::uint32_t*>(img.bits()));
    return img;
}

}  // namespace marlowen
