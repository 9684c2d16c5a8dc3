#include "formats/webp_format.h"

#include <QBuffer>
#include <QIODevice>
#include <QImageReader>
#include <QPainter>
#include <algorithm>

#include "formats/toolkit_reading.h"
#include "formats/webp_header.h"

namespace marlowen {

namespace {

constexpr std::string_view kEndings[] = {".webp"};

// The file up to `limit` bytes, for the toolkit's reader, which reads
// only from a device it can seek in.
class LimitedDevice final : public QIODevice {
public:
    LimitedDevice(QIODevice& file, qint64 limit) : file_(file), limit_(limit)
    {
        // Unbuffered: each read is at pos(), the file's offset.
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    qint64 size() const override { return limit_; }

protected:
    qint64 readData(char* data, qint64 max) override
    {
        const qint64 n = std::min(max, limit_ - pos());
        if (n <= 0)
            return n == 0 ? 0 : -1;
        if (!file_.seek(pos()))
            return -1;
        const qint64 got = file_.read(data, n);
        return got < 0 ? -1 : got;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QIODevice& file_;
    qint64 limit_;
};

// A still WebP read by the toolkit's reader, which must give the size the
// budget was checked against; on black.
QImage ReadStill(QIODevice& device, QSize size)
{
    QImageReader reader(&device, "webp");
    reader.setAutoTransform(false);
    if (reader.size() != size)
        return {};
    const QImage img = reader.read();
    if (img.isNull())
        return {};
    return OnBlack(img);
}


}  // namespace

std::span<const std::string_view> WebpFormat::Endings() const
{
    return kEndings;
}

bool WebpFormat::Recognises(const std::uint8_t* start, std::size_t count) const
{
    return IsWebpSignature(start, count);
}

PictureHeader WebpFormat::ReadHeader(ByteSource& file, const PictureBudget& budget) const
{
    return ReadWebpHeader(file, budget);
}

bool WebpFormat::IsComplete(ByteSource& file) const
{
    return IsWebpComplete(file);
}

QImage WebpFormat::Decode(QIODevice& file, const std::string&, const PictureHeader& header, QSize,
                          const PictureBudget& budget) const
{
    // The walk to the first picture again, for where an animation's first
    // frame lies: a few reads.
    DeviceByteSource source(file);
    WebpFirstFrame first;
    const PictureHeader again = ReadWebpHeader(source, budget, &first);
    if (!again.Usable() || again.width != header.width || again.height != header.height)
        return {};
    const QSize stored(static_cast<int>(header.width), static_cast<int>(header.height));
    std::uint8_t head[12];
    if (!file.seek(0) || file.read(reinterpret_cast<char*>(head), sizeof head) != sizeof head)
        return {};
    if (first.chunksEnd == 0) {
        // Bytes after the RIFF are not the picture's: the reader, which
        // reads all it is given, is given none of them.
        const auto riffBytes = WebpRiffBytes(WebpRiffSize(head), static_cast<std::uint64_t>(file.size()));
        LimitedDevice device(file, static_cast<qint64>(riffBytes));
        return ReadStill(device, stored);
    }

    // The toolkit's reader composes an animation's first frame on a canvas
    // it leaves as it was allocated, so that what lay in that memory before
    // shows around a frame smaller than the canvas. The first frame is
    // decoded here alone, as a still picture made of its chunks, and put
    // on a clear canvas: a first frame is drawn over nothing, blended or
    // not, so its pixels are the frame's own.
    const std::uint64_t chunks = first.chunksEnd - first.chunksAt;
    QByteArray still;
    const auto put = [&still](std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            still.append(static_cast<char>(v >> (8 * i)));
    };
    still.append("RIFF", 4);
    put(static_cast<std::uint32_t>(4 + 18 + chunks + (chunks & 1)), 4);
    still.append("WEBPVP8X", 8);
    put(10, 4);
    put(0x10, 4);  // the alpha flag: the frame may keep parts clear
    put(static_cast<std::uint32_t>(first.width - 1), 3);
    put(static_cast<std::uint32_t>(first.height - 1), 3);
    const qsizetype at = still.size();
    still.resize(at + static_cast<qsizetype>(chunks));
    if (!file.seek(static_cast<qint64>(first.chunksAt)) ||
        file.read(still.data() + at, static_cast<qint64>(chunks)) != static_cast<qint64>(chunks))
        return {};
    if (chunks & 1)
        still.append('\0');
    QBuffer buffer(&still);
    buffer.open(QIODevice::ReadOnly);
    const QImage frame = ReadStill(buffer, QSize(static_cast<int>(first.width), static_cast<int>(first.height)));
    if (frame.isNull())
        return {};
    QImage canvas(stored, QImage::Format_RGB32);
    if (canvas.isNull())
        return {};
    canvas.fill(Qt::black);
    QPainter painter(&canvas);
    painter.drawImage(static_cast<int>(first.left), static_cast<int>(first.top), frame);
    return canvas;
}

}  // namespace marlowen
