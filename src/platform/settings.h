#pragma once

#include <string>

namespace marlowen {

// The per-user setting that remembers the album last opened or saved:
// organisation and application "Brisvane", group "Album", key "Last".
std::string ReadLastAlbum();
void WriteLastAlbum(const std::string& path);

// The seconds a slideshow waits between two turns, beside "Last" (group
// "Book", key "SlideshowSeconds"); `fallback` when none is kept.
int ReadSlideshowSeconds(int fallback);
void WriteSlideshowSeconds(int seconds);

}  // namespace marlowen
