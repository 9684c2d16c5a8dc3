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
// setups window's arrow button adds files: only pictures that pass the
// completeness check, each with its folder, and never beyond the number of
// entries that may be added. A drop takes every format the loaders know,
// not only the file list's three: of BMP, JPEG and GIF, the formats whose
// type boxes are ticked; every other format always.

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
// when a loader goes by its name (without regard to case) and, for BMP,
// JPEG and GIF, when `pattern` (the file list's, as "*.BMP;*.JPG") names
// its format: "*.JPG" takes ".jpeg" and ".jfif" as well. A folder offers
// its own files that count, in the file list's order, without going into
// its subfolders. Anything else, and names that are not UTF-8, are left out.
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
