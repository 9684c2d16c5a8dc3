#include "formats/toolkit_reading.h"

#include <QPainter>
#include <QTransform>

namespace marlowen {

std::size_t DeviceByteSource::ReadAt(std::uint64_t offset, void* buffer, std::size_t count)
{
    if (offset > static_cast<std::uint64_t>(INT64_MAX) || !device_.seek(static_cast<qint64>(offset)))
        return 0;
    const qint64 got = device_.read(static_cast<char*>(buffer), static_cast<qint64>(count));
    return got > 0 ? static_cast<std::size_t>(got) : 0;
}

std::uint64_t DeviceByteSource::Size()
{
    const qint64 size = device_.size();
    return size >= 0 ? static_cast<std::uint64_t>(size) : kUnknownSize;
}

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

}  // namespace marlowen
