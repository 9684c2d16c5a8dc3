#include "scan/folder_tree.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstddef>

#include "scan/scan_folder.h"

namespace marlowen {

namespace {

// Works by code point ranges. Each mapping beyond ASCII leads from one two-byte UTF-8 letter to
// another, so folding valid text keeps its length.
char32_t UpperCase(char32_t c)
{
    if (c < 0x80)
        return (c >= 'a' && c <= 'z') ? c - 0x20 : c;
    // 0xF7 is the division sign, in the middle of the small letters; subtracting would turn it
    // into the multiplication sign 0xD7.
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7)
        return c - 0x20;
    if (c == 0xFF)
        return 0x178;
    if (c >= 0x100 && c <= 0x17F) {
        // Mostly pairs with the capital first; two runs put it second, and
        // a few letters have no pair at all.
        if (c == 0x130 || c == 0x131 || c == 0x138 || c == 0x149 || c == 0x178 || c == 0x17F)
            return c;
        // Where capitals are odd, 0x13A is small and gives 0x139; elsewhere 0x101 is small and
        // gives 0x100.
        const bool capitalOdd = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
        const bool isSmall = capitalOdd ? (c % 2 == 0) : (c % 2 == 1);
        return isSmall ? c - 1 : c;
    }
    // Must come before the range below, which would give 0x3A2 instead of the capital sigma.
    if (c == 0x3C2)  // final sigma
        return 0x3A3;
    if (c >= 0x3B1 && c <= 0x3C9)
        return c - 0x20;
    if (c >= 0x430 && c <= 0x44F)
        return c - 0x20;
    if (c >= 0x450 && c <= 0x45F)
        return c - 0x50;
    return c;
}

void AppendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Length of the UTF-8 sequence that starts with `lead`, or 0 when `lead`
// cannot start one.
size_t SequenceLength(unsigned char lead)
{
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    // What remains is continuation bytes, 0xC0 and 0xC1 (which could only start overlong forms),
    // and leads beyond U+10FFFF.
    return 0;
}

bool IsContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// One code point at text[i] of a valid sequence; advances i.
char32_t Decode(std::string_view text, size_t& i)
{
    const auto lead = static_cast<unsigned char>(text[i]);
    const size_t n = SequenceLength(lead);
    // Moving on by one byte even here guarantees that the loop in FoldCase ends.
    if (n <= 1 || i + n > text.size()) {
        ++i;
        return lead;
    }
    // The mask drops the length bits of the lead: 0x1F for two bytes, 0x0F for three, 0x07 for
    // four. C3 A9 gives 3, then 3 * 64 + 0x29 = 0xE9.
    char32_t c = lead & (0xFF >> (n + 1));
    for (size_t k = 1; k < n; ++k)
        c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    i += n;
    return c;
}

// Position after the character that starts at i.
size_t NextCharacter(std::string_view text, size_t i)
{
    ++i;
    while (i < text.size() && IsContinuation(static_cast<unsigned char>(text[i])))
        ++i;
    return i;
}

struct SortedName {
    std::string key;
    std::string name;
};

bool SearchOrder(const std::string& keyA, const std::string& nameA, const std::string& keyB,
                 const std::string& nameB)
{
    // Names that differ only in case cannot share a Windows folder; here
    // they can, and the exact bytes decide between them.
    if (keyA != keyB)
        return keyA < keyB;
    return nameA < nameB;
}

// The name in a listing record. The record holds it in a buffer padded
// with NULs, which the record's length bounds.
std::string EntryName(const dirent* entry)
{
    // The room runs from the name to the end of the record: a 24-byte record with its name at
    // offset 19 leaves 5 bytes, padding included.
    const size_t room = entry->d_reclen - offsetof(dirent, d_name);
    std::string buffer(entry->d_name, room);
    return TrimAtNull(buffer);
}

}  // namespace

std::string FoldCase(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());
    size_t i = 0;
    while (i < utf8.size()) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        if (b < 0x80) {
            out += static_cast<char>((b >= 'a' && b <= 'z') ? b - 0x20 : b);
            ++i;
            continue;
        }
        const size_t start = i;
        const char32_t c = Decode(utf8, i);
        const char32_t upper = UpperCase(c);
        // Unchanged characters are copied as their original bytes, without being encoded again.
        if (upper == c)
            out.append(utf8.substr(start, i - start));
        else
            AppendUtf8(out, upper);
    }
    return out;
}

bool IsValidUtf8(std::string_view text)
{
    size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const size_t n = SequenceLength(lead);
        // Checked first, so that the reads of text[i + k] below stay inside the text.
        if (n == 0 || i + n > text.size())
            return false;
        for (size_t k = 1; k < n; ++k) {
            if (!IsContinuation(static_cast<unsigned char>(text[i + k])))
                return false;
        }
        // Two-byte forms need no such test, since SequenceLength already refuses their overlong
        // leads.
        if (n >= 3) {
            const auto second = static_cast<unsigned char>(text[i + 1]);
            if (lead == 0xE0 && second < 0xA0)  // overlong
                return false;
            if (lead == 0xED && second >= 0xA0)  // surrogate
                return false;
            if (lead == 0xF0 && second < 0x90)  // overlong
                return false;
            if (lead == 0xF4 && second >= 0x90)  // beyond U+10FFFF
                return false;
        }
        i += n;
    }
    return true;
}

