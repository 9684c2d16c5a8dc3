#pragma once

// A one-frame GIF of 8000 x 8000 pixels (64 megapixels, 256 MB as a picture
// in the screen's format): red, with a blue square of 1000 x 1000 in the
// top-left corner. Written with the tests' GIF builder (tests/gif).

#include <QByteArray>

#include "gif_builder.h"

namespace marlowen::giftest {

inline QByteArray BigGif(int side = 8000, int marker = 1000)
{
    Bytes indices(static_cast<std::size_t>(side) * side, 1);
    for (int y = 0; y < marker; ++y)
        std::fill_n(indices.begin() + static_cast<std::ptrdiff_t>(y) * side, marker, 0);
    GifBuilder gif;
    gif.Screen(side, side, {Rgb{0, 0, 255}, Rgb{255, 0, 0}});
    // A minimum code size of 8, as most encoders write: no LZW string can
    // then outgrow the decoder's stack of 4001 bytes (with 2, the strings of
    // a large plain area do).
    gif.Image({0, 0, side, side, false, {}, 8}, indices).Trailer();
    const Bytes& bytes = gif.bytes();
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

}  // namespace marlowen::giftest
