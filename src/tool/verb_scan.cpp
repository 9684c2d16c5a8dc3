// The scan verb: fills an album from a folder tree with the scanner's walk.

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <sstream>
#include <string_view>
#include <vector>

#include "album/album_file.h"
#include "scan/scan_folder.h"
#include "tool/picture_types.h"
#include "tool/verbs.h"

namespace marlowen::tool {

namespace {

constexpr const char* kUsage =
    "usage: marlowen-tool scan ALBUM ROOT [--types bmp,jpg,gif,...] [--min-kb B,J,G,...] [--append]\n";

struct ScanOptions {
    std::string album;
    std::string root;
    // One flag and one minimum per type of PictureTypes(); the scanner's three
    // types by default.
    std::vector<bool> types;
    std::vector<int32_t> minSize;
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

bool ParseTypes(const std::string& text, std::vector<bool>& types)
{
    const std::vector<PictureType>& known = PictureTypes();
    types.assign(known.size(), false);
    const std::vector<std::string> parts = SplitAtCommas(text);
    for (const std::string& part : parts) {
        const std::string word = UpperAscii(part);
        const auto it = std::find_if(known.begin(), known.end(), [&word](const PictureType& type) {
            return std::find(type.words.begin(), type.words.end(), word) != type.words.end();
        });
        if (it == known.end())
            return false;
        types[static_cast<size_t>(it - known.begin())] = true;
    }
    return !parts.empty();
}

// Each size is what a size box may hold: digits with at most one period.
// The scanner's three come first and must be given; the other types' follow
// in their order, and those left out are 0.
bool ParseMinimums(const std::string& text, std::vector<int32_t>& minSize)
{
    const std::vector<std::string> parts = SplitAtCommas(text);
    if (parts.size() < kScanTypeCount || parts.size() > minSize.size())
        return false;
    for (size_t t = 0; t < parts.size(); ++t) {
        const std::string& part = parts[t];
        if (part.empty() || part.find_first_not_of("0123456789.") != std::string::npos ||
            part.find('.') != part.rfind('.'))
            return false;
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

int VerbScan(const VerbArgs& args, std::ostream& out, std::ostream& err)
{
    ScanOptions options;
    const std::vector<PictureType>& known = PictureTypes();
    options.types.assign(known.size(), false);
    std::fill_n(options.types.begin(), kScanTypeCount, true);
    options.minSize.assign(known.size(), 0);
    if (!ParseArgs(args, options)) {
        err << kUsage;
        return 2;
    }

    // The album keeps absolute folders, as the window stores them.
    std::error_code ec;
    const std::filesystem::path root = std::filesystem::absolute(options.root, ec).lexically_normal();
    if (ec || !std::filesystem::is_directory(root, ec)) {
        err << "marlowen-tool: " << options.root << ": not a folder\n";
        return 1;
    }

    Album album;
    if (options.append && std::filesystem::exists(options.album, ec)) {
        int reason = 0;
        if (const AlbumFileError e = ReadAlbumFile(options.album, album, &reason); e != AlbumFileError::None) {
            err << "marlowen-tool: " << options.album << ": " << DescribeAlbumFileError(e, reason)
                << "; nothing to append to\n";
            return 1;
        }
    }
    const int before = album.Count();

    // One walk for every type asked for: each folder is listed once.
    std::vector<ScanType> walked;
    std::vector<size_t> walkedType;
    for (size_t t = 0; t < known.size(); ++t) {
        if (!options.types[t])
            continue;
        walked.push_back({known[t].patterns, options.minSize[t]});
        walkedType.push_back(t);
    }
    ScanState state;
    std::vector<int> found(known.size(), 0);
    const ScanCallbacks callbacks{
        nullptr,
        [&album](const std::string& name, const std::string& folder) {
            return album.Count() < kMaxAddedEntries && album.Append(name, folder);
        },
        [&found, &walkedType](int index, int count) { found[walkedType[static_cast<size_t>(index)]] = count; }};
    ScanTypes(root.string(), walked, state, callbacks);

    // The scanner's three counters always, as its window shows them; the
    // other types' when they were asked for.
    for (size_t t = 0; t < known.size(); ++t)
        if (t < kScanTypeCount || options.types[t])
            out << known[t].name << " " << found[t] << "\n";
    if (state.AlbumFull)
        err << "marlowen-tool: the album is full; the scan stopped adding\n";

    if (album.Count() == 0) {
        err << "marlowen-tool: no image found; " << options.album << " not written\n";
        return 1;
    }
    int reason = 0;
    if (const AlbumFileError e = WriteAlbumFile(options.album, album, &reason); e != AlbumFileError::None) {
        err << "marlowen-tool: " << options.album << ": " << DescribeAlbumFileError(e, reason) << "\n";
        return 1;
    }
    err << "marlowen-tool: " << album.Count() - before << " entries added, " << album.Count()
        << " in " << options.album << "\n";
    return 0;
}

}  // namespace marlowen::tool
