// The scan verb: fills an album from a folder tree with the scanner's walk.

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <sstream>

#include "album/album_file.h"
#include "scan/scan_folder.h"
#include "tool/verbs.h"

namespace marlowen::tool {

namespace {

constexpr const char* kUsage =
    "usage: marlowen-tool scan ALBUM ROOT [--types bmp,jpg,gif] [--min-kb B,J,G] [--append]\n";

// The defaults stand for options not given: all types, no minimum size and a new album. Both
// arrays are indexed by scan type, in the order of kScanTypeNames, and the sizes are in bytes.
struct ScanOptions {
    std::string album;
    std::string root;
    std::array<bool, kScanTypeCount> types{true, true, true};
    std::array<int32_t, kScanTypeCount> minSize{};
    bool append = false;
};

// Keeps empty parts so that the callers can count and refuse them. getline yields nothing after a
// final comma, so that last empty part is added by hand: "10,," gives "10", "" and "", while an
// empty text gives no parts.
std::vector<std::string> SplitAtCommas(const std::string& text)
{
    std::vector<std::string> parts;
    std::stringstream in(text);
    std::string part;
    while (std::getline(in, part, ','))
        parts.push_back(part);
    if (!text.empty() && text.back() == ',')
        parts.emplace_back();
    return parts;
}

// The list replaces the default instead of adding to it: "gif,bmp" switches jpg off. On failure
// `types` may be half filled, which is harmless only because the caller then gives up on the
// options.
bool ParseTypes(const std::string& text, std::array<bool, kScanTypeCount>& types)
{
    types.fill(false);
    const std::vector<std::string> parts = SplitAtCommas(text);
    for (std::string part : parts) {
        // toupper is undefined for negative values, which a plain char may hold for bytes above
        // 127, hence the cast to unsigned char.
        for (char& c : part)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        const auto it = std::find(kScanTypeNames.begin(), kScanTypeNames.end(), part);
        if (it == kScanTypeNames.end())
            return false;
        types[static_cast<size_t>(it - kScanTypeNames.begin())] = true;
    }
    return !parts.empty();
}

// Each size is what a size box may hold: digits with at most one period.
bool ParseMinimums(const std::string& text, std::array<int32_t, kScanTypeCount>& minSize)
{
    // One size for each type is required, none may be left out: "1,2" has too few parts, and "4,,"
    // has enough but fails the test for empty ones.
    const std::vector<std::string> parts = SplitAtCommas(text);
    if (parts.size() != kScanTypeCount)
        return false;
    for (size_t t = 0; t < parts.size(); ++t) {
        const std::string& part = parts[t];
        if (part.empty() || part.find_first_not_of("0123456789.") != std::string::npos ||
            part.find('.') != part.rfind('.'))
            return false;
        // Compared in 64 bits before narrowing, so a size too large for int32_t is refused instead
        // of wrapping.
        const int64_t bytes = MinSizeFromText(part);
        if (bytes > std::numeric_limits<int32_t>::max())
            return false;
        minSize[t] = static_cast<int32_t>(bytes);
    }
    return true;
}

// Options and the two paths may come in any order. Returns false on wrong usage, when `options`
// may be partly filled and must not be used.
bool ParseArgs(const VerbArgs& args, ScanOptions& options)
{
    std::vector<std::string> positional;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Accepts both "--types jpg" and "--types=jpg". The first form advances `i` past the
        // value, so the loop doesn't take it for a path. `--types` as the last argument matches
        // neither form and ends up refused as an unknown option.
        auto value = [&](const std::string& name, std::string& out) {
            if (arg == name && i + 1 < args.size()) {
                out = args[++i];
                return true;
            }
            if (arg.rfind(name + "=", 0) == 0) {
                out = arg.substr(name.size() + 1);
                return true;
            }
            return false;
        };
        std::string text;
        if (arg == "--append") {
            options.append = true;
        } else if (value("--types", text)) {
            if (!ParseTypes(text, options.types))
                return false;
        } else if (value("--min-kb", text)) {
            if (!ParseMinimums(text, options.minSize))
                return false;
        } else if (arg.rfind("--", 0) == 0) {
            // Must come after the known options, since it refuses whatever else begins with two
            // dashes. A path that begins so can be given as "./--name".
            return false;
        } else {
            positional.push_back(arg);
        }
    }
    if (positional.size() != 2 || positional[0].empty() || positional[1].empty())
        return false;
    options.album = positional[0];
    options.root = positional[1];
    return true;
}

}  // namespace

// Checks the arguments and the root, loads the old album when appending, scans into memory and
// writes the file last. A failure before the write leaves an existing album file untouched.
int VerbScan(const VerbArgs& args, std::ostream& out, std::ostream& err)
{
    ScanOptions options;
    if (!ParseArgs(args, options)) {
        err << kUsage;
        return 2;
    }

    // The album keeps absolute folders, as the window stores them.
    std::error_code ec;
    // From /home/a, "../pics/./x" is stored as /home/pics/x: the dots are resolved in the text,
    // without following links.
    const std::filesystem::path root = std::filesystem::absolute(options.root, ec).lexically_normal();
    if (ec || !std::filesystem::is_directory(root, ec)) {
        err << "marlowen-tool: " << options.root << ": not a folder\n";
        return 1;
    }

    Album album;
    // Appending to an album that doesn't exist yet starts from an empty one and creates it. One
    // that exists but can't be read ends the run, so it isn't overwritten.
    if (options.append && std::filesystem::exists(options.album, ec)) {
        int reason = 0;
        if (const AlbumFileError e = ReadAlbumFile(options.album, album, &reason); e != AlbumFileError::None) {
            err << "marlowen-tool: " << options.album << ": " << DescribeAlbumFileError(e, reason)
                << "; nothing to append to\n";
            return 1;
        }
    }
    const int before = album.Count();

    ScanState state;
    state.MinSize = options.minSize;
    std::array<int, kScanTypeCount> found{};
    // The callbacks tie the walk to this album: the second adds one picture and answers false when
    // there is no room, the third keeps the latest count reported for a type.
    const ScanCallbacks callbacks{
        nullptr,
        [&album](const std::string& name, const std::string& folder) {
            return album.Count() < kMaxAddedEntries && album.Append(name, folder);
        },
        [&found](int type, int count) { found[static_cast<size_t>(type)] = count; }};
    ScanAllTypes(root.string(), [&options](int type) { return options.types[static_cast<size_t>(type)]; },
                 state, callbacks);

    // Each type gets a line, in a fixed order; one for which no count was reported prints 0.
    for (int t = 0; t < kScanTypeCount; ++t)
        out << kScanTypeNames[static_cast<size_t>(t)] << " " << found[static_cast<size_t>(t)] << "\n";
    if (state.AlbumFull)
        err << "marlowen-tool: the album is full; the scan stopped adding\n";

    // This looks at the total, not at what was added: appending to an album with entries writes it
    // again even if the scan found nothing new.
    if (album.Count() == 0) {
        err << "marlowen-tool: no image found; " << options.album << " not written\n";
        return 1;
    }
    int reason = 0;
    if (const AlbumFileError e = WriteAlbumFile(options.album, album, &reason); e != AlbumFileError::None) {
        err << "marlowen-tool: " << options.album << ": " << DescribeAlbumFileError(e, reason) << "\n";
        return 1;
    }
    // With 12 entries before and 15 after, this reports 3 added and 15 in the album.
    err << "marlowen-tool: " << album.Count() - before << " entries added, " << album.Count()
        << " in " << options.album << "\n";
    return 0;
}

}  // namespace marlowen::tool
