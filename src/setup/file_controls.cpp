#include "setup/file_controls.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cctype>
#include <filesystem>

namespace marlowen {

namespace {

std::string Lower(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool Wildcard(const char* p, const char* s)
{
    // Iterative match with backtracking to the last "*".
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*s) {
        if (*p == '?' || *p == *s) {
            ++p;
            ++s;
        } else if (*p == '*') {
            star = p++;
            resume = s;
        } else if (star) {
            p = star + 1;
            s = ++resume;
        } else {
            return false;
        }
    }
    while (*p == '*')
        ++p;
    return *p == '\0';
}

std::string ParentOf(const std::string& path)
{
    const std::filesystem::path p(path);
    return p.has_parent_path() ? p.parent_path().string() : path;
}

}  // namespace

std::vector<std::string> SortedNames(std::vector<std::string> names)
{
    std::stable_sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        const std::string la = Lower(a), lb = Lower(b);
        return la != lb ? la < lb : a < b;
    });
    return names;
}

bool MatchesPattern(const std::string& name, const std::string& patterns)
{
    const std::string lname = Lower(name);
    size_t start = 0;
    while (start <= patterns.size()) {
        size_t end = patterns.find(';', start);
        if (end == std::string::npos)
            end = patterns.size();
        const std::string one = Lower(patterns.substr(start, end - start));
        if (!one.empty() && Wildcard(one.c_str(), lname.c_str()))
            return true;
        start = end + 1;
    }
    return false;
}

FolderListBox::FolderListBox(QWidget* parent) : QListWidget(parent)
{
    connect(this, &QListWidget::itemActivated, this, &FolderListBox::Open);
}

bool FolderListBox::SetPath(const std::string& path)
{
    QDir dir(QString::fromStdString(path));
    if (path.empty() || !dir.exists() || !dir.isReadable())
        return false;
    std::string clean = QDir::cleanPath(dir.absolutePath()).toStdString();
    if (clean == path_)
        return true;
    path_ = clean;
    Fill();
    emit Change();
    return true;
}

void FolderListBox::Fill()
{
    clear();
    // The chain of open folders from the root down, indented, then the
    // subfolders of the chosen one.
    std::vector<std::string> chain;
    for (std::string p = path_;; p = ParentOf(p)) {
        chain.insert(chain.begin(), p);
        if (ParentOf(p) == p)
            break;
    }
    int depth = 0;
    for (const std::string& p : chain) {
        const std::string name = depth == 0 ? p : std::filesystem::path(p).filename().string();
        auto* item = new QListWidgetItem(QString(depth * 2, ' ') + "\U0001F4C2 " + QString::fromStdString(name), this);
        item->setData(Qt::UserRole, QString::fromStdString(p));
        ++depth;
    }
    setCurrentRow(count() - 1);
    QDir dir(QString::fromStdString(path_));
    std::vector<std::string> subs;
    for (const QString& n : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden))
        subs.push_back(n.toStdString());
    for (const std::string& n : SortedNames(subs)) {
        auto* item = new QListWidgetItem(QString(depth * 2, ' ') + "\U0001F4C1 " + QString::fromStdString(n), this);
        item->setData(Qt::UserRole, QString::fromStdString((std::filesystem::path(path_) / n).string()));
    }
}

void FolderListBox::Open(QListWidgetItem* item)
{
    if (item)
        SetPath(item->data(Qt::UserRole).toString().toStdString());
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
    std::vector<std::string> names;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(path_, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        if (!it->is_regular_file(typeError))
            continue;
        const std::string name = it->path().filename().string();
        if (MatchesPattern(name, pattern_))
            names.push_back(name);
    }
    for (const std::string& n : SortedNames(names))
        addItem(QString::fromStdString(n));
}

std::string FileListBox::List(int index) const
{
    const QListWidgetItem* it = item(index);
    return it ? it->text().toStdString() : std::string();
}

bool FileListBox::Selected(int index) const
{
    const QListWidgetItem* it = item(index);
    return it && it->isSelected();
}

void FileListBox::SetSelected(int index, bool on)
{
    if (QListWidgetItem* it = item(index))
        it->setSelected(on);
}

}  // namespace marlowen
