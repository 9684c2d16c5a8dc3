// The loader interface's one default, until the table of loaders defines it.
#include "formats/format_loader.h"

namespace marlowen {

QSize FormatLoader::DecodedSize(const PictureHeader& header, QSize) const
{
    return QSize(static_cast<int>(header.width), static_cast<int>(header.height));
}

}  // namespace marlowen
