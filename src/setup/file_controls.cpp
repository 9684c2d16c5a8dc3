/*
 * Fills the folder list and the file list from disk, with the path and pattern helpers they need.
 * The folder list reads a folder before touching its own state: SetPath normalises the path, lists
 * the subfolders, then stores the path, rebuilds the items and reports a changed folder last. The
 * file list keeps a path and a pattern and rebuilds from both when either is set. The two boxes do
 * not call each other; the handler of Change passes the path on. Paths and names are read back
 * from kBytesRole, not from the text shown.
 */
#include "setup/file_controls.h"

#include <QPainter>
#include <QStyle>
#include <QStyledItemDelegate>
#include <algorithm>
#include <filesystem>

#include "album/album_model.h"
#include "scan/folder_tree.h"

namespace marlowen {

namespace fs = std::filesystem;

namespace {

// Item data: the bytes of the path or name exactly as the file system has
// them (the text shown may have lost some), and the folder list's depth.
constexpr int kBytesRole = Qt::UserRole;
constexpr int kDepthRole = Qt::UserRole + 1;

constexpr int kIndentPixels = 10;

QByteArray Bytes(const std::string& s)
{
    return QByteArray(s.data(), static_cast<qsizetype>(s.size()));
}

std::string FromBytes(const QVariant& v)
{
    const QByteArray b = v.toByteArray();
    return std::string(b.constData(), static_cast<size_t>(b.size()));
}

bool Hidden(const std::string& name)
{
    return !name.empty() && name.front() == '.';
}

// Indents each folder by its depth in the chain.
class IndentDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem indented(option);
        // Moving only the left edge narrows the item, so its right end stays inside the list:
        // depth 3 starts 30 pixels in.
        indented.rect.adjust(index.data(kDepthRole).toInt() * kIndentPixels, 0, 0, 0);
        QStyledItemDelegate::paint(painter, indented, index);
    }

};

// The subfolders of a folder that can be listed, in search order; false
// when the folder itself cannot be listed. Links to folders are shown: the
// list only ever opens one folder at a time.
bool ListSubfolders(const std::string& folder, std::vector<std::string>& out)
{
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec)
        return false;
    std::vector<std::pair<std::string, std::string>> found;  // folded name, name
    // An error part-way ends the loop and keeps the folders found so far; only a folder that
    // cannot be opened gives false.
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec)
            break;
        std::string name = it->path().filename().string();
        std::error_code typeError;
        if (Hidden(name) || !IsValidUtf8(name) || !it->is_directory(typeError))
            continue;
        // std::move is just a cast here: the name is moved from inside emplace_back, after
        // FoldCase has read it.
        found.emplace_back(FoldCase(name), std::move(name));
    }
    // Pairs compare by folded name first, then by exact name, so names differing only in case keep
    // a fixed order.
    std::sort(found.begin(), found.end());
    out.clear();
    for (auto& f : found)
        out.push_back(std::move(f.second));
    return true;
}

}  // namespace

