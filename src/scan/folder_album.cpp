#include "scan/folder_album.h"

#include <filesystem>

namespace marlowen {

int AddFolderToAlbum(const std::string& folder, Album& album, ScanState& state,
                     const std::function<void()>& yield, const std::vector<std::string>& otherPatterns)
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
    ScanTypes(root.string(), types, state, callbacks);
    return album.Count() - before;
}

}  // namespace marlowen
