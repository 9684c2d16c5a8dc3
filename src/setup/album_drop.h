#pragma once

#include <functional>
#include <string>
#include <vector>

class QMimeData;
class QWidget;

namespace marlowen {

class Form3;
struct Program;
class AlbumListBox;

// Pictures and folders dragged from a file manager join the album as the
// setups window's arrow button adds files: only names that match the file
// list's type pattern, only pictures that pass the completeness check, each
// with its folder, and never beyond the number of entries that may be added.

// The local files and folders a drag carries, as the file system names
// them, in the order of the drag. URLs of other schemes or hosts are left
// out.
std::vector<std::string> DroppedPaths(const QMimeData* data);

// One picture a drop offers: its folder (ending in the separator) and name.
struct DroppedPicture {
    std::string folder;
    std::string name;

    bool operator==(const DroppedPicture&) const = default;
};

// The pictures a drop of `paths` offers, in the drop's order. A file counts
// when its name matches `pattern` (as "*.BMP;*.JPG", without regard to
// case); a folder offers the files the file list would show of it, in that
// order, without going into its subfolders. Anything else, and names that
// are not UTF-8, are left out.
std::vector<DroppedPicture> PicturesFromDrop(const std::vector<std::string>& paths, const std::string& pattern);

// Appends each picture that passes the completeness check to the album
// list, its folder in the new entry's slot, until the album holds as many
// entries as may be added. Returns how many were added.
int AddDroppedPictures(AlbumListBox& list, const std::vector<DroppedPicture>& pictures);

// A drop on the book's pages: the pictures join the album's end, after the
// pages' own entries and before the empty entry the book keeps last. Pages
// that showed no picture of the album (the last spread's empty entry) show
// the entries now at their place; the others stay as they are until the
// album is shown again ("Ok"). The counter counts the new entries at once.
// The setups window's list and file pattern take the pictures.
void DropOnBook(Program& program, Form3& setups, const std::vector<std::string>& paths);

// Makes `target` take drops of local files and folders, as copies (a file
// manager never moves a file into the album), and hands their paths to
// `dropped`. Drags of anything else are refused.
void AcceptFileDrops(QWidget* target, std::function<void(const std::vector<std::string>&)> dropped);

}  // namespace marlowen
