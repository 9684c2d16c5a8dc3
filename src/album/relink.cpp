#include "album/relink.h"

#include <sys/stat.h>

namespace marlowen {

int RelinkFolder(Album& album, std::string oldFolder, std::string newFolder,
                 const std::function<bool(const std::string& path)>& isFile)
{
    oldFolder = WithTrailingSeparator(std::move(oldFolder));
    newFolder = WithTrailingSeparator(std::move(newFolder));
    if (oldFolder == newFolder)
        return 0;
    int relinked = 0;
    for (int i = 0; i < album.Count(); ++i) {
        std::string& folder = album.EntryFolders(i);
        if (folder.compare(0, oldFolder.size(), oldFolder) != 0)
            continue;
        std::string moved = newFolder + folder.substr(oldFolder.size());
        if (!isFile(moved + album.names[static_cast<size_t>(i)]))
            continue;
        folder = std::move(moved);
        ++relinked;
    }
    return relinked;
}

bool IsRegularFile(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace marlowen
