#include "tool/picture_types.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "formats/format_loader.h"
#include "scan/scan_folder.h"

namespace marlowen::tool {

namespace {

std::vector<PictureType> MakeTypes()
{
    std::vector<PictureType> all;
    for (int t = 0; t < kScanTypeCount; ++t) {
        const std::string name = kScanTypeNames[static_cast<size_t>(t)];
        all.push_back({name, {name}, {ScanPattern(t)}});
    }
    const auto taken = [&all](const std::string& pattern) {
        return std::any_of(all.begin(), all.end(), [&pattern](const PictureType& type) {
            return std::find(type.patterns.begin(), type.patterns.end(), pattern) != type.patterns.end();
        });
    };
    // The formats in a fixed order, whatever order the table tries them in.
    std::vector<const FormatLoader*> loaders(FormatLoaders().begin(), FormatLoaders().end());
    std::stable_sort(loaders.begin(), loaders.end(),
                     [](const FormatLoader* a, const FormatLoader* b) { return a->Format() < b->Format(); });
    for (const FormatLoader* loader : loaders) {
        PictureType type;
        for (const std::string_view ending : loader->Endings()) {
            if (ending.size() < 2 || ending.front() != '.')
                continue;
            std::string pattern = "*";
            pattern += UpperAscii(ending);
            if (taken(pattern))
                continue;
            type.words.push_back(UpperAscii(ending.substr(1)));
            type.patterns.push_back(pattern);
        }
        if (type.patterns.empty())
            continue;
        type.name = type.words.front();
        all.push_back(std::move(type));
    }
    return all;
}

}  // namespace

std::string UpperAscii(std::string_view text)
{
    std::string upper(text);
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper;
}

const std::vector<PictureType>& PictureTypes()
{
    static const std::vector<PictureType> types = MakeTypes();
    return types;
}

}  // namespace marlowen::tool
