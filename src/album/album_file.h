#pragma once

#include <string>
#include <string_view>

#include "album/album_model.h"

namespace marlowen {

// The .alb file, little-endian, no magic number:
//
//   int16   N - 1            number of entries minus one
//   32770 x text record      EntryFolders, slot -1 first
//   N     x text record      the names, entry 0 first
//   ...                      anything after the names is ignored
//
// A text record is a uint16 byte count followed by that many bytes (UTF-8
// here), no terminator. Two entries a.jpg in /P/ and b.gif in /Q/ with every
// other slot empty:
//
//   01 00 | 00 00 | 03 00 '/P/' | 03 00 '/Q/' | 32767 x (00 00)
//         | 05 00 'a.jpg' | 05 00 'b.gif'
//
// The folder block is always 32770 records long, so an empty one is 65540
// bytes.

enum class AlbumFileError {
    None,
    CannotOpen,
    Damaged,    // too short for its fields, a count below zero or above 32767 entries
    CannotWrite,
    Empty,      // nothing to save
    TooLong,    // a text longer than a record can hold
};

// Reads the whole album. On failure `album` is left as it was. Only a
// regular file is read: a pipe or a device is refused at once. When
// `systemError` is given it gets the system's reason for CannotOpen (errno),
// else 0.
AlbumFileError ReadAlbumFile(const std::string& path, Album& album, int* systemError = nullptr);

// Writes the album to a temporary file in the album's folder, flushes it to
// disk and renames it over the album, so a failure or a crash half-way never
// loses the old album and leaves no stray file for long. The new file keeps
// the old one's permissions, and its owner and group as far as the system
// lets this user. An album the user may not write is refused (EACCES), as
// writing it in place would be; one the user may write in a folder that
// takes no new file is written in place, the only save a crash can leave
// half-written. A symbolic link is followed: the album it points to is
// replaced and the link stays. A file with other hard links gets a new file
// under this name (the other names keep the old album): crash safety comes
// first. An album without entries is not written. `systemError` gets the
// system's reason for CannotWrite.
AlbumFileError WriteAlbumFile(const std::string& path, const Album& album, int* systemError = nullptr);

// The bytes of the file, for the writer and for tests.
std::string EncodeAlbum(const Album& album);

// Reads an album from bytes, as ReadAlbumFile reads a file; on success
// `used` gets the number of bytes the album took (any after it are ignored).
AlbumFileError DecodeAlbum(std::string_view bytes, Album& album, size_t* used = nullptr);

// Tests turn this off to try the named temporaries that file systems
// without unnamed files (O_TMPFILE) get. On by default.
void AllowUnnamedSaveTemporaries(bool allowed);

// One line for the user: what failed and why, e.g. "cannot write the album:
// read-only file system".
std::string DescribeAlbumFileError(AlbumFileError e, int systemError);

}  // namespace marlowen
