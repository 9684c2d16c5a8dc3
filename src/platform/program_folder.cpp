#include "platform/program_folder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace marlowen {

namespace {

// Makes every missing folder of `path`, each for the user alone, as the
// XDG base directories ask of folders a program creates there.
void MakeFoldersForUser(const std::string& path)
{
    for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string folder = path.substr(0, slash);
        if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
            return;
        if (slash == std::string::npos)
            return;
    }
}

std::string HomeFolder()
{
    return QDir::homePath().toStdString();
}

// An XDG base folder: the variable when it holds an absolute path (others
// are to be ignored), else its default under the home folder.
std::string XdgFolder(const char* variable, const char* underHome)
{
    const QString value = qEnvironmentVariable(variable);
    if (value.startsWith('/'))
        return value.toStdString();
    return HomeFolder() + underHome;
}

// XDG_PICTURES_DIR of $XDG_CONFIG_HOME/user-dirs.dirs: a line
// XDG_PICTURES_DIR="$HOME/Pictures" or ="/absolute/path". Empty when unset.
std::string UserPicturesFolder()
{
    QFile file(QString::fromStdString(XdgFolder("XDG_CONFIG_HOME", "/.config") + "/user-dirs.dirs"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    const QString key = "XDG_PICTURES_DIR=";
    QString value;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(key))
            value = line.mid(key.size());  // the last assignment counts, as in a shell
    }
    if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
        value = value.mid(1, value.size() - 2);
    if (value.startsWith("$HOME"))
        return HomeFolder() + value.mid(5).toStdString();
    return value.startsWith('/') ? value.toStdString() : std::string();
}

bool IsFolder(const std::string& path)
{
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

std::string ProgramFolder()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath().toStdString();
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string(".") : exe.parent_path().string();
}

std::string ArtPath(const std::string& name)
{
    return ProgramFolder() + "/art/" + name;
}

std::string FallbackPicturePath()
{
    return ProgramFolder() + "/none.err";
}

bool IsWritableFolder(const std::string& folder)
{
    // The effective user, as the system checks a real write; root passes
    // everywhere but on a read-only mount.
    return !folder.empty() && ::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

std::string AlbumsFolderFor(const std::string& programFolder)
{
    if (IsWritableFolder(programFolder))
        return programFolder + "/Albums";
    const std::string albums = XdgFolder("XDG_DATA_HOME", "/.local/share") + "/marlowen/Albums";
    MakeFoldersForUser(albums);
    return albums;
}

std::string AlbumsFolder()
{
    return AlbumsFolderFor(ProgramFolder());
}

std::string FolderListStartFor(const std::string& programFolder)
{
    if (IsWritableFolder(programFolder))
        return programFolder;
    const std::string pictures = UserPicturesFolder();
    return IsFolder(pictures) ? pictures : HomeFolder();
}

std::string FolderListStart()
{
    return FolderListStartFor(ProgramFolder());
}

std::string CommandLineAlbum(const std::vector<std::string>& args)
{
    if (args.empty())
        return {};
    std::string path = args.front();
    if (path.size() >= 2 && path.front() == '"' && path.back() == '"')
        path = path.substr(1, path.size() - 2);
    return path;
}

}  // namespace marlowen
