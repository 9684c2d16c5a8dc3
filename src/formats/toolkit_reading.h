#pragma once

// What the loaders share of reading with the toolkit: a byte source over a
// Qt device, a device that hands a decoder one of the program's filtered
// streams (jpeg_stream.h, png_stream.h), and turning a picture upright.

#include <QIODevice>
#include <QImage>
#include <QSize>
#include <cstddef>
#include <cstdint>

#include "formats/picture_header.h"

namespace marlowen {

class DeviceByteSource final : public ByteSource {
public:
    explicit DeviceByteSource(QIODevice& device) : device_(device) {}
    std::size_t ReadAt(std::uint64_t offset, void* buffer, std::size_t count) override;
    std::uint64_t Size() override;

private:
    QIODevice& device_;
};

// A picture file as the toolkit's decoder is given it by one of the
// program's streams (JpegDecoderStream, PngDecoderStream): without its
// metadata, and ending where the picture can end. Read from the start, once.
template <class Stream>
class StreamDevice final : public QIODevice {
public:
    template <class... Args>
    explicit StreamDevice(QIODevice& file, const Args&... args) : source_(file), stream_(source_, args...)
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
    DeviceByteSource source_;
    Stream stream_;
};

// The smallest size a decoder that scales by powers of two gives (1/1, 1/2,
// 1/4 or 1/8 of each side, rounded up, as a JPEG decoder does straight from
// the DCT) that still covers `want`.
QSize DctSize(QSize stored, QSize want);

// The picture turned upright as an EXIF orientation (1 to 8) says.
QImage Upright(const QImage& img, int orientation);

// The picture in the screen's format, its transparent parts on black, as a
// GIF's are; null when there is no memory for it.
QImage OnBlack(const QImage& img);

}  // namespace marlowen
