/*
 * Builds a stamp from one stat call on Unix-like systems and from Qt's file information elsewhere,
 * with times in nanoseconds since 1970 either way.
 */
#include "pages/file_stamp.h"

#include <QDateTime>
#include <QFileInfo>

#if defined(__unix__) || defined(__APPLE__)
#include <sys/stat.h>
#endif

namespace marlowen {

FileStamp StampOf(const std::string& path)
{
#if defined(__unix__) || defined(__APPLE__)
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return {};
#if defined(__APPLE__)
    const timespec modified = st.st_mtimespec, changed = st.st_ctimespec;
#else
    const timespec modified = st.st_mtim, changed = st.st_ctim;
#endif
    // Seconds are widened to 64 bits before multiplying: 2 s and 5 ns give 2,000,000,005.
    const auto ns = [](const timespec& t) { return std::int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec; };
    return {static_cast<std::int64_t>(st.st_dev), static_cast<std::int64_t>(st.st_ino),
            static_cast<std::int64_t>(st.st_size), ns(modified), ns(changed)};
#else
    const QFileInfo info(QString::fromStdString(path));
    if (!info.exists())
        return {};
    const auto ns = [](const QDateTime& t) { return t.isValid() ? t.toMSecsSinceEpoch() * 1'000'000 : -1; };
    // Device and inode stay -1 here, so only size and times tell files apart.
    return {-1, -1, info.size(), ns(info.lastModified()), ns(info.metadataChangeTime())};
#endif
}

}  // namespace marlowen
