#include "formats/completeness.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>

#include "platform/regular_file.h"

namespace marlowen {

namespace {

std::string UpperEnding(const std::string& path)
{
    std::string ending = path.size() >= 4 ? path.substr(path.size() - 4) : path;
    for (char& c : ending)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return ending;
}

// Reads the last two bytes with one positioned read: a stream's seek from
// the end would have the C library read a small file whole first.
bool ReadLastTwoBytes(int fd, off_t size, unsigned char (&b)[2])
{
    if (size < 2)
        return false;
    for (;;) {
        const ssize_t n = ::pread(fd, b, 2, size - 2);
        if (n == 2)
            return true;
        if (n < 0 && errno == EINTR)
            continue;
        return false;
    }
}

bool EndingIsComplete(const std::string& path, const unsigned char (&b)[2])
{
    const std::string ending = UpperEnding(path);
    if (ending == ".GIF")
        return b[0] == 0x00 && b[1] == 0x3B;
    if (ending == ".JPG")
        return b[0] == 0xFF && b[1] == 0xD9;
    return ending == ".BMP" || ending == ".ERR";
}

}  // namespace

bool IsImageComplete(const std::string& path)
{
    const int fd = OpenRegularFile(path);
    if (fd < 0)
        return false;
    struct stat st {};
    unsigned char b[2];
    const bool read = ::fstat(fd, &st) == 0 && ReadLastTwoBytes(fd, st.st_size, b);
    ::close(fd);
    return read && EndingIsComplete(path, b);
}

bool IsListedImageLargeAndComplete(const std::string& path, int64_t minimumBytes)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    unsigned char b[2];
    // A regular file ignores O_NONBLOCK: the read below is an ordinary one.
    const bool read = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
                      static_cast<int64_t>(st.st_size) > minimumBytes && ReadLastTwoBytes(fd, st.st_size, b);
    ::close(fd);
    return read && EndingIsComplete(path, b);
}

}  // namespace marlowen
