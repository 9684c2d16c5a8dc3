#include "platform/program_folder.h"

#include <QCoreApplication>
#include <filesystem>

namespace marlowen {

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
