#pragma once

// Decompression bombs, made at run time: a few kilobytes of valid JPEG whose
// frame header promises a picture far larger than the bytes behind it. A
// decoder that believes the header walks every promised row (baseline) or
// allocates coefficient buffers for the whole promised picture (progressive)
// before it notices that the data ran out.

#include <QByteArray>
#include <QImage>

#include "photo_fixture.h"

namespace marlowen::bombtest {

// A small grey JPEG, baseline or progressive, 4:2:0.
inline QByteArray SmallJpeg(bool progressive)
{
    QImage img(64, 64, QImage::Format_RGB32);
    img.fill(qRgb(128, 128, 128));
    return phototest::Jpeg(img, 0, 75, progressive);
}

// The offset of the frame header's marker (SOF0 to SOF15, not DHT, JPG or
// DAC), or -1.
inline qsizetype FrameHeaderAt(const QByteArray& jpeg)
{
    for (qsizetype i = 2; i + 3 < jpeg.size();) {
        if (static_cast<unsigned char>(jpeg[i]) != 0xFF)
            return -1;
        const auto marker = static_cast<unsigned char>(jpeg[i + 1]);
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC)
            return i;
        const int length = static_cast<unsigned char>(jpeg[i + 2]) << 8 | static_cast<unsigned char>(jpeg[i + 3]);
        i += 2 + length;
    }
    return -1;
}

// `jpeg` with its frame header saying width x height.
inline QByteArray WithFrameSize(QByteArray jpeg, int width, int height)
{
    const qsizetype sof = FrameHeaderAt(jpeg);
    if (sof < 0)
        return {};
    jpeg[sof + 5] = static_cast<char>(height >> 8);
    jpeg[sof + 6] = static_cast<char>(height & 0xFF);
    jpeg[sof + 7] = static_cast<char>(width >> 8);
    jpeg[sof + 8] = static_cast<char>(width & 0xFF);
    return jpeg;
}

// A JPEG of a few kilobytes whose header says width x height.
inline QByteArray JpegBomb(int width, int height, bool progressive)
{
    return WithFrameSize(SmallJpeg(progressive), width, height);
}

}  // namespace marlowen::bombtest
