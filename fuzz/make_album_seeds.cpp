// Writes the album fuzzer's seeds into the folder given: a few albums as the
// program saves them, and some damaged ones.
#include <cstdio>
#include <fstream>
#include <string>

#include "album/album_file.h"

using namespace marlowen;

namespace {

// Each seed is an album filled in memory, turned into bytes by EncodeAlbum and passed to Put. The
// folder given must already exist, as nothing here creates it.
void Put(const std::string& folder, const std::string& name, const std::string& bytes)
{
    std::ofstream(folder + "/" + name, std::ios::binary) << bytes;
}

}  // namespace

int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: album_fuzz_seeds FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];

    Album one;
    one.Append("IMG_0001.JPG", "/home/someone/Pictures/");
    Put(folder, "one.alb", EncodeAlbum(one));

    Album worked;
    worked.Append("a.jpg", "C:\\P\\");
    worked.Append("b.gif", "C:\\Q\\");
    Put(folder, "worked.alb", EncodeAlbum(worked));
    // Decoding stops after the last name, so this input reads successfully with fewer bytes used
    // than given.
    Put(folder, "tail.alb", EncodeAlbum(worked) + "old tail of a longer album");

    Album stale;
    stale.Append("été.jpg", "/home/ana/Fotos/");
    // The album has one name, but folder records are written for every slot whatever the count, so
    // these three are stored too.
    stale.EntryFolders(-1) = "/left/over/";
    stale.EntryFolders(7) = "/stale/";
    stale.EntryFolders(32768) = "/last/slot/";
    Put(folder, "stale.alb", EncodeAlbum(stale));

    Album several;
    for (int i = 0; i < 40; ++i)
        several.Append("photo" + std::to_string(i) + ".jpg", "/trip/day-" + std::to_string(i / 10) + "/");
    Put(folder, "several.alb", EncodeAlbum(several));

    // The count is stored as N - 1, here -1 (bytes FF FF). WriteAlbumFile refuses an empty album,
    // but the decoder takes one.
    Put(folder, "empty.alb", EncodeAlbum(Album{}));
    // The folder records alone fill over 65,000 bytes, so this cut ends among them and the decoder
    // reports damage.
    Put(folder, "short.alb", EncodeAlbum(worked).substr(0, 30000));
    return 0;
}
