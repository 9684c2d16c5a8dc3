#pragma once

#include <string>
#include <vector>

namespace marlowen {

// The per-user setting that remembers the album last opened or saved:
// organisation and application "Brisvane", group "Album", key "Last".
std::string ReadLastAlbum();
void WriteLastAlbum(const std::string& path);

// The seconds a slideshow waits between two turns, beside "Last" (group
// "Book", key "SlideshowSeconds"); `fallback` when none is kept.
int ReadSlideshowSeconds(int fallback);
void WriteSlideshowSeconds(int seconds);

// The book as the user left it, kept under "Book" beside the slideshow's
// wait: its size in resize steps from the size it first opens at, its
// place on the screen, "Aspect Rate" and the roll step.
struct BookLook {
    int widerSteps = 0;   // steps wider (Shift+Right) less steps narrower
    int tallerSteps = 0;  // steps taller (Shift+Down) less steps lower
    bool placed = false;  // whether a place is kept
    int left = 0;         // screen pixels
    int top = 0;
    bool aspectRate = false;
    int rollStep = 5;

    bool operator==(const BookLook&) const = default;
};

// The spread an album was left at: the entry on its right page, which the
// counter shows, keyed by the album's file.
struct AlbumSpread {
    std::string album;
    int index = 0;

    bool operator==(const AlbumSpread&) const = default;
};

// Reads what is kept; a value missing or not a number keeps the default
// of BookLook. The spreads come most recently shown first.
BookLook ReadBookLook();
std::vector<AlbumSpread> ReadAlbumSpreads();
// Writes the book's look and the whole list of spreads (group "Spreads")
// in one go.
void WriteBookMemory(const BookLook& look, const std::vector<AlbumSpread>& spreads);

}  // namespace marlowen
