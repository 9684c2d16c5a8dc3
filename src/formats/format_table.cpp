// The loaders the program knows, in the order they are tried on a file's
// first bytes. A format is added here, with its file pair.

#include <array>
#include <cctype>

#include "formats/bmp_format.h"
#include "formats/format_loader.h"
#include "formats/gif_format.h"
#include "formats/heif_format.h"
#include "formats/jpeg_format.h"
#include "formats/png_format.h"
#include "formats/webp_format.h"

namespace marlowen {

namespace {

const JpegFormat kJpeg;
const BmpFormat kBmp;
const GifFormat kGif;
const PngFormat kPng;
const WebpFormat kWebp;
const HeifFormat kHeif;
const AvifFormat kAvif;

const std::array<const FormatLoader*, 7> kLoaders = {
    &kJpeg,
    &kBmp,
    &kGif,
    &kPng,
    &kWebp,
    &kHeif,
    &kAvif,
};

bool EndsWithoutCase(std::string_view name, std::string_view ending)
{
    if (name.size() < ending.size())
        return false;
    const std::string_view tail = name.substr(name.size() - ending.size());
    for (std::size_t i = 0; i < ending.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(tail[i])) != ending[i])
            return false;
    }
    return true;
}

}  // namespace

QSize FormatLoader::DecodedSize(const PictureHeader& header, QSize) const
{
    return UprightSize(header);
}

QSize UprightSize(const PictureHeader& header)
{
    const QSize stored(static_cast<int>(header.width), static_cast<int>(header.height));
    return header.orientation >= 5 ? stored.transposed() : stored;
}

std::span<const FormatLoader* const> FormatLoaders()
{
    return kLoaders;
}

const FormatLoader* LoaderRecognising(const std::uint8_t* start, std::size_t count)
{
    for (const FormatLoader* loader : kLoaders) {
        if (loader->Recognises(start, count))
            return loader;
    }
    return nullptr;
}

const FormatLoader* LoaderNamed(std::string_view name)
{
    for (const FormatLoader* loader : kLoaders) {
        for (std::string_view ending : loader->Endings()) {
            if (EndsWithoutCase(name, ending))
                return loader;
        }
    }
    return nullptr;
}

const FormatLoader* LoaderOf(PictureFormat format)
{
    for (const FormatLoader* loader : kLoaders) {
        if (loader->Format() == format)
            return loader;
    }
    return nullptr;
}

}  // namespace marlowen
