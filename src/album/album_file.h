#pragma once

#include <string>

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

// Reads the whole album. On failure `album` is left as it was.
AlbumFileError ReadAlbumFile(const std::string& path, Album& album);

// Writes the album to a temporary file beside `path`, flushes it to disk and
// renames it over `path`, so a failure half-way never loses the old album.
// An album without entries is not written.
AlbumFileError WriteAlbumFile(const std::string& path, const Album& album);

// The bytes of the file, for the writer and for tests.
std::string EncodeAlbum(const Album& album);

}  // namespace marlowen
