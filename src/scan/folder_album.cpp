#include "scan/folder_album.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string_view>

#include "formats/completeness.h"

namespace marlowen {

int AddFolderToAlbum(const std::string& folder, Album& album, ScanState& state,
                     const std::function<void()>& yield, const std::vector<std::string>& otherPatterns,
                     bool subfolders)
{
    std::error_code ec;
    const std::filesystem::path root = std::filesystem::absolute(folder, ec).lexically_normal();
    if (ec)
        return 0;
    const int before = album.Count();
    const ScanCallbacks callbacks{
        yield,
        [&album](const std::string& name, const std::string& where) {
            return album.Count() < kMaxAddedEntries && album.Append(name, where);
        },
        nullptr};
    std::vector<ScanType> types;
    for (int type = 0; type < kScanTypeCount; ++type)
        types.push_back({{ScanPattern(type)}, 0});
    if (!otherPatterns.empty())
        types.push_back({otherPatterns, 0});
    ScanTypes(root.string(), types, state, callbacks, subfolders);
    return album.Count() - before;
}

std::vector<std::string> OtherFormatPatterns()
{
    std::vector<std::string> scanners;
    for (int type = 0; type < kScanTypeCount; ++type)
        scanners.push_back(ScanPattern(type));
    std::vector<std::string> patterns;
    for (const std::string_view ending : PictureEndings()) {
        std::string pattern = "*";
        for (const char c : ending)
            pattern += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (std::find(scanners.begin(), scanners.end(), pattern) == scanners.end())
            patterns.push_back(std::move(pattern));
    }
    return patterns;
}

}  // namespace marlowen
