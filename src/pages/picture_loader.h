#pragma once

#include <QImage>
#include <string>

namespace marlowen {

class Canvas;

// Reads a BMP, JPEG or GIF (first frame) file, deciding the format by the
// file's content. A null image means the file could not be read.
QImage ReadPicture(const std::string& path);

// Puts the image at `path` into `target` as its picture. An empty path
// leaves the target without a picture and is not a failure. When the image
// cannot be read, `path` itself becomes the fallback picture's path and that
// picture is loaded instead; if even the fallback cannot be read the target
// is left without a picture (there is no further retry). Returns whether the
// target holds a picture.
bool LoadImageFile(Canvas& target, std::string& path);

}  // namespace marlowen
