#include "album/album_model.h"

#include <stdexcept>

namespace marlowen {

namespace {
const std::string kEmpty;
}

const std::string& EntryFolderTable::operator()(int index) const
{
    if (!IsSlot(index))
        return kEmpty;
    return slots_[static_cast<size_t>(index - kFirstFolderSlot)];
}

std::string& EntryFolderTable::operator()(int index)
{
    if (!IsSlot(index))
        throw std::out_of_range("folder slot out of range");
    return slots_[static_cast<size_t>(index - kFirstFolderSlot)];
}

void EntryFolderTable::ClearAll()
{
    for (auto& slot : slots_)
        slot.clear();
}

std::string Album::FullPath(int index) const
{
    std::string path = EntryFolders(index);
    if (index >= 0 && index < Count())
        path += names[static_cast<size_t>(index)];
    return path;
}

bool Album::Append(const std::string& name, const std::string& folder)
{
    if (Count() >= kMaxEntries)
        return false;
    names.push_back(name);
    EntryFolders(Count() - 1) = folder;
    return true;
}

std::string WithTrailingSeparator(std::string folder)
{
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}

}  // namespace marlowen
