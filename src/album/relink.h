#pragma once

#include <functional>
#include <string>

#include "album/album_model.h"

namespace marlowen {

// Points the entries of a folder that was moved or renamed at its new place.
// Every entry whose folder is `oldFolder` or lies below it, and whose file
// exists at the same place under `newFolder`, gets the folder under
// `newFolder` instead; other entries, and the slots beyond the entry count,
// are left as they were. Folders are compared as they are stored, each
// ending in the separator; the two given get one when they lack it.
// `isFile` says whether a path names a file (a test may give its own).
// Answers how many entries were re-pointed.
int RelinkFolder(Album& album, std::string oldFolder, std::string newFolder,
                 const std::function<bool(const std::string& path)>& isFile);

// Whether `path` names a regular file, following links; errors answer no.
bool IsRegularFile(const std::string& path);

}  // namespace marlowen
