// Where albums are saved and where the folder list starts, for a portable
// program folder and for an installed one, decided as an ordinary user
// decides them: by what the system lets that user write.

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <grp.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/program_folder.h"

namespace marlowen {
namespace {

namespace fs = std::filesystem;

// The ordinary user the test acts as when it runs as root.
constexpr uid_t kUser = 65534;
constexpr gid_t kUserGroup = 65534;

// Runs `body` in a child process as an ordinary user: "nobody" when the
// test runs as root (who may write anywhere), else the user running it.
// Answers what the body printed, or a line saying why it could not run.
std::string AsOrdinaryUser(const std::function<std::string()>& body)
{
    int out[2];
    if (::pipe(out) != 0)
        return "no pipe";
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent)
            ::_exit(127);
        ::close(out[0]);
        if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(kUserGroup) != 0 || ::setuid(kUser) != 0))
            ::_exit(3);
        const std::string text = body();
        const bool written = ::write(out[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
        ::_exit(written ? 0 : 4);
    }
    ::close(out[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<size_t>(n));
    ::close(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "the child failed with status " + std::to_string(status);
    return text;
}

// Gives a path to the user the child runs as.
void GiveToUser(const fs::path& path)
{
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(path.c_str(), kUser, kUserGroup), 0) << path;
    }
}

std::string Describe(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return "missing";
    return (S_ISDIR(st.st_mode) ? "folder " : "file ") + std::to_string(st.st_mode & 0777) +
           (st.st_uid == ::geteuid() ? " mine" : " not mine");
}

class ProgramFolders : public ::testing::Test {
protected:
    void SetUp() override
    {
        root_ = fs::temp_directory_path() / ("marlowen-folders-" + std::to_string(::getpid()) + "-" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        fs::create_directories(root_ / "portable");
        fs::create_directories(root_ / "installed");
        fs::permissions(root_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                   fs::perms::others_read | fs::perms::others_exec);
        GiveToUser(root_ / "portable");
        // Like /usr/lib/marlowen: readable by all, writable by none of them.
        fs::permissions(root_ / "installed", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                                 fs::perms::group_exec | fs::perms::others_read |
                                                 fs::perms::others_exec);
    }
    void TearDown() override
    {
        std::error_code ec;
        fs::permissions(root_ / "installed", fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(root_, ec);
    }

    // A fresh home folder for the user, with the given folders in it.
    std::string MakeHome(const std::string& name, std::initializer_list<const char*> folders = {})
    {
        const fs::path home = root_ / name;
        fs::create_directories(home);
        GiveToUser(home);
        for (const char* folder : folders) {
            fs::create_directories(home / folder);
            for (fs::path p = home / folder; p != home; p = p.parent_path())
                GiveToUser(p);
        }
        return home.string();
    }

    fs::path root_;
};

TEST_F(ProgramFolders, APortableFolderKeepsAlbumsBesideTheProgramsAndAnInstalledOneUsesTheUsersFolders)
{
    const std::string portable = (root_ / "portable").string();
    const std::string installed = (root_ / "installed").string();
    const struct {
        const char* what;
        std::string program;
        std::string home;
        const char* dataHome;   // XDG_DATA_HOME, under the home folder when absolute; nullptr: unset
        const char* userDirs;   // the XDG_PICTURES_DIR line; nullptr: no user-dirs.dirs
        const char* albums;     // under the home folder, or "<program>" for the program folder
        const char* listStart;  // likewise
    } cases[] = {
        {"portable", portable, MakeHome("home-portable", {".local/share", "Photos"}), nullptr,
         "XDG_PICTURES_DIR=\"$HOME/Photos\"", "<program>/Albums", "<program>"},
        {"installed, XDG_DATA_HOME set, pictures named", installed, MakeHome("home-1", {"Photos"}), "/data",
         "XDG_PICTURES_DIR=\"$HOME/Photos\"", "/data/marlowen/Albums", "/Photos"},
        {"installed, default data folder, pictures by absolute path", installed,
         MakeHome("home-2", {".local/share", "elsewhere/pics"}), nullptr, "XDG_PICTURES_DIR=\"<home>/elsewhere/pics\"",
         "/.local/share/marlowen/Albums", "/elsewhere/pics"},
        {"installed, a relative XDG_DATA_HOME is ignored, pictures folder missing", installed, MakeHome("home-3"),
         "relative/data", "XDG_PICTURES_DIR=\"$HOME/Pictures\"", "/.local/share/marlowen/Albums", ""},
        {"installed, no user-dirs.dirs", installed, MakeHome("home-4", {"Pictures"}), nullptr, nullptr,
         "/.local/share/marlowen/Albums", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string home = c.home;
        auto expand = [&](const std::string& text) {
            return text.starts_with("<program>") ? c.program + text.substr(9) : home + text;
        };
        if (c.userDirs) {
            fs::create_directories(fs::path(home) / ".config");
            std::string line = c.userDirs;
            if (const size_t at = line.find("<home>"); at != std::string::npos)
                line.replace(at, 6, home);
            std::ofstream(fs::path(home) / ".config" / "user-dirs.dirs")
                << "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n" << line << "\n";
        }
        const std::string answer = AsOrdinaryUser([&] {
            ::setenv("HOME", home.c_str(), 1);
            ::setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
            if (!c.dataHome)
                ::unsetenv("XDG_DATA_HOME");
            else if (c.dataHome[0] == '/')
                ::setenv("XDG_DATA_HOME", (home + c.dataHome).c_str(), 1);
            else
                ::setenv("XDG_DATA_HOME", c.dataHome, 1);
            const std::string albums = AlbumsFolderFor(c.program);
            const std::string again = AlbumsFolderFor(c.program);
            return albums + "\n" + (again == albums ? "same" : "differs: " + again) + "\n" + Describe(albums) + "\n" +
                   FolderListStartFor(c.program);
        });
        const bool installedCase = c.program == installed;
        // An installed program makes the user's Albums folder, for the user
        // alone; a portable one finds its own (the build tree ships it).
        EXPECT_EQ(answer, expand(c.albums) + "\nsame\n" + (installedCase ? "folder 448 mine" : "missing") + "\n" +
                              expand(c.listStart));
    }
}

TEST_F(ProgramFolders, WritableIsWhatTheSystemLetsTheUserWrite)
{
    const std::string portable = (root_ / "portable").string();
    const std::string installed = (root_ / "installed").string();
    EXPECT_EQ(AsOrdinaryUser([&] {
                  return std::to_string(IsWritableFolder(portable)) + std::to_string(IsWritableFolder(installed)) +
                         std::to_string(IsWritableFolder((root_ / "missing").string())) +
                         std::to_string(IsWritableFolder(""));
              }),
              "1000");
}

}  // namespace
}  // namespace marlowen
