#include "album/album_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cctype>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/regular_file.h"

namespace marlowen {

namespace {

constexpr size_t kMaxRecordBytes = 0xFFFF;

void PutU16(std::string& out, uint16_t v)
{
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>(v >> 8));
}

void PutRecord(std::string& out, const std::string& text)
{
    PutU16(out, static_cast<uint16_t>(text.size()));
    out += text;
}

// Sequential reader over bytes in memory or over a file. A file is read
// through a buffer no larger than the file (at most 1 MiB, refilled), so a
// small album costs what its bytes cost, and bytes far after the album are
// never read.
class RecordReader {
public:
    RecordReader(const char* data, size_t size) : data_(data), end_(size) {}

    RecordReader(int fd, uint64_t fileSize) : fd_(fd)
    {
        // The file may grow while we read: a buffer of at least a page.
        const size_t size = static_cast<size_t>(std::clamp<uint64_t>(fileSize, 4096, kBlock));
        owned_.reset(new char[size]);
        capacity_ = size;
        data_ = owned_.get();
    }

    // Bytes taken from the source so far.
    uint64_t Consumed() const { return before_ + pos_; }
    // The system's error when a file read failed, else 0.
    int ReadError() const { return readError_; }

    bool ReadU16(uint16_t& v)
    {
        if (end_ - pos_ >= 2) {
            v = static_cast<uint16_t>(static_cast<unsigned char>(data_[pos_]) |
                                      (static_cast<unsigned char>(data_[pos_ + 1]) << 8));
            pos_ += 2;
            return true;
        }
        unsigned char b[2];
        if (!Read(b, 2))
            return false;
        v = static_cast<uint16_t>(b[0] | (b[1] << 8));
        return true;
    }

    bool ReadText(uint16_t len, std::string& text)
    {
        if (len <= end_ - pos_) {
            text.assign(data_ + pos_, len);
            pos_ += len;
            return true;
        }
        text.resize(len);
        return Read(text.data(), len);
    }

    // Steps over up to `most` empty records (00 00) lying in the buffer,
    // eight bytes at a time; returns how many.
    int SkipEmptyRecords(int most)
    {
        int skipped = 0;
        uint64_t word = 0;
        while (most - skipped >= 4 && end_ - pos_ >= 8) {
            std::memcpy(&word, data_ + pos_, 8);
            if (word != 0)
                break;
            pos_ += 8;
            skipped += 4;
        }
        while (most - skipped >= 1 && end_ - pos_ >= 2 && data_[pos_] == 0 && data_[pos_ + 1] == 0) {
            pos_ += 2;
            ++skipped;
        }
        return skipped;
    }

    bool ReadRecord(std::string& text)
    {
        uint16_t len = 0;
        return ReadU16(len) && ReadText(len, text);
    }

private:
    static constexpr uint64_t kBlock = 1 << 20;

    bool Read(void* out, size_t n)
    {
        auto* to = static_cast<char*>(out);
        while (n > 0) {
            if (pos_ == end_ && !Refill())
                return false;
            const size_t take = std::min(n, end_ - pos_);
            std::memcpy(to, data_ + pos_, take);
            to += take;
            pos_ += take;
            n -= take;
        }
        return true;
    }

    bool Refill()
    {
        if (fd_ < 0)
            return false;
        before_ += end_;
        pos_ = end_ = 0;
        for (;;) {
            const ssize_t got = ::read(fd_, owned_.get(), capacity_);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                readError_ = errno;
            end_ = got > 0 ? static_cast<size_t>(got) : 0;
            return end_ > 0;
        }
    }

