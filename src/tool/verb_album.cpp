// The album verbs: list, create, check, relink.

#include <cctype>
#include <filesystem>

#include "album/album_file.h"
#include "album/relink.h"
#include "formats/completeness.h"
#include "formats/format_loader.h"
#include "scan/folder_album.h"
#include "tool/picture_types.h"
#include "tool/verbs.h"

namespace marlowen::tool {

namespace {

// A path as one line of text that reads back to the same bytes: a
// backslash, NUL, newline, carriage return and tab are written as \\, \0,
// \n, \r and \t, the other control bytes as \xHH; every other byte as it is.
std::string EscapedPath(const std::string& path)
{
    std::string line;
    line.reserve(path.size());
    constexpr char kHex[] = "0123456789abcdef";
    for (const char ch : path) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '\\': line += "\\\\"; break;
        case '\0': line += "\\0"; break;
        case '\n': line += "\\n"; break;
        case '\r': line += "\\r"; break;
        case '\t': line += "\\t"; break;
        default:
            if (c < 0x20 || c == 0x7F) {
                line += "\\x";
                line += kHex[c >> 4];
                line += kHex[c & 15];
            } else {
                line += ch;
            }
        }
    }
    return line;
}

}  // namespace

int VerbList(const VerbArgs& args, std::ostream& out, std::ostream& err)
{
    if (args.size() != 1) {
        err << "usage: marlowen-tool list ALBUM\n";
        return 2;
    }
    Album album;
    int reason = 0;
    if (const AlbumFileError e = ReadAlbumFile(args[0], album, &reason); e != AlbumFileError::None) {
        err << "marlowen-tool: " << args[0] << ": " << DescribeAlbumFileError(e, reason) << "\n";
        return 1;
    }
    for (int i = 0; i < album.Count(); ++i)
        out << EscapedPath(album.FullPath(i)) << "\n";
    return 0;
}

int VerbCreate(const VerbArgs& args, std::ostream&, std::ostream& err)
{
    if (args.size() < 2) {
        err << "usage: marlowen-tool create ALBUM FILE|FOLDER...\n";
        return 2;
    }
    Album album;
    for (size_t i = 1; i < args.size(); ++i) {
        std::error_code ec;
        if (std::filesystem::is_directory(args[i], ec)) {
            // A folder adds its pictures as a book of it shows them: as the
            // scanner finds them, then those of the other formats.
            ScanState state;
            if (AddFolderToAlbum(args[i], album, state, {}, OtherFormatPatterns()) == 0 && !state.AlbumFull)
                err << "marlowen-tool: no complete image in the folder " << args[i] << "\n";
            if (state.AlbumFull) {
                err << "marlowen-tool: the album is full; skipped the rest from " << args[i] << "\n";
                break;
            }
            continue;
        }
        const std::filesystem::path file = std::filesystem::absolute(args[i]);
        if (!IsPictureComplete(file.string())) {
            err << "marlowen-tool: skipped, not a complete image: " << args[i] << "\n";
            continue;
        }
        if (album.Count() >= kMaxAddedEntries ||
            !album.Append(file.filename().string(), WithTrailingSeparator(file.parent_path().string()))) {
            err << "marlowen-tool: the album is full; skipped the rest from " << args[i] << "\n";
            break;
        }
    }
    if (album.Count() == 0) {
        err << "marlowen-tool: no complete image given; nothing written\n";
        return 1;
    }
    int reason = 0;
    if (const AlbumFileError e = WriteAlbumFile(args[0], album, &reason); e != AlbumFileError::None) {
        err << "marlowen-tool: " << args[0] << ": " << DescribeAlbumFileError(e, reason) << "\n";
        return 1;
    }
    err << "marlowen-tool: " << album.Count() << " entries written to " << args[0] << "\n";
    return 0;
}

namespace {

// Whether an album takes files of this name's type at all: every format a
// loader goes by (BMP, JPEG by any of its names, GIF, PNG, WebP, HEIF,
// AVIF), and the fallback picture's ERR. A text file may be whole, but no
// album takes it.
bool IsAlbumType(const std::string& file)
{
    if (LoaderNamed(file))
        return true;
    std::string ending = std::filesystem::path(file).extension().string();
    for (char& c : ending)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ending == ".err";
}

}  // namespace

int VerbCheck(const VerbArgs& args, std::ostream& out, std::ostream& err)
{
    if (args.empty()) {
        err << "usage: marlowen-tool check FILE...\n";
        return 2;
    }
    for (const std::string& file : args) {
        const char* answer = !IsAlbumType(file) ? "unsupported " : IsPictureComplete(file) ? "complete " : "incomplete ";
        out << answer << file << "\n";
    }
    return 0;
}

}  // namespace marlowen::tool

namespace marlowen::tool {

int VerbRelink(const VerbArgs& args, std::ostream& out, std::ostream& err)
{
    if (args.size() != 3) {
        err << "usage: marlowen-tool relink ALBUM OLD-FOLDER NEW-FOLDER\n";
        return 2;
    }
    const std::string& path = args[0];
    std::error_code ec;
    if (!std::filesystem::is_directory(args[2], ec)) {
        err << "marlowen-tool: " << args[2] << ": not a folder\n";
        return 1;
    }
    Album album;
    int reason = 0;
    if (const AlbumFileError e = ReadAlbumFile(path, album, &reason); e != AlbumFileError::None) {
        err << "marlowen-tool: " << path << ": " << DescribeAlbumFileError(e, reason) << "\n";
        return 1;
    }
    // The album stores whole paths; folders given from here are made whole.
    const auto whole = [](const std::string& folder) {
        std::error_code ignored;
        return std::filesystem::absolute(folder, ignored).lexically_normal().string();
    };
    const int relinked = RelinkFolder(album, whole(args[1]), whole(args[2]), IsRegularFile);
    // An album with nothing to re-point is left as it is, file and all.
    if (relinked > 0) {
        if (const AlbumFileError e = WriteAlbumFile(path, album, &reason); e != AlbumFileError::None) {
            err << "marlowen-tool: " << path << ": " << DescribeAlbumFileError(e, reason) << "\n";
            return 1;
        }
    }
    out << relinked << (relinked == 1 ? " entry" : " entries") << " re-pointed\n";
    return 0;
}

}  // namespace marlowen::tool
