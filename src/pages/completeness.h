#pragma once

#include <string>

namespace marlowen {

// Whether an image file may join an album: GIFs must end with a block
// terminator and the trailer (00 3B), JPGs with the end-of-image marker
// (FF D9); BMP and ERR files always pass. The ending of the name decides the
// type, without regard to case. Files that cannot be read, or hold fewer
// than two bytes, do not pass, whatever their type.
bool IsImageComplete(const std::string& path);

}  // namespace marlowen
