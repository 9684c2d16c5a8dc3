#include "scan/scan_folder.h"

#include <limits>

#include "formats/completeness.h"
#include "scan/folder_tree.h"

namespace marlowen {

namespace {

// The match is exact and minds case: "*.JPG" gives 1, "*.jpg" gives -1 and so a walk with a
// minimum of 0.
int TypeOfPattern(const std::string& pattern)
{
    for (int t = 0; t < kScanTypeCount; ++t) {
        if (pattern == ScanPattern(t))
            return t;
    }
    return -1;
}

struct Walk {
    ScanState& state;
    const ScanCallbacks& callbacks;
    FolderTree& tree;
    uint32_t patternBits;  // the tree's patterns this walk's type matches
    int64_t minimum;       // only larger files are taken
    bool subfolders = true;

    bool MustEnd() const { return state.StopScan || state.AlbumFull; }

    // `folder` ends in '/'.
    void Visit(const std::string& folder, FolderListing& here)
    {
        // The listing of every entry yields once, as a live search would
        // between two results; this is where Stop is noticed.
        for (int k = 0; k < here.entryCount; ++k) {
            if (callbacks.Yield)
                callbacks.Yield();
            if (state.StopScan)
                return;
        }

        for (const auto& file : here.files) {
            if (MustEnd())
                return;
            if ((file.patterns & patternBits) == 0)
                continue;
            if (IsListedImageLargeAndComplete(folder + file.name, minimum)) {
                if (!callbacks.AddEntry(file.name, folder)) {
                    state.AlbumFull = true;
                    return;
                }
                ++state.FoundCount;
                if (callbacks.ShowFound)
                    callbacks.ShowFound(state.ScanType, state.FoundCount);
            }
        }

        if (!subfolders)
            return;
        for (size_t i = 0; i < here.subfolders.size(); ++i) {
            if (MustEnd())
                return;
            const std::string sub = folder + here.subfolders[i] + '/';
            Visit(sub, tree.Child(here, i, sub));
        }
    }
};

}  // namespace

std::string ScanPattern(int type)
{
    // A type outside 0 to 2 makes at() throw std::out_of_range; a negative one becomes a huge
    // index first.
    return std::string("*.") + kScanTypeNames.at(static_cast<size_t>(type));
}

std::string TrimAtNull(std::string& text)
{
    const auto nul = text.find('\0');
    if (nul != std::string::npos)
        text.erase(nul);
    return text;
}

void ScanFolder(std::string& folder, const std::string& pattern, ScanState& state,
                const ScanCallbacks& callbacks, FolderTree& tree)
{
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    const int index = tree.PatternIndex(pattern);
    if (index < 0)
        return;
    // A pattern of none of the three types has no minimum.
    const int type = TypeOfPattern(pattern);
    const int64_t minimum = type >= 0 ? state.MinSize[static_cast<size_t>(type)] : 0;
    Walk walk{state, callbacks, tree, 1u << index, minimum};
    walk.Visit(folder, tree.Root(folder));
}

void ScanFolder(std::string& folder, const std::string& pattern, ScanState& state,
                const ScanCallbacks& callbacks)
{
    // This tree lasts for one call, so nothing listed here is reused by the next.
    FolderTree tree({pattern});
    ScanFolder(folder, pattern, state, callbacks, tree);
}

void ScanAllTypes(const std::string& root, const std::function<bool(int type)>& typeChecked,
                  ScanState& state, const ScanCallbacks& callbacks)
{
    FolderTree tree({ScanPattern(0), ScanPattern(1), ScanPattern(2)});
    state.AlbumFull = false;
    for (int type = 0; type < kScanTypeCount; ++type) {
        state.ScanType = static_cast<int16_t>(type);
        if (!typeChecked(type))
            continue;
        if (state.StopScan || state.AlbumFull)
            break;
        state.FoundCount = 0;
        // A fresh copy for each type, because ScanFolder may append a '/' to it.
        std::string folder = root;
        ScanFolder(folder, ScanPattern(type), state, callbacks, tree);
    }
}

void ScanTypes(const std::string& root, const std::vector<ScanType>& types, ScanState& state,
               const ScanCallbacks& callbacks, bool subfolders)
{
    std::vector<std::string> patterns;
    std::vector<uint32_t> bits;
    for (const ScanType& type : types) {
        uint32_t mask = 0;
        for (const std::string& pattern : type.patterns) {
            if (patterns.size() == 32)
                break;
            mask |= 1u << patterns.size();
            patterns.push_back(pattern);
        }
        bits.push_back(mask);
    }
    FolderTree tree(std::move(patterns));
    state.AlbumFull = false;
    std::string folder = root;
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    for (size_t t = 0; t < types.size(); ++t) {
        if (state.StopScan || state.AlbumFull)
            break;
        state.ScanType = static_cast<int16_t>(t);
        state.FoundCount = 0;
        if (bits[t] == 0)
            continue;
        Walk walk{state, callbacks, tree, bits[t], types[t].minimumBytes, subfolders};
        walk.Visit(folder, tree.Root(folder));
    }
}

int64_t MinSizeFromText(std::string_view text)
{
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    // One kilobyte below the limit, so that whole * 1024 plus a fraction rounded up to 1024 cannot
    // overflow.
    constexpr int64_t kMaxKilobytes = kMax / 1024 - 1;

    size_t i = 0;
    int64_t whole = 0;
    bool saturated = false;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        whole = whole * 10 + (text[i] - '0');
        if (whole > kMaxKilobytes) {
            saturated = true;
            // Pinning the value keeps the next multiplication by 10 in range however many digits
            // follow; the flag remembers the overflow.
            whole = kMaxKilobytes;
        }
    }
    if (saturated)
        return kMax;

    // The fraction keeps 15 digits exactly (10^15 * 1024 fits in 64 bits);
    // further digits only matter for telling a tie from a value above it.
    uint64_t fraction = 0, scale = 1;
    bool beyond = false;
    if (i < text.size() && text[i] == '.') {
        for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
            if (scale < 1'000'000'000'000'000ULL) {
                fraction = fraction * 10 + static_cast<uint64_t>(text[i] - '0');
                scale *= 10;
            } else if (text[i] != '0') {
                beyond = true;
            }
        }
    }

    const uint64_t product = fraction * 1024;
    uint64_t bytes = product / scale;
    // Doubling the remainder compares it with one half in whole numbers. "0.7" gives 7168 / 10 =
    // 716, remainder 8; 16 exceeds 10, so the result is 717. "0.00146484375" is exactly 1.5 bytes,
    // a tie, and the odd 1 goes up to 2.
    const uint64_t twiceRest = (product % scale) * 2;
    // whole * 1024 is even, so the parity of the total is that of `bytes`.
    if (twiceRest > scale || (twiceRest == scale && (beyond || bytes % 2 == 1)))
        ++bytes;
    return whole * 1024 + static_cast<int64_t>(bytes);
}

}  // namespace marlowen
