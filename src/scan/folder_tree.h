#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace marlowen {

// Names are ordered and matched as a Windows file system does it: without
// regard to case. FoldCase upper-cases ASCII, Latin-1, Latin Extended-A,
// basic Greek and Cyrillic letters of a UTF-8 text; other characters keep
// their code point.
std::string FoldCase(std::string_view utf8);

// Whether `text` is well-formed UTF-8 (no overlong forms, no surrogates).
bool IsValidUtf8(std::string_view text);

// A search pattern with `*` (any run of characters) and `?` (one
// character), matched against a name. Both must already be folded.
bool MatchesPattern(std::string_view foldedName, std::string_view foldedPattern);

// One folder as its listing found it. A walk over several types visits the
// same folders again; the listing is made once and kept for the scan.
struct FolderListing {
    struct File {
        std::string name;
        uint32_t patterns = 0;  // bit i: the name matches the tree's pattern i
    };

    bool readable = false;    // false: the folder could not be listed
    int entryCount = 0;       // entries the listing returned, "." and ".." aside
    std::vector<std::string> subfolders;  // in search order
    std::vector<File> files;              // in search order, only names that match a pattern
    std::vector<std::unique_ptr<FolderListing>> children;  // listed on first visit
};

// The listings of one scan. A folder is listed the first time a walk comes
// to it: subfolders (symbolic links to folders are left out, so a link loop
// cannot trap the walk), and the regular files whose names match one of the
// tree's patterns. The listing's own types spare a look at each file; only
// links and entries of no given type are looked at. Names that are not
// valid UTF-8 are left out; a folder that cannot be opened reads as
// unreadable and empty.
class FolderTree {
public:
    explicit FolderTree(std::vector<std::string> patterns);

    // Index of `pattern` (compared exactly) among the tree's, or -1.
    int PatternIndex(const std::string& pattern) const;

    // The listing of a folder given as a path ending in '/'.
    FolderListing& Root(const std::string& folder);
    // The listing of subfolder i of `parent`, whose path is `folder`.
    FolderListing& Child(FolderListing& parent, size_t i, const std::string& folder);

private:
    void List(const std::string& folder, FolderListing& listing) const;

    std::vector<std::string> patterns_;
    std::vector<std::string> foldedPatterns_;
    std::vector<std::pair<std::string, std::unique_ptr<FolderListing>>> roots_;
};

}  // namespace marlowen
