#pragma once

// Changes to a picture that keep its name, its length and its date, as users
// and their programs make them: rewriting it in place and putting its date
// back (touch -r), or making it readable with chmod.

#include <QByteArray>
#include <QDeadlineTimer>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__linux__)
#include <linux/capability.h>
#include <sys/syscall.h>
#endif

namespace marlowen::filetest {

inline bool Later(const timespec& a, const timespec& b)
{
    return a.tv_sec > b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec > b.tv_nsec);
}

// Waits until a change made now gets a later change time than `path` has:
// file systems stamp changes with a clock that may tick only every few
// milliseconds. Touches a probe file beside it. False on a timeout.
inline bool WaitForChangeClock(const std::string& path, int timeoutMs = 2000)
{
    struct stat file {};
    if (::stat(path.c_str(), &file) != 0)
        return false;
    const std::string probe = path + ".clock";
    QDeadlineTimer deadline(timeoutMs);
    bool later = false;
    while (!later && !deadline.hasExpired()) {
        const int fd = ::open(probe.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
        if (fd < 0)
            break;
        struct stat now {};
        later = ::write(fd, "x", 1) == 1 && ::fstat(fd, &now) == 0 && Later(now.st_ctim, file.st_ctim);
        ::close(fd);
    }
    ::unlink(probe.c_str());
    return later;
}

// Writes `bytes` over the file at `path` in place and gives it back its
// access and modification times.
inline bool RewriteKeepingDate(const std::string& path, const QByteArray& bytes)
{
    struct stat before {};
    if (::stat(path.c_str(), &before) != 0)
        return false;
    const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, bytes.constData(), static_cast<size_t>(bytes.size())) == bytes.size();
    ::close(fd);
    const timespec times[2] = {before.st_atim, before.st_mtim};
    return written && ::utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

// While it lives, the calling thread is refused files its permissions do not
// allow, even when the tests run as root (whose capabilities to override
// file permissions it drops from its effective set, and gives back).
class PermissionsHold {
public:
    PermissionsHold()
    {
#if defined(__linux__)
        if (::geteuid() != 0)
            return;
        header_.version = _LINUX_CAPABILITY_VERSION_3;
        header_.pid = 0;
        if (::syscall(SYS_capget, &header_, saved_) != 0)
            return;
        __user_cap_data_struct lowered[2];
        std::memcpy(lowered, saved_, sizeof lowered);
        lowered[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        lowered_ = ::syscall(SYS_capset, &header_, lowered) == 0;
#endif
    }
    ~PermissionsHold()
    {
#if defined(__linux__)
        if (lowered_)
            ::syscall(SYS_capset, &header_, saved_);
#endif
    }
    PermissionsHold(const PermissionsHold&) = delete;
    PermissionsHold& operator=(const PermissionsHold&) = delete;

private:
#if defined(__linux__)
    __user_cap_header_struct header_{};
    __user_cap_data_struct saved_[2]{};
#endif
    bool lowered_ = false;
};

// Whether this thread can open `path` for reading now.
inline bool Readable(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd >= 0)
        ::close(fd);
    return fd >= 0;
}

}  // namespace marlowen::filetest
