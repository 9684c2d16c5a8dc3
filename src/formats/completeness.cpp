#include "formats/completeness.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <string_view>

#include "formats/format_loader.h"
#include "platform/regular_file.h"

namespace marlowen {

namespace {

// An open file read with positioned reads: a stream's seek from the end
// would have the C library read a small file whole first.
class FdByteSource final : public ByteSource {
public:
    FdByteSource(int fd, std::uint64_t size) : fd_(fd), size_(size) {}
    std::size_t ReadAt(std::uint64_t offset, void* buffer, std::size_t count) override
    {
        std::size_t done = 0;
        while (done < count && offset + done < size_) {
            const ssize_t n = ::pread(fd_, static_cast<char*>(buffer) + done, count - done,
                                      static_cast<off_t>(offset + done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            done += static_cast<std::size_t>(n);
        }
        return done;
    }
    std::uint64_t Size() override { return size_; }

private:
    int fd_;
    std::uint64_t size_;
};

bool IsFallbackName(std::string_view name)
{
    if (name.size() < 4)
        return false;
    std::string ending(name.substr(name.size() - 4));
    for (char& c : ending)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ending == ".err";
}

// Whether the open file, of `size` bytes, passes the check of the format
// its name goes by.
bool Complete(const std::string& path, int fd, off_t size)
{
    if (size < 2)
        return false;
    if (IsFallbackName(path))
        return true;
    const FormatLoader* loader = LoaderNamed(path);
    if (!loader)
        return false;
    FdByteSource source(fd, static_cast<std::uint64_t>(size));
    return loader->IsComplete(source);
}

}  // namespace

bool IsPictureComplete(const std::string& path)
{
    // Only a name a format goes by is opened at all.
    if (!IsFallbackName(path) && !LoaderNamed(path))
        return false;
    const int fd = OpenRegularFile(path);
    if (fd < 0)
        return false;
    struct stat st {};
    const bool complete = ::fstat(fd, &st) == 0 && Complete(path, fd, st.st_size);
    ::close(fd);
    return complete;
}

std::vector<std::string_view> PictureEndings()
{
    std::vector<std::string_view> endings;
    for (const FormatLoader* loader : FormatLoaders())
        endings.insert(endings.end(), loader->Endings().begin(), loader->Endings().end());
    return endings;
}

bool IsListedImageLargeAndComplete(const std::string& path, int64_t minimumBytes)
{
    if (!IsFallbackName(path) && !LoaderNamed(path))
        return false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    // A regular file ignores O_NONBLOCK: the reads below are ordinary ones.
    const bool complete = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
                          static_cast<int64_t>(st.st_size) > minimumBytes && Complete(path, fd, st.st_size);
    ::close(fd);
    return complete;
}

}  // namespace marlowen
