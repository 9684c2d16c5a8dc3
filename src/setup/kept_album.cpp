#include "setup/kept_album.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "album/album_file.h"
#include "state/album_list_model.h"

namespace marlowen {

namespace {

constexpr const char* kAlbumName = "unsaved.alb";
constexpr const char* kFileNameName = "unsaved.name";

std::string Join(const std::string& folder, const char* name)
{
    return (std::filesystem::path(folder) / name).string();
}

// Makes the folder, and those above it, as the user's own (0700).
bool MakeFolder(const std::string& folder)
{
    std::error_code ec;
    if (std::filesystem::is_directory(folder, ec))
        return true;
    std::filesystem::create_directories(std::filesystem::path(folder).parent_path(), ec);
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    return std::filesystem::is_directory(folder, ec);
}

// A small text written to a temporary, flushed and renamed into place.
bool WriteWhole(const std::string& path, const std::string& text)
{
    const std::string temp = path + ".new";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ::close(fd);
            ::unlink(temp.c_str());
            return false;
        }
        done += static_cast<size_t>(n);
    }
    const bool flushed = ::fsync(fd) == 0;
    if (::close(fd) != 0 || !flushed || ::rename(temp.c_str(), path.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

std::string ReadWhole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

std::string KeptAlbumFolder()
{
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state && *state && std::filesystem::path(state).is_absolute())
        return (std::filesystem::path(state) / "marlowen").string();
    const char* home = std::getenv("HOME");
    if (!home || !*home)
        return {};
    return (std::filesystem::path(home) / ".local" / "state" / "marlowen").string();
}

Album WithoutBookEntry(Album album)
{
    if (!album.names.empty() && album.names.back().empty())
        album.names.pop_back();
    return album;
}

bool KeepAlbumIn(const std::string& folder, const Album& album, const std::string& fileName)
{
    if (folder.empty() || !MakeFolder(folder))
        return false;
    // A kept album never stands beside another album's name: when the name
    // changes, the old album goes first, then the name is written, then the
    // album.
    const std::string namePath = Join(folder, kFileNameName);
    std::error_code ec;
    const bool hasName = std::filesystem::is_regular_file(namePath, ec);
    if (hasName != !fileName.empty() || (hasName && ReadWhole(namePath) != fileName)) {
        RemoveKeptAlbum(folder);
        if (!fileName.empty() && !WriteWhole(namePath, fileName))
            return false;
    }
    return WriteAlbumFile(Join(folder, kAlbumName), album) == AlbumFileError::None;
}

bool HasKeptAlbum(const std::string& folder)
{
    std::error_code ec;
    return !folder.empty() && std::filesystem::exists(Join(folder, kAlbumName), ec);
}

std::optional<KeptAlbum> ReadKeptAlbum(const std::string& folder)
{
    if (!HasKeptAlbum(folder))
        return std::nullopt;
    KeptAlbum kept;
    if (ReadAlbumFile(Join(folder, kAlbumName), kept.album) != AlbumFileError::None || kept.album.Count() == 0) {
        RemoveKeptAlbum(folder);
        return std::nullopt;
    }
    std::error_code ec;
    if (std::filesystem::is_regular_file(Join(folder, kFileNameName), ec))
        kept.fileName = ReadWhole(Join(folder, kFileNameName));
    return kept;
}

void RemoveKeptAlbum(const std::string& folder)
{
    if (folder.empty())
        return;
    // The album first: a name left alone is never offered.
    std::error_code ec;
    std::filesystem::remove(Join(folder, kAlbumName), ec);
    std::filesystem::remove(Join(folder, kFileNameName), ec);
}

// --- AlbumKeeper ----------------------------------------------------------------

AlbumKeeper::AlbumKeeper(AlbumListModel& model, const Album& album, std::string folder, QObject* parent)
    : QObject(parent),
      model_(model),
      album_(album),
      folder_(std::move(folder)),
      baseline_(std::make_shared<const Album>(WithoutBookEntry(album))),
      holding_(HasKeptAlbum(folder_))
{
    timer_.setSingleShot(true);
    timer_.setInterval(kWaitMs);
    connect(&timer_, &QTimer::timeout, this, &AlbumKeeper::KeepNow);
    connect(&model_, &AlbumListModel::AlbumChanged, this, &AlbumKeeper::Changed);
    worker_ = std::thread([this] { Run(); });
}

AlbumKeeper::~AlbumKeeper()
{
    if (timer_.isActive())
        KeepNow();
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    worker_.join();
}

void AlbumKeeper::Changed()
{
    if (!timer_.isActive())
        timer_.start();
}

void AlbumKeeper::KeepNow()
{
    timer_.stop();
    if (holding_)
        return;
    Post({std::make_shared<const Album>(WithoutBookEntry(album_)), baseline_, fileName_});
}

void AlbumKeeper::Opened(const std::string& path)
{
    baseline_ = std::make_shared<const Album>(WithoutBookEntry(album_));
    fileName_ = path;
    timer_.stop();
    if (!holding_)
        Post({baseline_, baseline_, fileName_});
}

void AlbumKeeper::TookUnchanged()
{
    // Nothing to keep for it, but an album kept before it stays: it may
    // be work the new list took the place of.
    baseline_ = std::make_shared<const Album>(WithoutBookEntry(album_));
    fileName_.clear();
    timer_.stop();
}

void AlbumKeeper::TookUp(const std::string& fileName)
{
    fileName_ = fileName;
    Changed();
}

const std::optional<KeptAlbum>& AlbumKeeper::Found()
{
    if (!foundRead_) {
        foundRead_ = true;
        if (holding_)
            found_ = ReadKeptAlbum(folder_);
        if (!found_)
            holding_ = false;
    }
    return found_;
}

void AlbumKeeper::LetGo()
{
    Flush();
    RemoveKeptAlbum(folder_);
    Offered();
}

void AlbumKeeper::Offered()
{
    foundRead_ = true;
    found_.reset();
    if (holding_) {
        holding_ = false;
        // What changed while the offer stood is kept now.
        KeepNow();
    }
}

void AlbumKeeper::Flush()
{
    if (timer_.isActive())
        KeepNow();
    std::unique_lock lock(mutex_);
    wake_.wait(lock, [this] { return !next_ && !busy_; });
}

void AlbumKeeper::Post(Job job)
{
    {
        std::lock_guard lock(mutex_);
        // Only the latest album matters: one still waiting is replaced.
        next_ = std::move(job);
    }
    wake_.notify_all();
}

void AlbumKeeper::Run()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stop_ || next_; });
        if (!next_)
            return;
        Job job = std::move(*next_);
        next_.reset();
        busy_ = true;
        lock.unlock();
        // An album like the one opened or saved, or one without pictures,
        // holds nothing to lose.
        if (job.album->Count() == 0 || *job.album == *job.baseline)
            RemoveKeptAlbum(folder_);
        else
            KeepAlbumIn(folder_, *job.album, job.fileName);
        lock.lock();
        busy_ = false;
        wake_.notify_all();
    }
}

}  // namespace marlowen