    int fd_ = -1;
    std::unique_ptr<char[]> owned_;
    size_t capacity_ = 0;
    const char* data_ = nullptr;
    size_t pos_ = 0;
    size_t end_ = 0;
    uint64_t before_ = 0;
    int readError_ = 0;
};

AlbumFileError Parse(RecordReader& in, Album& album)
{
    uint16_t rawCount = 0;
    if (!in.ReadU16(rawCount))
        return AlbumFileError::Damaged;
    // The count is N - 1 as a signed 16-bit number: below -1 is damage, and
    // 32767 would mean more entries than an album can hold.
    const int lastIndex = static_cast<int16_t>(rawCount);
    if (lastIndex < -1 || lastIndex + 1 > kMaxEntries)
        return AlbumFileError::Damaged;

    // Nearly every folder record of a small album is empty: only the others
    // are stored.
    Album read;
    for (int slot = kFirstFolderSlot; slot <= kLastFolderSlot; ++slot) {
        slot += in.SkipEmptyRecords(kLastFolderSlot - slot + 1);
        if (slot > kLastFolderSlot)
            break;
        uint16_t len = 0;
        if (!in.ReadU16(len))
            return AlbumFileError::Damaged;
        if (len != 0 && !in.ReadText(len, read.EntryFolders(slot)))
            return AlbumFileError::Damaged;
    }
    read.names.resize(static_cast<size_t>(lastIndex + 1));
    for (auto& name : read.names)
        if (!in.ReadRecord(name))
            return AlbumFileError::Damaged;

    album = std::move(read);
    return AlbumFileError::None;
}

void SetError(int* systemError, int value)
{
    if (systemError)
        *systemError = value;
}

// --- Saving -----------------------------------------------------------------
//
// The new album is written to a temporary file in the album's folder,
// flushed to disk and renamed over the album, so the album on disk is always
// either the old one or the new one, whole. Where the file system allows it
// the temporary has no name until it is complete (O_TMPFILE): a save killed
// half-way leaves nothing behind. Only a kill in the instant between naming
// the finished file and renaming it over the album leaves that name (no call
// replaces a file by an unnamed one); it holds the whole new album, and the
// next save removes it like any leftover. Elsewhere it is a hidden file named
// ".NAME.XXXXXXXX.alb-saving" that its writer keeps locked (flock) while it
// lives; each save removes such files of its own user in its folder whose
// lock is free, as their writer is gone. Nothing else in the folder is ever
// removed: a name alone cannot tell a file is ours.
//
// Replacing a file the user may not write would get past what the system
// protects, so a write-protected album is refused. An album the user may
// write, in a folder where no new file can be made or renamed (a shared
// folder whose files are group-writable, a sticky folder), is written in
// place instead: the one kind of save that a crash can leave half-written.

constexpr const char* kTempSuffix = ".alb-saving";

bool unnamedTemporariesAllowed = true;

bool IsHex8(const char* s)
{
    for (int i = 0; i < 8; ++i)
        if (!std::isxdigit(static_cast<unsigned char>(s[i])))
            return false;
    return true;
}

bool EndsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// ".NAME.XXXXXXXX.alb-saving": hidden, with eight hex digits and a suffix
// that no other program gives its files.
bool IsSaveTemporaryName(const std::string& name)
{
    const std::string suffix = kTempSuffix;
    if (name.size() <= 1 + 1 + 8 + suffix.size() || name[0] != '.' || !EndsWith(name, suffix))
        return false;
    const size_t dot = name.size() - suffix.size() - 9;
    return name[dot] == '.' && IsHex8(name.c_str() + dot + 1);
}

std::string NewTemporaryName(const std::string& albumName)
{
    static std::random_device rd;
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, ".%08x", static_cast<unsigned>(rd()));
    // Short enough for any file system's name limit.
    std::string name = ".";
    name.append(albumName, 0, 200);
    name.append(suffix);
    name.append(kTempSuffix);
    return name;
}