bool MatchesPattern(std::string_view name, std::string_view pattern)
{
    // Only the latest star is remembered: starP is its place in the pattern, starN the end of what
    // it has swallowed. For "A.B.BMP" against "*.BMP" the first ".B" matches, then "." fails
    // against "M"; the star grows until ".BMP" matches at the end.
    size_t n = 0, p = 0;
    size_t starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() && pattern[p] == '?') {
            ++p;
            // Steps over a whole character, so one ? also matches a letter of several bytes.
            n = NextCharacter(name, n);
        } else if (p < pattern.size() && pattern[p] == name[n]) {
            ++p;
            ++n;
        } else if (starP != std::string_view::npos) {
            // Let the last star swallow one more character and retry.
            p = starP + 1;
            starN = NextCharacter(name, starN);
            n = starN;
        } else {
            return false;
        }
    }
    // Stars left over match an empty run; any other remainder means the name ended too soon.
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

// Patterns are kept in both forms at the same index: as given for PatternIndex, folded for
// matching.
FolderTree::FolderTree(std::vector<std::string> patterns) : patterns_(std::move(patterns))
{
    for (const auto& pattern : patterns_)
        foldedPatterns_.push_back(FoldCase(pattern));
}

int FolderTree::PatternIndex(const std::string& pattern) const
{
    const auto it = std::find(patterns_.begin(), patterns_.end(), pattern);
    return it == patterns_.end() ? -1 : static_cast<int>(it - patterns_.begin());
}

FolderListing& FolderTree::Root(const std::string& folder)
{
    for (auto& [path, listing] : roots_) {
        if (path == folder)
            return *listing;
    }
    auto listing = std::make_unique<FolderListing>();
    List(folder, *listing);
    // The vector may move its elements as it grows, but the listing lives behind a pointer, so
    // references handed out earlier stay valid.
    roots_.emplace_back(folder, std::move(listing));
    return *roots_.back().second;
}

FolderListing& FolderTree::Child(FolderListing& parent, size_t i, const std::string& folder)
{
    auto& child = parent.children.at(i);
    // A folder that could not be read also leaves a listing here, so it is not tried again.
    if (!child) {
        child = std::make_unique<FolderListing>();
        List(folder, *child);
    }
    return *child;
}

void FolderTree::List(const std::string& folder, FolderListing& listing) const
{
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return;
    listing.readable = true;
    const int fd = dirfd(dir);

    std::vector<SortedName> subfolders;
    std::vector<std::pair<std::string, FolderListing::File>> files;  // folded name, file
    while (const dirent* entry = readdir(dir)) {
        std::string name = EntryName(entry);
        if (name == "." || name == "..")
            continue;
        ++listing.entryCount;
        if (name.empty() || !IsValidUtf8(name))
            continue;

        // The listing's type saves a stat for most entries. A symbolic link
        // counts as what it points at when that is a file; a link to a
        // folder is not followed.
        bool isFolder = false, isFile = false;
        if (entry->d_type == DT_DIR) {
            isFolder = true;
        } else if (entry->d_type == DT_REG) {
            isFile = true;
        } else if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
            struct stat info {};
            if (fstatat(fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            if (S_ISLNK(info.st_mode)) {
                if (fstatat(fd, name.c_str(), &info, 0) != 0)
                    continue;
                isFile = S_ISREG(info.st_mode);
            } else {
                isFolder = S_ISDIR(info.st_mode);
                isFile = S_ISREG(info.st_mode);
            }
        }

        std::string key = FoldCase(name);
        if (isFolder) {
            subfolders.push_back({std::move(key), std::move(name)});
            continue;
        }
        if (!isFile)
            continue;  // devices, pipes, sockets: opening one could block

        uint32_t patterns = 0;
        for (size_t p = 0; p < foldedPatterns_.size(); ++p) {
            if (MatchesPattern(key, foldedPatterns_[p]))
                patterns |= 1u << p;
        }
        if (patterns == 0)
            continue;
        files.push_back({std::move(key), {std::move(name), patterns}});
    }
    closedir(dir);

    std::sort(subfolders.begin(), subfolders.end(), [](const SortedName& a, const SortedName& b) {
        return SearchOrder(a.key, a.name, b.key, b.name);
    });
    std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) {
        return SearchOrder(a.first, a.second.name, b.first, b.second.name);
    });
    listing.subfolders.reserve(subfolders.size());
    for (auto& sub : subfolders)
        listing.subfolders.push_back(std::move(sub.name));
    listing.children.resize(listing.subfolders.size());
    listing.files.reserve(files.size());
    for (auto& file : files)
        listing.files.push_back(std::move(file.second));
}

}  // namespace marlowen
