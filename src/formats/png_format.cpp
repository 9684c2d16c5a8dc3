#include "formats/png_format.h"

#include <QIODevice>
#include <QImageReader>

#include "formats/png_header.h"
#include "formats/png_stream.h"
#include "formats/toolkit_reading.h"

namespace marlowen {

namespace {

constexpr std::string_view kEndings[] = {".png"};

}  // namespace

std::span<const std::string_view> PngFormat::Endings() const
{
    return kEndings;
}

bool PngFormat::Recognises(const std::uint8_t* start, std::size_t count) const
{
    return IsPngSignature(start, count);
}

PictureHeader PngFormat::ReadHeader(ByteSource& file, const PictureBudget& budget) const
{
    return ReadPngHeader(file, budget);
}

bool PngFormat::IsComplete(ByteSource& file) const
{
    return IsPngComplete(file);
}

QImage PngFormat::Decode(QIODevice& file, const std::string&, const PictureHeader& header, QSize,
                         const PictureBudget& budget) const
{
    if (!file.seek(0))
        return {};
    const QSize stored(static_cast<int>(header.width), static_cast<int>(header.height));
    StreamDevice<PngDecoderStream> device(file, budget);
    QImageReader reader(&device, "png");
    reader.setAutoTransform(false);  // the orientation is the header's
    // The reader must decode what the budget was checked against.
    if (reader.size() != stored)
        return {};
    const QImage img = reader.read();
    if (img.isNull())
        return {};
    return Upright(OnBlack(img), header.orientation);
}

}  // namespace marlowen
