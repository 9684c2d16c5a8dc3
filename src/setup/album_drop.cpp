#include "setup/album_drop.h"

#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>
#include <algorithm>
#include <filesystem>

#include "album/album_model.h"
#include "state/program.h"
#include "formats/completeness.h"
#include "formats/format_loader.h"
#include "scan/folder_tree.h"
#include "setup/album_list_box.h"
#include "setup/file_controls.h"
#include "setup/form3.h"

namespace marlowen {

namespace fs = std::filesystem;

namespace {

// The pictures of the types the setups window has boxes for, as the file
// list's pattern names them with every box ticked.
constexpr const char* kBoxedTypes = "*.bmp;*.jpg;*.gif";

std::vector<PictureFormat> FormatsOfPatterns(const std::string& patterns)
{
    std::vector<PictureFormat> formats;
    for (const std::string& pattern : SplitPatterns(patterns))
        if (const FormatLoader* loader = LoaderNamed(pattern))
            formats.push_back(loader->Format());
    return formats;
}

bool Holds(const std::vector<PictureFormat>& formats, PictureFormat format)
{
    return std::find(formats.begin(), formats.end(), format) != formats.end();
}

// What a drop takes: a picture of a format a loader goes by, unless it is
// one of the types the boxes choose among and its box is not ticked. A box
// stands for its format under any of its names: "JPG" for ".jpeg" too.
class DropTypes {
public:
    explicit DropTypes(const std::string& pattern)
        : chosen_(FormatsOfPatterns(pattern)), boxed_(FormatsOfPatterns(kBoxedTypes))
    {
    }

    bool Takes(const std::string& name) const
    {
        const FormatLoader* loader = LoaderNamed(name);
        if (!loader)
            return false;
        return Holds(chosen_, loader->Format()) || !Holds(boxed_, loader->Format());
    }

private:
    std::vector<PictureFormat> chosen_;
    std::vector<PictureFormat> boxed_;
};

// Watches one widget for drags of files.
class FileDropFilter : public QObject {
public:
    FileDropFilter(QWidget* target, std::function<void(const std::vector<std::string>&)> dropped)
        : QObject(target), dropped_(std::move(dropped))
    {
    }

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        const QEvent::Type type = e->type();
        if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
            return false;
        auto* drop = static_cast<QDropEvent*>(e);
        // A copy, never a move: the file stays where the album finds it.
        const Qt::DropActions offered = drop->possibleActions();
        const Qt::DropAction action = offered.testFlag(Qt::CopyAction)   ? Qt::CopyAction
                                      : offered.testFlag(Qt::LinkAction) ? Qt::LinkAction
                                                                         : Qt::IgnoreAction;
        const std::vector<std::string> paths = DroppedPaths(drop->mimeData());
        if (paths.empty() || action == Qt::IgnoreAction) {
            drop->ignore();
            return true;
        }
        drop->setDropAction(action);
        drop->accept();
        if (type == QEvent::Drop)
            dropped_(paths);
        return true;
    }

private:
    std::function<void(const std::vector<std::string>&)> dropped_;
};

}  // namespace

std::vector<std::string> DroppedPaths(const QMimeData* data)
{
    std::vector<std::string> paths;
    if (!data || !data->hasUrls())
        return paths;
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile() || !(url.host().isEmpty() || url.host() == "localhost"))
            continue;
        // The path's bytes as the URL encodes them, so that a name the file
        // system holds in another encoding is not turned into other bytes.
        const QByteArray bytes = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
        if (!bytes.isEmpty())
            paths.emplace_back(bytes.constData(), static_cast<size_t>(bytes.size()));
    }
    return paths;
}

std::vector<DroppedPicture> PicturesFromDrop(const std::vector<std::string>& paths, const std::string& pattern)
{
    const DropTypes types(pattern);
    std::vector<DroppedPicture> pictures;
    for (const std::string& path : paths) {
        std::error_code ec;
        const fs::file_status status = fs::status(path, ec);
        if (ec)
            continue;
        if (fs::is_directory(status)) {
            const std::string folder = WithTrailingSeparator(NormalFolder(path));
            if (!IsValidUtf8(folder))
                continue;
            // Every file of the folder in the file list's order, of the
            // types the drop takes.
            for (std::string& name : PatternFiles(folder, "*"))
                if (types.Takes(name))
                    pictures.push_back({folder, std::move(name)});
        } else if (fs::is_regular_file(status)) {
            const fs::path file(path);
            std::string name = file.filename().string();
            const std::string folder = WithTrailingSeparator(NormalFolder(file.parent_path().string()));
            if (IsValidUtf8(name) && IsValidUtf8(folder) && types.Takes(name))
                pictures.push_back({folder, std::move(name)});
        }
    }
    return pictures;
}

int AddDroppedPictures(AlbumListBox& list, const std::vector<DroppedPicture>& pictures)
{
    int added = 0;
    for (const DroppedPicture& picture : pictures) {
        if (list.ListCount() >= kMaxAddedEntries)
            break;
        if (!IsPictureComplete(picture.folder + picture.name))
            continue;
        if (list.AddItem(picture.name, picture.folder))
            ++added;
    }
    return added;
}

void DropOnBook(Program& program, Form3& setups, const std::vector<std::string>& paths)
{
    AlbumListBox& list = *setups.List1;
    const std::vector<DroppedPicture> pictures = PicturesFromDrop(paths, setups.File1->Pattern());
    if (pictures.empty())
        return;

    // While a spread is on the pages the list ends with the book's empty
    // entry; the new pictures go before it, and the selection stays.
    const AlbumListModel::Step step(list.Model());
    const int selected = list.ListIndex();
    const int count = list.ListCount();
    const bool trailing = count > 0 && list.List(count - 1).empty();
    if (trailing)
        list.RemoveItem(count - 1);
    const int firstNew = list.ListCount();
    const int added = AddDroppedPictures(list, pictures);
    if (trailing) {
        list.AddItem(std::string());
        if (selected >= 0)
            list.SetListIndex(selected);
    }
    BookPages& book = *program.book;
    if (added == 0 || !book.ShowsSpread())
        return;
    // A page of the spread on screen at or past the old end showed the
    // fallback picture (the empty entry, or no entry at all); its entry now
    // names a dropped picture, which the page shows, as a click on it opens.
    const int right = book.ShownIndex();
    if (right >= firstNew)
        book.RenderRightPage(right);
    if (right - 1 >= firstNew)
        book.RenderLeftPage(right - 1);
    book.RecountCounter();
}

void AcceptFileDrops(QWidget* target, std::function<void(const std::vector<std::string>&)> dropped)
{
    target->setAcceptDrops(true);
    target->installEventFilter(new FileDropFilter(target, std::move(dropped)));
}

}  // namespace marlowen
