#pragma once

#include <cstdint>
#include <string>

namespace marlowen {

// Whether an image file may join an album: GIFs must end with a block
// terminator and the trailer (00 3B), JPGs with the end-of-image marker
// (FF D9); BMP and ERR files always pass. The ending of the name decides the
// type, without regard to case. Files that cannot be read, or hold fewer
// than two bytes, do not pass, whatever their type.
bool IsImageComplete(const std::string& path);

// The same check for the folder walk, which also wants only files larger
// than `minimumBytes`: whether the file at `path` is larger and complete.
// For names a folder listing has just shown to be regular files (or links
// to them), so it opens without looking first and looks at what it opened:
// a pipe or device put in the file's place since is refused, and the open
// of a pipe does not wait. A file no larger than the minimum is not read.
bool IsListedImageLargeAndComplete(const std::string& path, int64_t minimumBytes);

}  // namespace marlowen
