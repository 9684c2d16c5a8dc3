// Writes a copy of an album whose pictures have moved: every folder that
// lies in FROM is re-pointed into TO. The install uses it for the demo
// album, which the build makes with the pictures' build-tree folders.
//
// usage: marlowen-relocate-album IN.alb OUT.alb FROM TO [STAGE]
//
// Every entry must end up in TO. With STAGE, the pictures are looked for
// under that folder (the DESTDIR of a staged install) and each must pass
// the completeness check there, as it did when the album was made.

#include <filesystem>
#include <iostream>
#include <string>

#include "album/album_file.h"
#include "formats/completeness.h"

namespace {

bool StartsWith(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

int main(int argc, char* argv[])
{
    if (argc != 5 && argc != 6) {
        std::cerr << "usage: marlowen-relocate-album IN.alb OUT.alb FROM TO [STAGE]\n";
        return 2;
    }
    const std::string in = argv[1];
    const std::string out = argv[2];
    const std::string from = marlowen::WithTrailingSeparator(argv[3]);
    const std::string to = marlowen::WithTrailingSeparator(argv[4]);
    const std::string stage = argc == 6 ? argv[5] : "";

    marlowen::Album album;
    if (marlowen::ReadAlbumFile(in, album) != marlowen::AlbumFileError::None) {
        std::cerr << "marlowen-relocate-album: cannot read " << in << "\n";
        return 1;
    }
    for (std::string& folder : album.EntryFolders.Slots())
        if (StartsWith(folder, from))
            folder = to + folder.substr(from.size());

    for (int i = 0; i < album.Count(); ++i) {
        const std::string path = album.FullPath(i);
        if (!StartsWith(path, to)) {
            std::cerr << "marlowen-relocate-album: " << path << " lies outside " << from << "\n";
            return 1;
        }
        if (!stage.empty() && !marlowen::IsPictureComplete(stage + path)) {
            std::cerr << "marlowen-relocate-album: " << stage + path << " is missing or incomplete\n";
            return 1;
        }
    }

    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(out).parent_path(), ec);
    if (marlowen::WriteAlbumFile(out, album) != marlowen::AlbumFileError::None) {
        std::cerr << "marlowen-relocate-album: cannot write " << out << "\n";
        return 1;
    }
    return 0;
}
