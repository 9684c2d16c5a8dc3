#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace marlowen {

class FolderTree;

// The three types a scan looks for, in the order the album receives them.
// Their names make the search patterns ("*.BMP", ...).
inline constexpr int kScanTypeCount = 3;
inline constexpr std::array<const char*, kScanTypeCount> kScanTypeNames = {"BMP", "JPG", "GIF"};

std::string ScanPattern(int type);  // "*." followed by the type's name

// What a scan shares with the window that runs it (Module2).
struct ScanState {
    // Minimum size in bytes of BMP, JPG and GIF files; only larger files
    // are taken.
    std::array<int32_t, kScanTypeCount> MinSize{};
    // Set by Stop; a running walk ends at its next check. A walk may run on
    // a thread of its own while the window that stops it runs on another.
    std::atomic<bool> StopScan = false;
    // Files of the current type added during this scan.
    int16_t FoundCount = 0;
    // The type being scanned (0 BMP, 1 JPG, 2 GIF): selects the counter.
    int16_t ScanType = 0;
    // Set when the album could take no more entries; the scan stops adding
    // and ends like a stopped one.
    bool AlbumFull = false;
};

// How a walk reaches its surroundings.
struct ScanCallbacks {
    // Lets pending events run (the window stays live, Stop can be pressed).
    std::function<void()> Yield;
    // Appends a file name to the album with its folder; false when the
    // album is full.
    std::function<bool(const std::string& name, const std::string& folder)> AddEntry;
    // The counter of `type` now reads `count`: show it at once.
    std::function<void(int type, int count)> ShowFound;
};

// The text up to its first NUL character (all of it when it holds none);
// `text` becomes that result too.
std::string TrimAtNull(std::string& text);

// Walks the tree under `folder` for files matching `pattern` ("*.JPG"),
// depth-first, a folder's own files before its subfolders', names in
// search order, and adds every file larger than its type's minimum that
// passes the completeness check. `folder` gets a trailing '/' when it has
// none. The walk yields once per entry of each folder it lists for
// subfolders and stops where StopScan is seen.
void ScanFolder(std::string& folder, const std::string& pattern, ScanState& state,
                const ScanCallbacks& callbacks);

// The same walk over listings kept in `tree`, which must track `pattern`:
// walking the tree again for another type lists no folder a second time.
void ScanFolder(std::string& folder, const std::string& pattern, ScanState& state,
                const ScanCallbacks& callbacks, FolderTree& tree);

// A whole scan of `root`: BMP, then JPG, then GIF, each type walked when
// `typeChecked(type)` says so at its turn. Ends early when StopScan is set
// or the album is full; clears neither flag on the way out.
void ScanAllTypes(const std::string& root, const std::function<bool(int type)>& typeChecked,
                  ScanState& state, const ScanCallbacks& callbacks);

// A type of picture a walk may look for, beyond the window's three: the
// patterns of its names ("*.JPEG", "*.JPE") and the size its files must be
// larger than. The patterns of all the types of one scan are at most 32.
struct ScanType {
    std::vector<std::string> patterns;
    int64_t minimumBytes = 0;
};

// A whole scan of `root` for each of `types` in turn, in their order, each
// walked as ScanAllTypes walks one type: a folder's files (those matching
// any of the type's patterns) in search order before its subfolders', each
// folder listed once for the whole scan. The counter shown is the type's
// index in `types`. Ends early when StopScan is set or the album is full.
// Without `subfolders`, only the files of `root` itself are looked at.
void ScanTypes(const std::string& root, const std::vector<ScanType>& types, ScanState& state,
               const ScanCallbacks& callbacks, bool subfolders = true);

// A size box's text read as kilobytes and turned into bytes: digits with
// an optional decimal point ("." in every locale), reading stops at the
// first character that does not fit, empty text or "." alone is 0. The
// product with 1024 is rounded half to even. Saturates at INT64_MAX.
int64_t MinSizeFromText(std::string_view text);

}  // namespace marlowen
