#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace marlowen::tool {

// A type of picture the tool's walks look for. The scanner's three come
// first, as its window walks them, named and matched as the window names
// and matches them (so "JPG" is "*.JPG" only); then every other format the
// loaders know, by the endings the three leave to it, in the order of the
// formats (PictureFormat): the other names of JPEG, then PNG, WebP, HEIF
// and AVIF.
// Such a type is named by its first ending ("JPEG" for ".jpeg", ".jpe" and
// ".jfif"), and may be asked for by any of its endings.
struct PictureType {
    std::string name;                   // as printed: "JPG"
    std::vector<std::string> words;     // the words that ask for it, upper case
    std::vector<std::string> patterns;  // "*.JPEG", "*.JPE", ...
};

const std::vector<PictureType>& PictureTypes();

std::string UpperAscii(std::string_view text);

}  // namespace marlowen::tool
