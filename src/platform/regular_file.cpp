#include "platform/regular_file.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__linux__)
#include <sys/vfs.h>
#endif

namespace marlowen {

namespace {

int RefuseKind(mode_t mode)
{
    errno = S_ISDIR(mode) ? EISDIR : kNotRegularFile;
    return -1;
}

#if defined(__linux__)
// The kernel's own file systems show its interfaces as regular files of no
// length: /proc/kmsg waits for the next kernel message, and a read takes
// the message from the system log; others change settings or run code on
// a read. None of them is a picture or an album.
bool KernelInterface(long type)
{
    switch (static_cast<unsigned long>(type)) {
    case 0x9fa0:      // proc
    case 0x62656572:  // sysfs
    case 0x64626720:  // debugfs
    case 0x74726163:  // tracefs
    case 0x73636673:  // securityfs
    case 0x62656570:  // configfs
    case 0xde5e81e4:  // efivarfs
    case 0x27e0eb:    // cgroup
    case 0x63677270:  // cgroup2
    case 0xcafe4a11:  // bpf
        return true;
    default:
        return false;
    }
}
#endif

}  // namespace

int OpenRegularFile(const std::string& path)
{
    // Looking first keeps the open itself away from devices and pipes: for a
    // device the open alone can have effects, and a pipe's open waits for a
    // writer. O_NONBLOCK covers a pipe put in the file's place between the
    // look and the open; the descriptor is checked again afterwards.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return -1;
    if (!S_ISREG(st.st_mode))
        return RefuseKind(st.st_mode);
#if defined(__linux__)
    struct statfs fs {};
    if (::statfs(path.c_str(), &fs) == 0 && KernelInterface(fs.f_type)) {
        errno = kNotRegularFile;
        return -1;
    }
#endif

    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int error = S_ISREG(st.st_mode) ? errno : (S_ISDIR(st.st_mode) ? EISDIR : kNotRegularFile);
        ::close(fd);
        errno = error;
        return -1;
    }
#if defined(__linux__)
    if (::fstatfs(fd, &fs) != 0 || KernelInterface(fs.f_type)) {
        ::close(fd);
        errno = kNotRegularFile;
        return -1;
    }
#endif
    // The descriptor stays non-blocking: reads of a regular file ignore the
    // flag, and a read of anything else that got through gives EAGAIN at
    // once (a read error, as for a damaged file) instead of waiting.
    return fd;
}

std::FILE* OpenRegularFileStream(const std::string& path)
{
    const int fd = OpenRegularFile(path);
    if (fd < 0)
        return nullptr;
    std::FILE* f = ::fdopen(fd, "rb");
    if (!f) {
        const int error = errno;
        ::close(fd);
        errno = error;
    }
    return f;
}

std::string DescribeFileError(int error)
{
    switch (error) {
    case ENOENT: return "no such file or folder";
    case ENOTDIR: return "a part of the path is not a folder";
    case EACCES:
    case EPERM: return "permission denied";
    case ENOSPC: return "no space left on the device";
    case EDQUOT: return "disk quota exceeded";
    case EROFS: return "read-only file system";
    case EISDIR: return "is a folder";
    case kNotRegularFile: return "not a regular file";
    case ELOOP: return "too many levels of symbolic links";
    case ENAMETOOLONG: return "file name too long";
    case EIO: return "input/output error";
    case 0: return "unknown error";
    default: break;
    }
    std::string text = std::strerror(error);
    if (!text.empty())
        text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
    return text;
}

}  // namespace marlowen
