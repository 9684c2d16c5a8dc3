#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace marlowen {

// Whether a picture file may join an album: the ending of its name decides
// its format, without regard to case (format_loader.h: ".jpg", ".jpeg",
// ".png", ...), and the file must pass that format's own check (a GIF ends
// with a block terminator and the trailer, 00 3B; a JPEG with the
// end-of-image marker, FF D9; a BMP always passes). ERR files (the
// fallback picture) always pass. Names no format goes by, files that cannot
// be read, and files of fewer than two bytes do not pass.
bool IsPictureComplete(const std::string& path);

// The same check for the folder walk, which also wants only files larger
// than `minimumBytes`: whether the file at `path` is larger and complete.
// For names a folder listing has just shown to be regular files (or links
// to them), so it opens without looking first and looks at what it opened:
// a pipe or device put in the file's place since is refused, and the open
// of a pipe does not wait. A file no larger than the minimum is not read.
bool IsListedImageLargeAndComplete(const std::string& path, int64_t minimumBytes);

// The endings of every name a picture format goes by (".jpg", ".jpeg",
// ".png", ...), lower case with the dot, in the order of the formats'
// table: what the walks that take every format look for.
std::vector<std::string_view> PictureEndings();

}  // namespace marlowen
