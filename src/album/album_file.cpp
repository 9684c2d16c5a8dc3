#include "album/album_file.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <random>
#include <vector>
#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>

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

struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};

// Sequential reader over a file through a buffer of its own, refilled in
// large blocks. Every length comes from the file, so nothing is allocated
// beyond what the file really holds, and bytes after the album are never
// read.
class RecordReader {
public:
    explicit RecordReader(FILE* f) : f_(f), buffer_(kBlock) {}

    bool ReadU16(uint16_t& v)
    {
        unsigned char b[2];
        if (!Read(b, 2))
            return false;
        v = static_cast<uint16_t>(b[0] | (b[1] << 8));
        return true;
    }

    bool ReadRecord(std::string& text)
    {
        uint16_t len = 0;
        if (!ReadU16(len))
            return false;
        if (len <= end_ - pos_) {
            text.assign(buffer_.data() + pos_, len);
            pos_ += len;
            return true;
        }
        text.resize(len);
        return Read(text.data(), len);
    }

private:
    static constexpr size_t kBlock = 1 << 20;

    bool Read(void* out, size_t n)
    {
        auto* to = static_cast<char*>(out);
        while (n > 0) {
            if (pos_ == end_ && !Refill())
                return false;
            const size_t take = std::min(n, end_ - pos_);
            std::memcpy(to, buffer_.data() + pos_, take);
            to += take;
            pos_ += take;
            n -= take;
        }
        return true;
    }

    bool Refill()
    {
        pos_ = 0;
        end_ = std::fread(buffer_.data(), 1, buffer_.size(), f_);
        return end_ > 0;
    }

    FILE* f_;
    std::vector<char> buffer_;
    size_t pos_ = 0;
    size_t end_ = 0;
};

std::string TempPathBeside(const std::string& path)
{
    std::random_device rd;
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".%08x.tmp", static_cast<unsigned>(rd()));
    return path + suffix;
}

bool WriteAll(int fd, const std::string& bytes)
{
    const char* p = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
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

}  // namespace

std::string EncodeAlbum(const Album& album)
{
    size_t size = 2;
    for (const auto& slot : album.EntryFolders.Slots())
        size += 2 + slot.size();
    for (const auto& name : album.names)
        size += 2 + name.size();

    std::string out;
    out.reserve(size);
    PutU16(out, static_cast<uint16_t>(static_cast<int16_t>(album.Count() - 1)));
    for (const auto& slot : album.EntryFolders.Slots())
        PutRecord(out, slot);
    for (const auto& name : album.names)
        PutRecord(out, name);
    return out;
}

AlbumFileError ReadAlbumFile(const std::string& path, Album& album)
{
    std::unique_ptr<FILE, FileCloser> f(std::fopen(path.c_str(), "rb"));
    if (!f)
        return AlbumFileError::CannotOpen;
    RecordReader in(f.get());

    uint16_t rawCount = 0;
    if (!in.ReadU16(rawCount))
        return AlbumFileError::Damaged;
    // The count is N - 1 as a signed 16-bit number: below -1 is damage, and
    // 32767 would mean more entries than an album can hold.
    const int lastIndex = static_cast<int16_t>(rawCount);
    if (lastIndex < -1 || lastIndex + 1 > kMaxEntries)
        return AlbumFileError::Damaged;

    Album read;
    for (auto& slot : read.EntryFolders.Slots())
        if (!in.ReadRecord(slot))
            return AlbumFileError::Damaged;
    read.names.resize(static_cast<size_t>(lastIndex + 1));
    for (auto& name : read.names)
        if (!in.ReadRecord(name))
            return AlbumFileError::Damaged;

    album = std::move(read);
    return AlbumFileError::None;
}

AlbumFileError WriteAlbumFile(const std::string& path, const Album& album)
{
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

    const std::string bytes = EncodeAlbum(album);

    // Keep the permissions of an album we replace; a new one gets the usual
    // ones for a user's document.
    mode_t mode = 0666;
    struct stat st {};
    const bool replacing = ::stat(path.c_str(), &st) == 0;
    if (replacing)
        mode = st.st_mode & 07777;

    const std::string temp = TempPathBeside(path);
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0)
        return AlbumFileError::CannotWrite;
    bool ok = (!replacing || ::fchmod(fd, mode) == 0) && WriteAll(fd, bytes) && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    if (ok)
        ok = std::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) {
        std::remove(temp.c_str());
        return AlbumFileError::CannotWrite;
    }
    return AlbumFileError::None;
}

}  // namespace marlowen
