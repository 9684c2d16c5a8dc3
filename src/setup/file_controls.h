#pragma once

#include <QListWidget>
#include <string>
#include <vector>

namespace marlowen {

// The patterns of a list such as "*.BMP;*.JPG", empty ones left out.
std::vector<std::string> SplitPatterns(const std::string& patterns);

// The files of a folder (a path ending in the separator) whose names match
// a pattern list such as "*.BMP;*.JPG", in the order a folder search gives
// them, hidden files left out: what the file list shows of the folder.
std::vector<std::string> PatternFiles(const std::string& folder, const std::string& patterns);

// A folder without its trailing separator, made absolute and normal; the
// root stays "/".
std::string NormalFolder(const std::string& path);

// The folder list: the chain of folders from the root down to the chosen
// one, then the chosen folder's subfolders, sorted as the file list sorts
// names. A double click (or Enter) opens a folder; `Change` reports every new
// path. Hidden folders (names starting with ".") are not listed.
class FolderListBox : public QListWidget {
    Q_OBJECT
public:
    explicit FolderListBox(QWidget* parent = nullptr);

    // The chosen folder, without a trailing separator except for the root.
    const std::string& Path() const { return path_; }
    // Returns false, changing nothing, when the folder cannot be listed.
    bool SetPath(const std::string& path);

    // The folder an item stands for.
    std::string ItemPath(int row) const;

signals:
    void Change();

private:
    void Fill(const std::vector<std::string>& subfolders);
    void Open(QListWidgetItem* item);

    std::string path_;
};

// The file list: the files of a folder whose names match its pattern, in
// the order a folder search returns them (case does not matter), several of
// which can be selected at once: a click or the space bar selects or
// deselects one file. An empty pattern lists nothing.
class FileListBox : public QListWidget {
    Q_OBJECT
public:
    explicit FileListBox(QWidget* parent = nullptr);

    const std::string& Path() const { return path_; }
    void SetPath(const std::string& path);
    const std::string& Pattern() const { return pattern_; }
    void SetPattern(const std::string& pattern);
    // Lists the folder again; the selection is lost.
    void Refresh();

    int ListCount() const { return count(); }
    // The file name exactly as the folder holds it.
    std::string List(int index) const;
    bool Selected(int index) const;
    void SetSelected(int index, bool on);

private:
    std::string path_;
    std::string pattern_ = "*.bmp;*.jpg;*.gif";
};

}  // namespace marlowen
