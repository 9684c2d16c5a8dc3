// What identifies a file's contents without reading them. A picture made
// from a file is only used while the file keeps its stamp.
#pragma once

#include <cstdint>
#include <string>

namespace marlowen {

// The same file (device and inode), size, and modification and change times
// to the nanosecond. Rewriting a picture in place with its date kept, or
// making it readable with chmod, changes the change time. All -1 when the
// file cannot be stat'ed.
struct FileStamp {
    std::int64_t device = -1;
    std::int64_t inode = -1;
    std::int64_t bytes = -1;
    std::int64_t modifiedNs = -1;
    std::int64_t changedNs = -1;
    bool operator==(const FileStamp&) const = default;
};

FileStamp StampOf(const std::string& path);

}  // namespace marlowen
