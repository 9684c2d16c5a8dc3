#pragma once

#include <cerrno>
#include <cstdio>
#include <string>

namespace marlowen {

// Files the user names (albums, pictures, GIFs) are opened through these, so
// that a pipe, a device, a socket or a folder is refused at once instead of
// blocking the program or waking a device driver. No Qt here: the album
// codec, the GIF reader and the completeness check use them too.

// The errno value given for a name that exists but is not a regular file
// (a device with no driver is the one other case the system reports so).
inline constexpr int kNotRegularFile = ENODEV;

// Opens `path` read-only when it names a regular file, following symbolic
// links, and not one of the kernel's interfaces in /proc or /sys (which
// look like regular files of no length). Returns the descriptor, which is
// non-blocking, so that no read of it ever waits, or -1 with errno set
// (kNotRegularFile, or EISDIR for a folder).
int OpenRegularFile(const std::string& path);

// The same as a binary stdio stream; nullptr with errno set on failure.
std::FILE* OpenRegularFileStream(const std::string& path);

// A short lower-case reason for the user, in the system's sense of the
// error: "permission denied", "no space left on the device", ...
std::string DescribeFileError(int error);

}  // namespace marlowen
