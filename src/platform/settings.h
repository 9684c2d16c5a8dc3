#pragma once

#include <string>

namespace marlowen {

// The per-user setting that remembers the album last opened or saved:
// organisation and application "Brisvane", group "Album", key "Last".
std::string ReadLastAlbum();
void WriteLastAlbum(const std::string& path);

}  // namespace marlowen
