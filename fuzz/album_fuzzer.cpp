// libFuzzer target for the album reader. For each input:
//   bytes -> read; on success: write -> read again -> the two albums are
//   equal, and the written bytes are exactly the bytes the reader used; on
//   failure the album read into is unchanged. The same bytes read from a
//   file give the same outcome.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <sys/mman.h>
#include <unistd.h>

#include "album/album_file.h"

namespace {

using namespace marlowen;

void Check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "album_fuzzer: %s\n", what);
        __builtin_trap();
    }
}

Album Before()
{
    Album a;
    a.Append("before.jpg", "/before/");
    a.EntryFolders(-1) = "/left/";
    a.EntryFolders(7) = "/stale/";
    return a;
}

// The file reader on the same bytes, through a memory-backed file.
AlbumFileError ReadThroughFile(std::string_view bytes, Album& album)
{
    static const int fd = ::memfd_create("album", 0);
    Check(fd >= 0, "memfd_create failed");
    Check(::ftruncate(fd, 0) == 0 && ::pwrite(fd, bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size()),
          "cannot fill the file");
    return ReadAlbumFile("/proc/self/fd/" + std::to_string(fd), album);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const Album before = Before();

    Album album = before;
    std::size_t used = 0;
    const AlbumFileError e = DecodeAlbum(bytes, album, &used);

    Album fromFile = before;
    Check(ReadThroughFile(bytes, fromFile) == e, "the file reader disagrees with the memory reader");
    Check(fromFile == album, "the file reader read another album");

    if (e != AlbumFileError::None) {
        Check(e == AlbumFileError::Damaged, "a failure other than damage");
        Check(album == before, "a failed read changed the album");
        return 0;
    }
    Check(used <= size, "used more bytes than given");
    const std::string written = EncodeAlbum(album);
    Check(written == bytes.substr(0, used), "the written bytes differ from the bytes read");

    Album again = before;
    std::size_t usedAgain = 0;
    Check(DecodeAlbum(written, again, &usedAgain) == AlbumFileError::None, "the written album does not read");
    Check(usedAgain == written.size(), "the written album is not read whole");
    Check(again == album, "the album read back differs");
    return 0;
}
