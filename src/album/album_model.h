#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace marlowen {

// List indices and counts are signed 16-bit, so an album holds at most this
// many entries.
inline constexpr int kMaxEntries = 32767;

// The book keeps an empty entry after the last picture when the count is odd,
// so adding (by hand, by drop or by scan) stops one short of the list's limit
// and that trailing entry always fits. Albums read from files may still hold
// kMaxEntries.
inline constexpr int kMaxAddedEntries = kMaxEntries - 1;

// EntryFolders runs from slot -1 to slot 32768: one slot for every index the
// list can hold, plus the slot read for the left page when the right page
// shows entry 0.
inline constexpr int kFirstFolderSlot = -1;
inline constexpr int kLastFolderSlot = 32768;
inline constexpr int kFolderSlotCount = kLastFolderSlot - kFirstFolderSlot + 1;

// The folder of every entry, each ending in the platform's separator.
// Slots beyond the entry count may hold stale folders; they are kept and
// saved like the others.
//
// Only the slots up to the last one ever written are stored; the rest read
// as empty. Storing more slots never moves the stored ones (a deque grows at
// its end in place), so a reference to one slot stays valid while another
// is written.
class EntryFolderTable {
public:

    static bool IsSlot(int index) { return index >= kFirstFolderSlot && index <= kLastFolderSlot; }

    // Reading a slot outside -1..32768 gives an empty text.
    const std::string& operator()(int index) const;
    // Writing outside -1..32768 throws std::out_of_range.
    std::string& operator()(int index);

    void ClearAll();

    // The stored slots, slot i at element i + 1; the slots after them are
    // empty.
    const std::deque<std::string>& Slots() const { return slots_; }
    std::deque<std::string>& Slots() { return slots_; }

    // Equal when every slot holds the same text.
    bool operator==(const EntryFolderTable& other) const;

private:
    std::deque<std::string> slots_;
};

// The album as saved in an .alb file: the file names of the setups list, in
// order, and the folder table beside them.
struct Album {
    std::vector<std::string> names;
    EntryFolderTable EntryFolders;

    int Count() const { return static_cast<int>(names.size()); }

    // Folder followed directly by the name. An index outside the list reads
    // an empty name, so index -1 gives the folder of slot -1 alone.
    std::string FullPath(int index) const;

    // Appends name with folder stored in the slot of its new index. Returns
    // false and changes nothing when the album is full.
    bool Append(const std::string& name, const std::string& folder);

    bool operator==(const Album&) const = default;
};

// Appends the platform's separator unless the folder already ends with one.
std::string WithTrailingSeparator(std::string folder);

}  // namespace marlowen
