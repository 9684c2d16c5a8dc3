/*
 * Runs the folder scanner over all types and feeds what it finds into an album.
 */
#include "scan/folder_album.h"

#include <filesystem>

namespace marlowen {

int AddFolderToAlbum(const std::string& folder, Album& album, ScanState& state,
                     const std::function<void()>& yield)
{
    std::error_code ec;
    const std::filesystem::path root = std::filesystem::absolute(folder, ec).lexically_normal();
    if (ec)
        return 0;
    const int before = album.Count();
    const ScanCallbacks callbacks{
        yield,
        [&album](const std::string& name, const std::string& where) {
            // The limit counts entries the album already held, and is tested before Append is
            // tried.
            return album.Count() < kMaxAddedEntries && album.Append(name, where);
        },
        nullptr};
    ScanAllTypes(root.string(), [](int) { return true; }, state, callbacks);
    // An album that grew from 10 to 25 entries answers 15.
    return album.Count() - before;
}

}  // namespace marlowen
