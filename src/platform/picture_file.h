#pragma once

#include <QFile>
#include <string>

namespace marlowen {

// Opens `file` on `path` for reading when the path names a regular file,
// the way OpenRegularFile does: a pipe, a device or a socket is refused at
// once and never blocks, and a path holding a NUL byte names no file. For
// Qt readers (QImageReader) of pictures the user named.
bool OpenRegularFile(QFile& file, const std::string& path);

}  // namespace marlowen
