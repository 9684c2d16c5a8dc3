#pragma once

// BMP files written byte by byte for the tests: the file header, an info
// header of any of the sizes writers use, a palette or bit masks, and the
// pixel data exactly as given (rows, or a run-length stream).

#include <QByteArray>
#include <QFile>
#include <cstdint>
#include <string>
#include <vector>

namespace marlowen::bmptest {

struct BmpSpec {
    int width = 0;
    int height = 0;           // negative: rows stored from the top
    int bitsPerPixel = 24;
    std::uint32_t compression = 0;  // 0 plain, 1 RLE8, 2 RLE4, 3 bit fields
    int infoSize = 40;        // 12 (OS/2 1.x), 40, 52, 56, 108 or 124
    std::vector<std::uint32_t> palette;  // 0x00RRGGBB, written blue, green, red(, 0)
    std::vector<std::uint32_t> masks;    // red, green, blue (bit fields)
    QByteArray pixels;
};

inline void Put16(QByteArray& b, std::uint32_t v)
{
    b.append(static_cast<char>(v & 0xFF));
    b.append(static_cast<char>((v >> 8) & 0xFF));
}
inline void Put32(QByteArray& b, std::uint32_t v)
{
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}

inline QByteArray Bmp(const BmpSpec& s)
{
    QByteArray info;
    if (s.infoSize == 12) {
        Put32(info, 12);
        Put16(info, static_cast<std::uint32_t>(s.width));
        Put16(info, static_cast<std::uint32_t>(s.height));
        Put16(info, 1);
        Put16(info, static_cast<std::uint32_t>(s.bitsPerPixel));
    } else {
        Put32(info, static_cast<std::uint32_t>(s.infoSize));
        Put32(info, static_cast<std::uint32_t>(s.width));
        Put32(info, static_cast<std::uint32_t>(s.height));
        Put16(info, 1);
        Put16(info, static_cast<std::uint32_t>(s.bitsPerPixel));
        Put32(info, s.compression);
        Put32(info, static_cast<std::uint32_t>(s.pixels.size()));
        Put32(info, 2835);
        Put32(info, 2835);
        Put32(info, static_cast<std::uint32_t>(s.palette.size()));
        Put32(info, 0);
        // Masks inside the larger headers, zeros for the rest of them.
        for (int i = 0; i < 3 && info.size() < s.infoSize; ++i)
            Put32(info, i < static_cast<int>(s.masks.size()) ? s.masks[static_cast<std::size_t>(i)] : 0);
        while (info.size() < s.infoSize)
            info.append('\0');
    }
    QByteArray extra;
    if (s.infoSize == 40 && s.compression == 3)
        for (std::uint32_t m : s.masks)
            Put32(extra, m);
    for (std::uint32_t c : s.palette) {
        extra.append(static_cast<char>(c & 0xFF));
        extra.append(static_cast<char>((c >> 8) & 0xFF));
        extra.append(static_cast<char>((c >> 16) & 0xFF));
        if (s.infoSize != 12)
            extra.append('\0');
    }
    const auto offset = static_cast<std::uint32_t>(14 + info.size() + extra.size());
    QByteArray file("BM");
    Put32(file, offset + static_cast<std::uint32_t>(s.pixels.size()));
    Put32(file, 0);
    Put32(file, offset);
    return file + info + extra + s.pixels;
}

// Bytes from a list of values 0 to 255.
inline QByteArray Bytes(std::initializer_list<int> values)
{
    QByteArray b;
    for (int v : values)
        b.append(static_cast<char>(v));
    return b;
}

inline bool WriteFile(const std::string& path, const QByteArray& bytes)
{
    QFile f(QString::fromStdString(path));
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

}  // namespace marlowen::bmptest
