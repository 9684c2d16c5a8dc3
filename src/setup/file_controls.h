#pragma once

#include <QListWidget>
#include <string>
#include <vector>

namespace marlowen {

// Names of a folder's entries in the order the program lists them: sorted
// without regard to case, as a Windows file system's search returns them.
std::vector<std::string> SortedNames(std::vector<std::string> names);

// Whether a file name matches one of the patterns of a list such as
// "*.BMP;*.JPG" (case does not matter; "*" and "?" are wildcards).
bool MatchesPattern(const std::string& name, const std::string& patterns);

// The folder list: the chosen folder's ancestors, the folder itself and its
// subfolders; a double click (or Enter) opens a folder. `Change` reports a
// new path.
class FolderListBox : public QListWidget {
    Q_OBJECT
public:
    explicit FolderListBox(QWidget* parent = nullptr);

    const std::string& Path() const { return path_; }
    // Returns false, changing nothing, when the folder cannot be read.
    bool SetPath(const std::string& path);

signals:
    void Change();

private:
    void Fill();
    void Open(QListWidgetItem* item);

    std::string path_;
};

// The file list: the files of a folder that match its pattern, several of
// which can be selected at once.
class FileListBox : public QListWidget {
    Q_OBJECT
public:
    explicit FileListBox(QWidget* parent = nullptr);

    const std::string& Path() const { return path_; }
    void SetPath(const std::string& path);
    const std::string& Pattern() const { return pattern_; }
    void SetPattern(const std::string& pattern);
    void Refresh();

    int ListCount() const { return count(); }
    std::string List(int index) const;
    bool Selected(int index) const;
    void SetSelected(int index, bool on);

private:
    std::string path_;
    std::string pattern_ = "*.bmp;*.jpg;*.gif";
};

}  // namespace marlowen
