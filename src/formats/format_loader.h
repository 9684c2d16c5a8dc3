#pragma once

// One picture format as the program reads it. Every picture comes from
// outside, so a loader never hands a file to a decoder before the program
// has read its header itself: what size it promises, which way is up, and
// what decoding it costs. The caller checks that against the one picture
// budget (picture_header.h) and reserves the memory from the program's
// decode budget (decode_budget.h); a loader decodes only a file whose
// header passed, and keeps to what that header promised.
//
// Adding a format is adding a file pair with one of these and a line in the
// table (format_table.cpp).

#include <QImage>
#include <QSize>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "formats/picture_header.h"

class QIODevice;

namespace marlowen {

// The bytes a loader is shown to recognise its files: the file's first
// ones, fewer for a shorter file.
inline constexpr std::size_t kRecogniseBytes = 32;

class FormatLoader {
public:
    virtual ~FormatLoader() = default;

    virtual PictureFormat Format() const = 0;
    // The format's name for people ("JPEG") and its media type
    // ("image/jpeg"), which the thumbnails record: both string literals,
    // so that their data() ends with a NUL.
    virtual std::string_view Name() const = 0;
    virtual std::string_view MediaType() const = 0;
    // The endings of file names this format goes by, lower case, with the
    // dot (".jpg"). Names are matched without regard to case.
    virtual std::span<const std::string_view> Endings() const = 0;

    // Whether a file starting with `start` (its first kRecogniseBytes bytes,
    // fewer for a shorter file) is of this format.
    virtual bool Recognises(const std::uint8_t* start, std::size_t count) const = 0;

    // What the header says, read by the program alone: the stored size,
    // the orientation (1 to 8, as EXIF numbers them), the decoder's memory
    // and, where the format has them, its scans. The work is bounded by the
    // budget, whatever the file's length: a header that lies beyond
    // `budget.bytesBeforePixels`, or is cut off, or makes no sense, is
    // returned with a fault or not Usable(), keeping this format.
    virtual PictureHeader ReadHeader(ByteSource& file, const PictureBudget& budget) const = 0;

    // Whether the file holds its picture to its end, as far as a cheap
    // look can tell (a JPEG ends with its end-of-image marker): albums take
    // only complete files. Reads a few bytes, never the whole file.
    virtual bool IsComplete(ByteSource& file) const = 0;

    // The size the decoder gives, upright, when asked for `want` (upright):
    // the smallest it serves cheaply that still covers `want` (a JPEG
    // decodes at 1/2, 1/4 or 1/8 straight from the DCT), the natural size
    // when it cannot scale or `want` is invalid.
    virtual QSize DecodedSize(const PictureHeader& header, QSize want) const;

    // Decodes the picture whose header is `header` (as ReadHeader gave it
    // for this file, and within the budget), upright, at
    // DecodedSize(header, want). `file` is the open file, positioned
    // anywhere; `path` its name, for decoders that open it themselves.
    // Null when the file does not hold the picture its header promised.
    virtual QImage Decode(QIODevice& file, const std::string& path, const PictureHeader& header, QSize want,
                          const PictureBudget& budget) const = 0;
};

// The natural size of a picture with this header, upright.
QSize UprightSize(const PictureHeader& header);

// The loaders, in the order they are tried on a file's first bytes.
std::span<const FormatLoader* const> FormatLoaders();

// The loader that recognises these first bytes, null when none does.
const FormatLoader* LoaderRecognising(const std::uint8_t* start, std::size_t count);

// The loader whose endings the name has (without regard to case), null
// when no loader goes by it.
const FormatLoader* LoaderNamed(std::string_view name);

// The loader of a format, null for Unknown and Other.
const FormatLoader* LoaderOf(PictureFormat format);

}  // namespace marlowen
