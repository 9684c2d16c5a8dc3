#include "state/album_history.h"

#include <algorithm>
#include <functional>
#include <utility>

namespace marlowen {

namespace {

// The names of the album's own entries: without the book's trailing empty
// entry.
size_t EntryNames(const std::vector<std::string>& names)
{
    return !names.empty() && names.back().empty() ? names.size() - 1 : names.size();
}

template <typename Before, typename After, typename Run>
void Differ(const Before& before, size_t beforeCount, const After& after, size_t afterCount, Run& run)
{
    const size_t shorter = std::min(beforeCount, afterCount);
    size_t head = 0;
    while (head < shorter && before[head] == after[head])
        ++head;
    size_t tail = 0;
    while (tail < shorter - head && before[beforeCount - 1 - tail] == after[afterCount - 1 - tail])
        ++tail;
    run.at = head;
    run.before.assign(before.begin() + static_cast<std::ptrdiff_t>(head),
                      before.begin() + static_cast<std::ptrdiff_t>(beforeCount - tail));
    run.after.assign(after.begin() + static_cast<std::ptrdiff_t>(head),
                     after.begin() + static_cast<std::ptrdiff_t>(afterCount - tail));
}

// Whether `items` holds `expected` at `at`, within its first `count` items.
template <typename Items, typename Item>
bool Holds(const Items& items, size_t count, size_t at, const std::vector<Item>& expected)
{
    if (at > count || expected.size() > count - at)
        return false;
    return std::equal(expected.begin(), expected.end(), items.begin() + static_cast<std::ptrdiff_t>(at));
}

template <typename Items, typename Item>
void Splice(Items& items, size_t at, size_t remove, const std::vector<Item>& insert)
{
    const auto first = items.begin() + static_cast<std::ptrdiff_t>(at);
    items.erase(first, first + static_cast<std::ptrdiff_t>(remove));
    // The standard library's deque mishandles inserting an empty range in
    // its middle: it is not asked to.
    if (!insert.empty())
        items.insert(items.begin() + static_cast<std::ptrdiff_t>(at), insert.begin(), insert.end());
}

// A print of the entries' names and the stored folder slots: each text's
// hash mixed in with its place, so that the same texts in another order or
// cut another way print otherwise.
template <typename Names, typename Folders>
uint64_t Print(const Names& names, size_t count, const Folders& folders)
{
    const std::hash<std::string> hash;
    uint64_t h = 0x9E3779B97F4A7C15ull ^ count;
    const auto mix = [&h, &hash](const std::string& text) {
        h = (h ^ hash(text)) * 0x100000001B3ull;
        h ^= h >> 29;
    };
    for (size_t i = 0; i < count; ++i)
        mix(names[i]);
    h ^= folders.size() * 0xC2B2AE3D27D4EB4Full;
    for (const std::string& folder : folders)
        mix(folder);
    return h;
}

// The slots up to the last one that holds a folder.
size_t UsedSlots(const std::deque<std::string>& slots)
{
    size_t used = slots.size();
    while (used > 0 && slots[used - 1].empty())
        --used;
    return used;
}

size_t TextBytes(const std::vector<std::string>& texts)
{
    size_t bytes = 0;
    for (const std::string& text : texts)
        bytes += sizeof(std::string) + (text.size() > 15 ? text.capacity() : 0);
    return bytes;
}

}  // namespace

bool AlbumHistory::Step::Empty() const
{
    return names.before.empty() && names.after.empty() && folders.before.empty() && folders.after.empty();
}

size_t AlbumHistory::Step::Bytes() const
{
    return sizeof(Step) + TextBytes(names.before) + TextBytes(names.after) + TextBytes(folders.before) +
           TextBytes(folders.after);
}

void AlbumHistory::Begin(const Album& album)
{
    if (depth_++ > 0)
        return;
    beginNames_.assign(album.names.begin(),
                       album.names.begin() + static_cast<std::ptrdiff_t>(EntryNames(album.names)));
    beginFolders_ = album.EntryFolders.Slots();
    beginFoldersUsed_ = UsedSlots(beginFolders_);
}

bool AlbumHistory::End(const Album& album)
{
    if (depth_ == 0 || --depth_ > 0)
        return false;
    Step step;
    Differ(beginNames_, beginNames_.size(), album.names, EntryNames(album.names), step.names);
    const std::deque<std::string>& folders = album.EntryFolders.Slots();
    Differ(beginFolders_, beginFoldersUsed_, folders, UsedSlots(folders), step.folders);
    step.foldersBefore = beginFolders_.size();
    step.foldersAfter = folders.size();
    if (step.Empty() && step.foldersBefore == step.foldersAfter) {
        beginNames_ = {};
        beginFolders_ = {};
        return false;
    }
    step.beforePrint = Print(beginNames_, beginNames_.size(), beginFolders_);
    step.afterPrint = Print(album.names, EntryNames(album.names), folders);
    beginNames_ = {};
    beginFolders_ = {};
    for (const Step& gone : undone_)
        bytes_ -= gone.Bytes();
    undone_.clear();
    bytes_ += step.Bytes();
    done_.push_back(std::move(step));
    Trim();
    return true;
}

int AlbumHistory::Undo(Album& album)
{
    return Apply(album, done_, undone_, false);
}

int AlbumHistory::Redo(Album& album)
{
    return Apply(album, undone_, done_, true);
}

int AlbumHistory::Apply(Album& album, std::deque<Step>& from, std::deque<Step>& to, bool forward)
{
    if (from.empty() || depth_ > 0)
        return -1;
    Step& step = from.back();
    const Run<std::string>& names = step.names;
    const Run<std::string>& folders = step.folders;
    const std::vector<std::string>& namesNow = forward ? names.before : names.after;
    const std::vector<std::string>& namesThen = forward ? names.after : names.before;
    const std::vector<std::string>& foldersNow = forward ? folders.before : folders.after;
    const std::vector<std::string>& foldersThen = forward ? folders.after : folders.before;

    std::deque<std::string>& slots = album.EntryFolders.Slots();
    const size_t entries = EntryNames(album.names);
    const bool trailing = entries < album.names.size();
    const size_t slotsThen = forward ? step.foldersAfter : step.foldersBefore;
    if (Print(album.names, entries, slots) != (forward ? step.beforePrint : step.afterPrint) ||
        slots.size() != (forward ? step.foldersBefore : step.foldersAfter) ||
        !Holds(album.names, entries, names.at, namesNow) || !Holds(slots, UsedSlots(slots), folders.at, foldersNow) ||
        entries - namesNow.size() + namesThen.size() > static_cast<size_t>(kMaxEntries) ||
        slotsThen > static_cast<size_t>(kFolderSlotCount)) {
        // The album was changed behind the history's back: its steps no
        // longer fit, and are let go rather than applied to the wrong list.
        Clear();
        return -1;
    }
    if (trailing)
        album.names.pop_back();
    Splice(album.names, names.at, namesNow.size(), namesThen);
    Splice(slots, folders.at, foldersNow.size(), foldersThen);
    // Only empty slots lie past the run: the table gets its length back.
    slots.resize(slotsThen);
    if (trailing && album.Count() < kMaxEntries)
        album.names.emplace_back();
    const int first = static_cast<int>(names.at);
    to.push_back(std::move(step));
    from.pop_back();
    return first;
}

void AlbumHistory::Trim()
{
    while (done_.size() > kMaxSteps || (done_.size() > 1 && bytes_ > kMaxBytes)) {
        bytes_ -= done_.front().Bytes();
        done_.pop_front();
    }
}

void AlbumHistory::Clear()
{
    done_.clear();
    undone_.clear();
    bytes_ = 0;
}

}  // namespace marlowen
