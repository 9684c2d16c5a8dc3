#include "formats/png_format.h"

#include <QIODevice>
#include <QImageReader>
#include <QPainter>
#include <QTransform>

#include "formats/png_header.h"
#include "formats/png_stream.h"

namespace marlowen {

namespace {

constexpr std::string_view kEndings[] = {".png"};

// A picture file as PngDecoderStream gives it, for the toolkit's reader.
class PngStreamDevice final : public QIODevice {
public:
    PngStreamDevice(QIODevice& file, const PictureBudget& budget) : source_(file), stream_(source_, budget)
    {
        open(QIODevice::ReadOnly);
    }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char* data, qint64 max) override
    {
        if (max <= 0)
            return 0;
        const std::size_t got = stream_.Read(reinterpret_cast<std::uint8_t*>(data), static_cast<std::size_t>(max));
        return got > 0 ? static_cast<qint64>(got) : -1;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    class Source final : public ByteSource {
    public:
        explicit Source(QIODevice& device) : device_(device) {}
        std::size_t ReadAt(std::uint64_t offset, void* buffer, std::size_t count) override
        {
            if (offset > static_cast<std::uint64_t>(INT64_MAX) || !device_.seek(static_cast<qint64>(offset)))
                return 0;
            const qint64 got = device_.read(static_cast<char*>(buffer), static_cast<qint64>(count));
            return got > 0 ? static_cast<std::size_t>(got) : 0;
        }

    private:
        QIODevice& device_;
    };
    Source source_;
    PngDecoderStream stream_;
};

QImage Upright(const QImage& img, int orientation)
{
    switch (orientation) {
    case 2: return img.mirrored(true, false);
    case 3: return img.mirrored(true, true);
    case 4: return img.mirrored(false, true);
    case 5: return img.transformed(QTransform().rotate(90)).mirrored(true, false);
    case 6: return img.transformed(QTransform().rotate(90));
    case 7: return img.transformed(QTransform().rotate(90)).mirrored(false, true);
    case 8: return img.transformed(QTransform().rotate(270));
    default: return img;
    }
}

// The picture in the screen's format, its transparent parts on black, as a
// GIF's are.
QImage OnBlack(const QImage& img)
{
    if (!img.hasAlphaChannel())
        return img.convertToFormat(QImage::Format_RGB32);
    QImage out(img.size(), QImage::Format_RGB32);
    if (out.isNull())
        return {};
    out.fill(Qt::black);
    QPainter painter(&out);
    painter.drawImage(0, 0, img);
    return out;
}

}  // namespace

std::span<const std::string_view> PngLoader::Endings() const
{
    return kEndings;
}

bool PngLoader::Recognises(const std::uint8_t* start, std::size_t count) const
{
    return IsPngSignature(start, count);
}

PictureHeader PngLoader::ReadHeader(ByteSource& file, const PictureBudget& budget) const
{
    return ReadPngHeader(file, budget);
}

bool PngLoader::IsComplete(ByteSource& file) const
{
    return IsPngComplete(file);
}

QSize PngLoader::DecodedSize(const PictureHeader& header, QSize) const
{
    const QSize stored(static_cast<int>(header.width), static_cast<int>(header.height));
    return header.orientation >= 5 ? stored.transposed() : stored;
}

QImage PngLoader::Decode(QIODevice& file, const std::string&, const PictureHeader& header, QSize,
                         const PictureBudget& budget) const
{
    if (!file.seek(0))
        return {};
    const QSize stored(static_cast<int>(header.width), static_cast<int>(header.height));
    PngStreamDevice device(file, budget);
    QImageReader reader(&device, "png");
    reader.setAutoTransform(false);  // the orientation is the header's
    // The reader must decode what the budget was checked against.
    if (reader.size() != stored)
        return {};
    QImage img = reader.read();
    if (img.isNull() || img.size() != stored)
        return {};
    return Upright(OnBlack(img), header.orientation);
}

const FormatLoader& PngFormatLoader()
{
    static const PngLoader loader;
    return loader;
}

}  // namespace marlowen
