#include "pages/picture_loader.h"

#include <QImageReader>
#include <algorithm>

#include "platform/canvas.h"
#include "platform/picture_file.h"
#include "platform/program_folder.h"

namespace marlowen {

namespace {

void Prepare(QImageReader& reader)
{
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
}

bool TurnsSideways(const QImageReader& reader)
{
    return reader.transformation() & QImageIOHandler::TransformationRotate90;
}

// The smallest size a JPEG decoder gives straight from the DCT (1/1, 1/2,
// 1/4 or 1/8 of each side, rounded up) that still covers `want`.
QSize DctSize(QSize stored, QSize want)
{
    QSize best = stored;
    for (int denom : {2, 4, 8}) {
        const QSize s((stored.width() + denom - 1) / denom, (stored.height() + denom - 1) / denom);
        if (s.width() >= want.width() && s.height() >= want.height())
            best = s;
    }
    return best;
}

// A GIF's natural size is its logical screen, which the first frame is
// composed on; Qt's reader does not report it from the header.
QSize GifScreenSize(QImageReader& reader)
{
    QIODevice* device = reader.device();
    if (!device)
        return {};
    const QByteArray header = device->peek(10);
    if (header.size() < 10 || !header.startsWith("GIF8"))
        return {};
    const auto byte = [&header](int i) { return static_cast<int>(static_cast<unsigned char>(header[i])); };
    return QSize(byte(6) | byte(7) << 8, byte(8) | byte(9) << 8);
}

}  // namespace

QImage ReadPicture(const std::string& path)
{
    QFile file;
    if (!OpenRegularFile(file, path))
        return {};
    QImageReader reader(&file);
    Prepare(reader);
    QImage img = reader.read();
    if (img.isNull())
        return {};
    return img.convertToFormat(QImage::Format_RGB32);
}

QSize PictureSize(const std::string& path)
{
    if (path.empty())
        return {};
    QFile file;
    if (!OpenRegularFile(file, path))
        return {};
    QImageReader reader(&file);
    Prepare(reader);
    const QSize stored = reader.format() == "gif" ? GifScreenSize(reader) : reader.size();
    if (!stored.isValid() || stored.isEmpty())
        return {};
    return TurnsSideways(reader) ? stored.transposed() : stored;
}

QImage ReadPictureScaled(const std::string& path, QSize size)
{
    if (path.empty() || size.isEmpty())
        return {};
    QFile file;
    if (!OpenRegularFile(file, path))
        return {};
    QImageReader reader(&file);
    Prepare(reader);
    const QSize stored = reader.size();
    if (stored.isValid() && !stored.isEmpty() && reader.supportsOption(QImageIOHandler::ScaledSize)) {
        // The reader scales before it turns the picture upright.
        const QSize want = TurnsSideways(reader) ? size.transposed() : size;
        const QSize decode = DctSize(stored, want);
        if (decode != stored)
            reader.setScaledSize(decode);
    }
    QImage img = reader.read();
    if (img.isNull())
        return {};
    img = img.convertToFormat(QImage::Format_RGB32);
    if (img.size() != size)
        img = img.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return img;
}

bool LoadImageFile(Canvas& target, std::string& path)
{
    if (path.empty()) {
        target.ClearPicture();
        return false;
    }
    QImage img = ReadPicture(path);
    if (img.isNull()) {
        path = FallbackPicturePath();
        img = ReadPicture(path);
    }
    if (img.isNull()) {
        target.ClearPicture();
        return false;
    }
    target.SetPicture(img);
    return true;
}

}  // namespace marlowen
