#include "platform/picture_file.h"

#include <unistd.h>

#include "platform/regular_file.h"

namespace marlowen {

bool OpenRegularFile(QFile& file, const std::string& path)
{
    // The system reads a name up to its first NUL: "beach.jpg\0../x" would
    // open beach.jpg. A name holding one names no file.
    if (path.find('\0') != std::string::npos)
        return false;
    const int fd = OpenRegularFile(path);
    if (fd < 0)
        return false;
    file.setFileName(QString::fromStdString(path));
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
}

}  // namespace marlowen