std::vector<std::string> SplitPatterns(const std::string& patterns)
{
    std::vector<std::string> out;
    size_t start = 0;
    // In "*.BMP;;*.JPG" the pieces start at 0, 6 and 7; the one at 6 is empty and skipped. The
    // last sets start to 13, past the size of 12, which ends the loop.
    while (start <= patterns.size()) {
        size_t end = patterns.find(';', start);
        if (end == std::string::npos)
            end = patterns.size();
        if (end > start)
            out.push_back(patterns.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

std::vector<std::string> PatternFiles(const std::string& folder, const std::string& patterns)
{
    std::vector<std::string> split = SplitPatterns(patterns);
    std::vector<std::string> names;
    if (split.empty())
        return names;
    // The folder tree marks matches in a 32-bit mask.
    if (split.size() > 32)
        split.resize(32);
    FolderTree tree(std::move(split));
    for (FolderListing::File& file : tree.Root(folder).files)
        if (!Hidden(file.name))
            names.push_back(std::move(file.name));
    return names;
}

std::string NormalFolder(const std::string& path)
{
    std::error_code ec;
    fs::path p(path);
    if (p.is_relative()) {
        const fs::path absolute = fs::absolute(p, ec);
        if (!ec)
            p = absolute;
    }
    // Works on the text alone, so links are not resolved: "/a/../b/" becomes "/b/", and the loop
    // below makes it "/b".
    std::string s = p.lexically_normal().string();
    while (s.size() > 1 && s.back() == '/')
        s.pop_back();
    return s;
}

FolderListBox::FolderListBox(QWidget* parent) : QListWidget(parent)
{
    // A view does not own its delegate; the parent given here is what deletes it.
    setItemDelegate(new IndentDelegate(this));
    // Long names are cut short with an ellipsis rather than scrolled to.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTextElideMode(Qt::ElideRight);
    connect(this, &QListWidget::itemActivated, this, &FolderListBox::Open);
}

bool FolderListBox::SetPath(const std::string& path)
{
    if (path.empty())
        return false;
    const std::string folder = NormalFolder(path);
    std::vector<std::string> subfolders;
    if (!ListSubfolders(folder, subfolders))
        return false;
    const bool changed = folder != path_;
    // Fill builds the chain and the subfolder paths from path_, so it must be set first.
    path_ = folder;
    Fill(subfolders);
    if (changed)
        emit Change();
    return true;
}

std::string FolderListBox::ItemPath(int row) const
{
    const QListWidgetItem* it = item(row);
    return it ? FromBytes(it->data(kBytesRole)) : std::string();
}

void FolderListBox::Fill(const std::vector<std::string>& subfolders)
{
    clear();
    std::vector<fs::path> chain;
    // For "/a/b" the chain becomes "/", "/a", "/a/b". The root is its own parent, so without the
    // break this would never end.
    for (fs::path p(path_);; p = p.parent_path()) {
        chain.insert(chain.begin(), p);
        if (!p.has_relative_path())
            break;
    }
    const QIcon open = style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closed = style()->standardIcon(QStyle::SP_DirClosedIcon);
    auto add = [this](const QIcon& icon, const std::string& label, const std::string& path, int depth) {
        auto* item = new QListWidgetItem(icon, QString::fromStdString(label), this);
        item->setData(kBytesRole, Bytes(path));
        item->setData(kDepthRole, depth);
    };
    int depth = 0;
    for (const fs::path& p : chain) {
        // The root has no filename, so its whole path is the label.
        add(open, depth == 0 ? p.string() : p.filename().string(), p.string(), depth);
        ++depth;
    }
    // Taken before the subfolders are added, while the chosen folder is still the last row: 2 for
    // "/a/b", whose subfolders get depth 3.
    const int current = count() - 1;
    setCurrentRow(current);
    for (const std::string& name : subfolders)
        add(closed, name, (fs::path(path_) / name).string(), depth);
    // The chosen folder's parent at the top: the folder, then what it holds.
    scrollToItem(item(std::max(0, current - 1)), QAbstractItemView::PositionAtTop);
}

void FolderListBox::Open(QListWidgetItem* item)
{
    // FromBytes copies the path out first, because SetPath clears the list and deletes this item.
    // If the folder cannot be listed, the list stays as it is.
    if (item)
        SetPath(FromBytes(item->data(kBytesRole)));
}

FileListBox::FileListBox(QWidget* parent) : QListWidget(parent)
{
    setSelectionMode(QAbstractItemView::MultiSelection);
}

void FileListBox::SetPath(const std::string& path)
{
    path_ = path;
    Refresh();
}

void FileListBox::SetPattern(const std::string& pattern)
{
    pattern_ = pattern;
    Refresh();
}

void FileListBox::Refresh()
{
    clear();
    if (path_.empty())
        return;
    // PatternFiles expects the folder to end in a separator, which the stored path may lack.
    for (const std::string& name : PatternFiles(WithTrailingSeparator(path_), pattern_)) {
        auto* item = new QListWidgetItem(QString::fromStdString(name), this);
        item->setData(kBytesRole, Bytes(name));
    }
}

std::string FileListBox::List(int index) const
{
    const QListWidgetItem* it = item(index);
    return it ? FromBytes(it->data(kBytesRole)) : std::string();
}

bool FileListBox::Selected(int index) const
{
    // A row outside the list has no item and counts as not selected.
    const QListWidgetItem* it = item(index);
    return it && it->isSelected();
}

void FileListBox::SetSelected(int index, bool on)
{
    if (QListWidgetItem* it = item(index))
        it->setSelected(on);
}

}  // namespace marlowen
