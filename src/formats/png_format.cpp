#include "formats/png_format.h"

#include <QBuffer>
#include <QIODevice>
#include <QImageReader>
#include <vector>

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
    const QSize stored(static_cast<int>(header.width), static_cast<int>(header.height));
    // An animation whose default image stands outside it shows its first
    // frame, rebuilt as a still PNG; any other file is read as it is.
    DeviceByteSource source(file);
    const std::vector<std::uint8_t> first = PngFirstFrame(source, budget);
    QByteArray frame;
    QBuffer buffer(&frame);
    StreamDevice<PngDecoderStream> stream(file, budget);
    QIODevice* device = &stream;
    if (!first.empty()) {
        frame = QByteArray::fromRawData(reinterpret_cast<const char*>(first.data()), static_cast<qsizetype>(first.size()));
        buffer.open(QIODevice::ReadOnly);
        device = &buffer;
    }
    QImageReader reader(device, "png");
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
