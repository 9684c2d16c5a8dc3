#include "book/folder_book.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>

#include "formats/completeness.h"
#include "formats/format_loader.h"
#include "platform/regular_file.h"
#include "scan/folder_album.h"
#include "scan/scan_folder.h"
#include "setup/album_list_box.h"
#include "setup/form3.h"
#include "state/program.h"

namespace marlowen {

namespace {

std::string ReasonOfError(int error)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR: return "not found";
    case EACCES:
    case EPERM: return "not allowed to read it";
    default: return DescribeFileError(error);
    }
}

}  // namespace

int AddFolderPictures(const std::string& folder, bool withSubfolders, Album& album, ScanState& state,
                      const std::function<void()>& step)
{
    return AddFolderToAlbum(folder, album, state, step, OtherFormatPatterns(), withSubfolders);
}

StartName LookAtStartName(const std::string& path)
{
    StartName name;
    name.kind = LoaderNamed(path) != nullptr ? StartName::Kind::Picture : StartName::Kind::Album;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        name.problem = ReasonOfError(errno);
        return name;
    }
    if (S_ISDIR(st.st_mode)) {
        name.kind = StartName::Kind::Folder;
        if (DIR* dir = ::opendir(path.c_str()))
            ::closedir(dir);
        else
            name.problem = ReasonOfError(errno);
        return name;
    }
    if (!S_ISREG(st.st_mode)) {
        name.problem = "not a file or a folder";
        return name;
    }
    // Opened without waiting and closed again: only whether it may be read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        name.problem = ReasonOfError(errno);
        return name;
    }
    ::close(fd);
    if (name.kind == StartName::Kind::Picture && !IsPictureComplete(path))
        name.problem = "not a complete picture: the file ends before its picture does";
    return name;
}

std::string ShownOnOneLine(std::string_view text)
{
    constexpr char kHex[] = "0123456789abcdef";
    std::string shown;
    shown.reserve(text.size());
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7F) {
            shown += "\\x";
            shown += kHex[c >> 4];
            shown += kHex[c & 15];
        } else {
            shown += ch;
        }
    }
    return shown;
}

void TellNotOpened(const std::string& path, const std::string& reason)
{
    const std::string line = "marlowen: " + ShownOnOneLine(path) + ": " + reason + "\n";
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
}

// What the walk's thread shares with the book. The book may be gone before
// the thread ends; `owner` says whether anyone still listens, and `mutex`
// keeps the book from going while the thread posts its result to it.
struct FolderBook::Walk {
    std::mutex mutex;
    FolderBook* owner = nullptr;
    ScanState state;
    // The name of the picture the book opens at, in the walked folder;
    // empty for a folder's book, which takes its subfolders too.
    std::string picture;
};

FolderBook::FolderBook(Program& program, Form3& setups, const std::string& folder, QObject* parent,
                       std::function<void()> step)
    : FolderBook(program, setups, folder, std::string(), parent, std::move(step))
{
}

FolderBook* FolderBook::AtPicture(Program& program, Form3& setups, const std::string& picture, QObject* parent,
                                  std::function<void()> step)
{
    std::error_code ec;
    const std::filesystem::path path = std::filesystem::absolute(picture, ec).lexically_normal();
    return new FolderBook(program, setups, path.parent_path().string(), path.filename().string(), parent,
                          std::move(step));
}

FolderBook::FolderBook(Program& program, Form3& setups, const std::string& folder, std::string picture,
                       QObject* parent, std::function<void()> step)
    : QObject(parent), app_(program), setups_(setups), walk_(std::make_shared<Walk>())
{
    setObjectName("folderBook");
    walk_->owner = this;
    walk_->picture = std::move(picture);

    // Any change of the album while the walk runs is the user's. The book's
    // own empty entry, put at the end and taken away as the setups window
    // closes and opens, changes nothing the user made.
    watches_.push_back(connect(&app_.state.albumList, &AlbumListModel::AlbumChanged, this, &FolderBook::Abandon));

    // A relative folder is taken from the current folder now: the walk's
    // thread must not depend on it.
    std::error_code ec;
    const std::string root = std::filesystem::absolute(folder, ec).lexically_normal().string();
    try {
        std::thread(RunWalk, walk_, root, step).detach();
    } catch (const std::system_error&) {
        // No thread to be had: the walk runs here, and the windows wait.
        RunWalk(walk_, root, step);
    }
}

FolderBook::~FolderBook()
{
    const std::lock_guard lock(walk_->mutex);
    walk_->owner = nullptr;
    walk_->state.StopScan = true;
}

void FolderBook::RunWalk(const std::shared_ptr<Walk>& walk, const std::string& folder,
                         const std::function<void()>& step)
{
    auto album = std::make_shared<Album>();
    const bool atPicture = !walk->picture.empty();
    AddFolderPictures(folder, !atPicture, *album, walk->state, step);
    int start = 0;
    if (atPicture) {
        for (int i = 0; i < album->Count(); ++i) {
            if (album->names[static_cast<std::size_t>(i)] == walk->picture) {
                start = i;
                break;
            }
        }
    }

    const std::lock_guard lock(walk->mutex);
    if (FolderBook* owner = walk->owner) {
        // A call posted to the book is dropped with it, should it go first.
        QMetaObject::invokeMethod(
            owner, [owner, album, start] { owner->Deliver(std::move(*album), start); }, Qt::QueuedConnection);
    }
}

void FolderBook::Deliver(Album album, int start)
{
    if (!walking_)
        return;
    StopListening();
    // An empty or unreadable folder leaves the book as an empty album does.
    if (album.Count() > 0) {
        setups_.TakeAlbum(std::move(album));
        ShowAt(start);
        if (setups_.isVisible())
            ShowOnceTheSetupsAreLeft();
        else
            setups_.Command3_Click();
    }
    emit Finished();
}

void FolderBook::ShowAt(int start)
{
    // "Ok" shows the spread that holds the selected entry: on its right
    // page when its index is even (entry 0 on the left of the first), else
    // on its left.
    app_.state.CurrentIndex = static_cast<int16_t>(start);
    setups_.List1->SetListIndex(start);
}

void FolderBook::ShowOnceTheSetupsAreLeft()
{
    // The user who opened the setups window meanwhile sees the entries in
    // its list. Leaving it shows them in the book: "Ok" as always, and Esc
    // or the close box too, as long as the album is still the folder's.
    watches_.push_back(connect(&setups_, &Form3::Left, this, [this](bool albumShown) {
        StopWatching();
        if (!albumShown)
            setups_.Command3_Click();
    }));
    watches_.push_back(connect(&app_.state.albumList, &AlbumListModel::AlbumChanged, this, &FolderBook::StopWatching));
}

void FolderBook::Abandon()
{
    if (!walking_)
        return;
    StopListening();
    {
        const std::lock_guard lock(walk_->mutex);
        walk_->owner = nullptr;
        walk_->state.StopScan = true;
    }
    emit Finished();
}

void FolderBook::StopListening()
{
    walking_ = false;
    StopWatching();
}

void FolderBook::StopWatching()
{
    for (const auto& watch : watches_)
        disconnect(watch);
    watches_.clear();
}

}  // namespace marlowen
