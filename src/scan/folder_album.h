#pragma once

#include <string>
#include <vector>

#include "album/album_model.h"
#include "scan/scan_folder.h"

namespace marlowen {

// Appends the pictures of a folder tree to `album` as the scanner finds them
// with its options as every opening shows them: BMP, then JPG, then GIF,
// each type in tree order (a folder's own files before its subfolders'),
// every file larger than 0 bytes that passes the completeness check; then,
// in one more walk of the same order, the files whose names match any of
// `otherPatterns` (the other picture formats, "*.PNG", ...) that pass it.
// Symbolic links to folders are not followed; a folder that cannot be read
// adds nothing. The folders stored are `folder` made absolute, each ending
// in the separator.
//
// Stops early, keeping what it added, when `state.StopScan` is set (from
// any thread) or when the album has taken all it may take by adding
// (state.AlbumFull is then set). `yield` runs once per entry of every
// folder listed; it may be empty. Without `subfolders`, only the files of
// `folder` itself are added. Answers the number of entries added.
int AddFolderToAlbum(const std::string& folder, Album& album, ScanState& state,
                     const std::function<void()>& yield = {}, const std::vector<std::string>& otherPatterns = {},
                     bool subfolders = true);

// The patterns of every picture format the loaders know beyond the
// scanner's three types, by the endings the three leave to them ("*.JPEG",
// "*.PNG", "*.HEIC", ...): what AddFolderToAlbum's last walk looks for.
std::vector<std::string> OtherFormatPatterns();

}  // namespace marlowen