bool SameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Removes the temporaries of saves in this folder whose writer is gone.
void RemoveStaleTemporaries(int dirFd)
{
    const int listFd = ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listFd < 0)
        return;  // an unreadable folder: nothing can be listed
    DIR* dir = ::fdopendir(listFd);
    if (!dir) {
        ::close(listFd);
        return;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (!IsSaveTemporaryName(name))
            continue;
        const int fd = ::openat(dirFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat locked {}, now {};
        // Only this user's saves leave such files for this user to clear. A
        // free lock means their writer has ended; the name must still be the
        // file we locked when it goes.
        if (::fstat(fd, &locked) == 0 && S_ISREG(locked.st_mode) && locked.st_uid == ::geteuid() &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            ::fstatat(dirFd, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(locked, now))
            ::unlinkat(dirFd, name.c_str(), 0);
        ::close(fd);
    }
    ::closedir(dir);
}

bool WriteAll(int fd, const std::string& bytes)
{
    const char* p = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}

// What a replaced album hands on to the file that takes its place.
struct Replaced {
    bool replacing = false;
    mode_t mode = 0666;
    uid_t owner = static_cast<uid_t>(-1);
    gid_t group = static_cast<gid_t>(-1);
};

// Gives the new file the old one's owner and group as far as the system
// lets this user (only root may give a file away; a member of the group may
// hand the group on), so a shared album stays shared; then the old
// permissions, which a change of owner may have trimmed.
int TakeOver(int fd, const Replaced& old)
{
    if (!old.replacing)
        return 0;
    if (::fchown(fd, old.owner, old.group) != 0)
        (void)::fchown(fd, static_cast<uid_t>(-1), old.group);
    return ::fchmod(fd, old.mode) == 0 ? 0 : errno;
}

// Fills a fresh temporary and flushes it. Returns the system's error, or 0.
int FillTemporary(int fd, const std::string& bytes, const Replaced& old)
{
    if (const int error = TakeOver(fd, old); error != 0)
        return error;
    if (!WriteAll(fd, bytes) || ::fsync(fd) != 0)
        return errno != 0 ? errno : EIO;
    return 0;
}

// The real file behind `path`, following symbolic links, so that saving
// through a link replaces the album it points to and keeps the link.
int ResolveLinks(const std::string& path, std::string& target)
{
    target = path;
    for (int hops = 0;; ++hops) {
        struct stat st {};
        if (::lstat(target.c_str(), &st) != 0)
            return errno == ENOENT ? 0 : errno;  // a new album, or a link to one
        if (!S_ISLNK(st.st_mode))
            return 0;
        if (hops == 40)
            return ELOOP;
        std::string link(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
        const ssize_t n = ::readlink(target.c_str(), link.data(), link.size());
        if (n < 0)
            return errno;
        link.resize(static_cast<size_t>(n));
        if (link.empty())
            return ENOENT;
        if (link[0] == '/') {
            target = link;
        } else {
            const size_t slash = target.rfind('/');
            target = (slash == std::string::npos ? std::string() : target.substr(0, slash + 1)) + link;
        }
    }
}

struct Descriptor {
    int fd = -1;
    Descriptor() = default;
    explicit Descriptor(int f) : fd(f) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// The unnamed way: the file gets its temporary name only once it is whole,
// just before the rename. Returns the system's error, or -1 when this file
// system cannot do it and the named way should be tried.
int SaveThroughUnnamedFile(int dirFd, const std::string& name, const std::string& bytes, const Replaced& old)
{
    if (!unnamedTemporariesAllowed)
        return -1;
    Descriptor file(::openat(dirFd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, old.mode));
    if (file.fd < 0)
        return -1;
    ::flock(file.fd, LOCK_EX);  // holds off the cleaning of other saves once it has a name
    if (const int error = FillTemporary(file.fd, bytes, old); error != 0)
        return error;

    const std::string procPath = "/proc/self/fd/" + std::to_string(file.fd);
    for (int attempt = 0; attempt < 16; ++attempt) {
        const std::string temp = NewTemporaryName(name);
        if (::linkat(file.fd, "", dirFd, temp.c_str(), AT_EMPTY_PATH) != 0 &&
            ::linkat(AT_FDCWD, procPath.c_str(), dirFd, temp.c_str(), AT_SYMLINK_FOLLOW) != 0) {
            if (errno == EEXIST)
                continue;
            return -1;  // no way to name it here (no /proc, say)
        }
        if (::renameat(dirFd, temp.c_str(), dirFd, name.c_str()) != 0) {
            const int error = errno;
            ::unlinkat(dirFd, temp.c_str(), 0);
            return error;
        }
        return 0;
    }
    return EEXIST;
}

// The named way, for file systems without unnamed files.
int SaveThroughNamedFile(int dirFd, const std::string& name, const std::string& bytes, const Replaced& old)
{
    for (int attempt = 0; attempt < 16; ++attempt) {
        const std::string temp = NewTemporaryName(name);
        Descriptor file(::openat(dirFd, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, old.mode));
        if (file.fd < 0) {
            if (errno == EEXIST)
                continue;
            return errno;
        }
        // Another save may have taken the new file for a leftover between
        // its creation and this lock: then it is gone, and we start again.
        ::flock(file.fd, LOCK_EX);
        struct stat mine {}, named {};
        if (::fstat(file.fd, &mine) != 0 || mine.st_nlink == 0 ||
            ::fstatat(dirFd, temp.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 || !SameFile(mine, named))
            continue;
        int error = FillTemporary(file.fd, bytes, old);
        if (error == 0 && ::renameat(dirFd, temp.c_str(), dirFd, name.c_str()) != 0)
            error = errno;
        if (error != 0)
            ::unlinkat(dirFd, temp.c_str(), 0);
        return error;
    }
    return EEXIST;
}

// Overwrites the album itself, for a folder that takes no new file. The
// room for the new album is claimed before the first byte changes, so a
// full disk leaves the old album whole; only a crash or a failing device
// half-way can leave it damaged.
int SaveInPlace(const std::string& target, const struct stat& expected, const std::string& bytes)
{
    Descriptor file(::open(target.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (file.fd < 0)
        return errno;
    struct stat st {};
    if (::fstat(file.fd, &st) != 0)
        return errno;
    if (!S_ISREG(st.st_mode) || !SameFile(st, expected))
        return EAGAIN;  // something else took the album's name meanwhile
    if (::fallocate(file.fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(bytes.size())) != 0 &&
        errno != EOPNOTSUPP && errno != ENOSYS)
        return errno;
    if (!WriteAll(file.fd, bytes))
        return errno != 0 ? errno : EIO;
    // The reader ignores what follows the names, but an old album's tail
    // has no business staying behind a shorter one.
    if (st.st_size > static_cast<off_t>(bytes.size()) && ::ftruncate(file.fd, static_cast<off_t>(bytes.size())) != 0)
        return errno;
    return ::fsync(file.fd) == 0 ? 0 : errno;
}

}  // namespace

std::string EncodeAlbum(const Album& album)
{
    const auto& slots = album.EntryFolders.Slots();
    size_t size = 2 + 2 * static_cast<size_t>(kFolderSlotCount);
    for (const auto& slot : slots)
        size += slot.size();
    for (const auto& name : album.names)
        size += 2 + name.size();

    std::string out;
    out.reserve(size);
    PutU16(out, static_cast<uint16_t>(static_cast<int16_t>(album.Count() - 1)));
    for (const auto& slot : slots)
        PutRecord(out, slot);
    // Slots never written are empty records.
    out.append(2 * (static_cast<size_t>(kFolderSlotCount) - slots.size()), '\0');
    for (const auto& name : album.names)
        PutRecord(out, name);
    return out;
}

AlbumFileError DecodeAlbum(std::string_view bytes, Album& album, size_t* used)
{
    RecordReader in(bytes.data(), bytes.size());
    const AlbumFileError e = Parse(in, album);
    if (e == AlbumFileError::None && used)
        *used = static_cast<size_t>(in.Consumed());
    return e;
}

AlbumFileError ReadAlbumFile(const std::string& path, Album& album, int* systemError)
{
    SetError(systemError, 0);
    Descriptor file(OpenRegularFile(path));
    struct stat st {};
    if (file.fd < 0 || ::fstat(file.fd, &st) != 0) {
        SetError(systemError, errno);
        return AlbumFileError::CannotOpen;
    }
    RecordReader in(file.fd, static_cast<uint64_t>(st.st_size));
    const AlbumFileError e = Parse(in, album);
    if (e != AlbumFileError::None && in.ReadError() != 0) {
        SetError(systemError, in.ReadError());
        return AlbumFileError::CannotOpen;
    }
    return e;
}

AlbumFileError WriteAlbumFile(const std::string& path, const Album& album, int* systemError)
{
    SetError(systemError, 0);
    if (album.Count() == 0)
        return AlbumFileError::Empty;
    if (album.Count() > kMaxEntries)
        return AlbumFileError::TooLong;
    for (const auto& slot : album.EntryFolders.Slots())
        if (slot.size() > kMaxRecordBytes)
            return AlbumFileError::TooLong;
    for (const auto& name : album.names)
        if (name.size() > kMaxRecordBytes)
            return AlbumFileError::TooLong;

    auto fail = [&](int error) {
        SetError(systemError, error);
        return AlbumFileError::CannotWrite;
    };

    std::string target;
    if (const int error = ResolveLinks(path, target); error != 0)
        return fail(error);

    // Keep the owner, group and permissions of an album we replace; a new
    // one gets the usual ones for a user's document. Only a regular file is
    // replaced: a pipe or a device in the album's place stays as it is. An
    // album the user may not write stays as it is too: renaming a new file
    // over it would get past its protection.
    Replaced old;
    struct stat st {};
    old.replacing = ::stat(target.c_str(), &st) == 0;
    if (old.replacing) {
        if (!S_ISREG(st.st_mode))
            return fail(S_ISDIR(st.st_mode) ? EISDIR : kNotRegularFile);
        if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
            return fail(errno);
        old.mode = st.st_mode & 07777;
        old.owner = st.st_uid;
        old.group = st.st_gid;
    }

    const size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : target.substr(0, slash));
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    if (name.empty())
        return fail(EISDIR);

    // A folder that cannot be listed can still take files.
    Descriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.fd < 0 && errno == EACCES)
        dir.fd = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (dir.fd < 0)
        return fail(errno);

    RemoveStaleTemporaries(dir.fd);

    const std::string bytes = EncodeAlbum(album);
    int error = SaveThroughUnnamedFile(dir.fd, name, bytes, old);
    if (error == -1)
        error = SaveThroughNamedFile(dir.fd, name, bytes, old);
    // No new file may be made or renamed here, but the album itself may be
    // written.
    if (old.replacing && (error == EACCES || error == EPERM))
        error = SaveInPlace(target, st, bytes);
    if (error != 0)
        return fail(error);
    return AlbumFileError::None;
}

void AllowUnnamedSaveTemporaries(bool allowed)
{
    unnamedTemporariesAllowed = allowed;
}

std::string DescribeAlbumFileError(AlbumFileError e, int systemError)
{
    std::string what;
    switch (e) {
    case AlbumFileError::None: return "ok";
    case AlbumFileError::Damaged: return "cannot read the album: it is damaged or not an album";
    case AlbumFileError::Empty: return "no entries to save";
    case AlbumFileError::TooLong: return "a name or folder is too long for an album";
    case AlbumFileError::CannotOpen:
        what = "cannot read the album";
        if (systemError == ENOENT)
            return what + ": no such file";
        break;
    case AlbumFileError::CannotWrite:
        what = "cannot write the album";
        // Saving creates the file when it is missing: only its folder can be.
        if (systemError == ENOENT)
            return what + ": no such folder";
        break;
    }
    return systemError != 0 ? what + ": " + DescribeFileError(systemError) : what;
}

}  // namespace marlowen
