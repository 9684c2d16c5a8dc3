#include "book/folder_book.h"

#include <filesystem>
#include <mutex>
#include <system_error>
#include <thread>

#include "scan/folder_album.h"
#include "setup/form3.h"
#include "state/program.h"

namespace marlowen {

// What the walk's thread shares with the book. The book may be gone before
// the thread ends; `owner` says whether anyone still listens, and `mutex`
// keeps the book from going while the thread posts its result to it.
struct FolderBook::Walk {
    std::mutex mutex;
    FolderBook* owner = nullptr;
    ScanState state;
};

FolderBook::FolderBook(Program& program, Form3& setups, const std::string& folder, QObject* parent,
                       std::function<void()> step)
    : QObject(parent), app_(program), setups_(setups), walk_(std::make_shared<Walk>())
{
    setObjectName("folderBook");
    walk_->owner = this;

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
    AddFolderToAlbum(folder, *album, walk->state, step);

    const std::lock_guard lock(walk->mutex);
    if (FolderBook* owner = walk->owner) {
        // A call posted to the book is dropped with it, should it go first.
        QMetaObject::invokeMethod(
            owner, [owner, album] { owner->Deliver(std::move(*album)); }, Qt::QueuedConnection);
    }
}

void FolderBook::Deliver(Album album)
{
    if (!walking_)
        return;
    StopListening();
    // An empty or unreadable folder leaves the book as an empty album does.
    if (album.Count() > 0) {
        setups_.TakeAlbum(std::move(album));
        if (setups_.isVisible())
            ShowOnceTheSetupsAreLeft();
        else
            setups_.Command3_Click();
    }
    emit Finished();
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
