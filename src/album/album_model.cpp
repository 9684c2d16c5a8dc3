/*
 * Keeps each entry's folder beside its name and joins the two into a path. Const access falls back
 * to a shared empty text, while non-const access grows the table, even if the caller only reads.
 * Append relies on that growth; comparison ignores it.
 */
#include "album/album_model.h"

#include <algorithm>
#include <stdexcept>

namespace marlowen {

namespace {
const std::string kEmpty;
}

const std::string& EntryFolderTable::operator()(int index) const
{
    const auto at = static_cast<size_t>(index - kFirstFolderSlot);
    if (!IsSlot(index) || at >= slots_.size())
        return kEmpty;
    return slots_[at];
}

std::string& EntryFolderTable::operator()(int index)
{
    if (!IsSlot(index))
        throw std::out_of_range("folder slot out of range");
    const auto at = static_cast<size_t>(index - kFirstFolderSlot);
    // Slots fill from -1, so writing slot 2 of an empty table stores four elements.
    if (at >= slots_.size())
        slots_.resize(at + 1);
    return slots_[at];
}

void EntryFolderTable::ClearAll()
{
    // The slots stay stored, so references to them remain valid.
    for (auto& slot : slots_)
        slot.clear();
}

bool EntryFolderTable::operator==(const EntryFolderTable& other) const
{
    const auto& longer = slots_.size() >= other.slots_.size() ? slots_ : other.slots_;
    const auto& shorter = slots_.size() >= other.slots_.size() ? other.slots_ : slots_;
    if (!std::equal(shorter.begin(), shorter.end(), longer.begin()))
        return false;
    // Extra stored slots count as equal only while empty.
    return std::all_of(longer.begin() + static_cast<std::ptrdiff_t>(shorter.size()), longer.end(),
                       [](const std::string& s) { return s.empty(); });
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
    // The name is already in, so Count() - 1 is its index; a stale folder there is overwritten.
    EntryFolders(Count() - 1) = folder;
    return true;
}

std::string WithTrailingSeparator(std::string folder)
{
    // back() needs a non-empty text; an empty folder becomes "/".
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}

}  // namespace marlowen
