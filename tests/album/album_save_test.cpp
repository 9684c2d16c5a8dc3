// Saving albums safely and reading them from hostile places: temporaries
// that never stay behind, symbolic and hard links, the system's reason for
// a failed save, and names that are not regular files.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <grp.h>
#include <sched.h>
#include <set>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "album/album_file.h"
#include "platform/regular_file.h"

namespace marlowen {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

Album Sample(const std::string& tag, int entries = 1)
{
    Album a;
    for (int i = 0; i < entries; ++i)
        a.Append(tag + "-" + std::to_string(i) + ".jpg", "/photos/" + tag + "/");
    return a;
}

std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

class AlbumSaveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = fs::temp_directory_path() / ("alb-save-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override
    {
        AllowUnnamedSaveTemporaries(true);
        std::error_code ec;
        fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(dir_, ec);
    }

    std::string Path(const std::string& name) const { return (dir_ / name).string(); }

    std::set<std::string> Names() const
    {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir_))
            names.insert(entry.path().filename().string());
        return names;
    }

    fs::path dir_;
};

// --- Children -------------------------------------------------------------------

// Called first in every forked child: it dies with the test, so a test that
// fails or is killed between fork and kill never leaves a child behind.
void DieWithParent(pid_t parent)
{
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent)  // the parent was gone before the call
        ::_exit(127);
}

// --- Temporaries ----------------------------------------------------------------

// A child that holds the lock of a save temporary, as a save in progress
// does, until it is killed.
struct LiveWriter {
    pid_t pid = -1;
    explicit LiveWriter(const std::string& path)
    {
        int ready[2];
        EXPECT_EQ(::pipe(ready), 0);
        const pid_t parent = ::getpid();
        pid = ::fork();
        if (pid == 0) {
            DieWithParent(parent);
            const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
            if (fd < 0 || ::flock(fd, LOCK_EX) != 0 || ::write(fd, "partial", 7) != 7)
                ::_exit(1);
            char c = 'r';
            (void)!::write(ready[1], &c, 1);
            for (;;)
                ::pause();
        }
        ::close(ready[1]);
        char c = 0;
        EXPECT_EQ(::read(ready[0], &c, 1), 1) << "the writer did not start";
        ::close(ready[0]);
    }
    void Kill()
    {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
            pid = -1;
        }
    }
    ~LiveWriter() { Kill(); }
};

TEST_F(AlbumSaveTest, SavesLeaveOnlyTheAlbumInItsFolder)
{
    for (const bool unnamed : {true, false}) {
        AllowUnnamedSaveTemporaries(unnamed);
        ASSERT_EQ(WriteAlbumFile(Path("A.alb"), Sample("first")), AlbumFileError::None);
        ASSERT_EQ(WriteAlbumFile(Path("A.alb"), Sample("second", 3)), AlbumFileError::None);
        EXPECT_EQ(Names(), std::set<std::string>{"A.alb"}) << "unnamed " << unnamed;
        Album read;
        ASSERT_EQ(ReadAlbumFile(Path("A.alb"), read), AlbumFileError::None);
        EXPECT_EQ(read, Sample("second", 3));
    }
}

TEST_F(AlbumSaveTest, LeftoversOfDeadWritersGoAndALiveWritersStays)
{
    // Leftovers: hidden temporaries of saves that were killed. Files that
    // only look alike are someone else's, and so is a user's dated copy of
    // an album, however much its name looks like a temporary.
    for (const char* leftover : {".A.alb.033ec9b6.alb-saving", ".B.alb.00000000.alb-saving"})
        WriteBytes(Path(leftover), std::string(70000, 'x'));
    const std::set<std::string> others = {"trip.alb.20240612.tmp",     "A.alb.033ec9b6.tmp",
                                          "notes.033ec9b6.tmp",        "A.alb.tmp",
                                          "A.alb.0x3ec9b6.tmp",        ".A.alb.033ec9b.alb-saving",
                                          "A.alb.033ec9b6.alb-saving", ".A.alb.033ec9b6.alb-saving.txt"};
    for (const auto& name : others)
        WriteBytes(Path(name), "mine");
    LiveWriter live(Path(".C.alb.1234abcd.alb-saving"));

    ASSERT_EQ(WriteAlbumFile(Path("A.alb"), Sample("a")), AlbumFileError::None);

    std::set<std::string> expected = others;
    expected.insert("A.alb");
    expected.insert(".C.alb.1234abcd.alb-saving");
    EXPECT_EQ(Names(), expected);

    // Once its writer is gone, the next save into the folder removes it.
    live.Kill();
    ASSERT_EQ(WriteAlbumFile(Path("D.alb"), Sample("d")), AlbumFileError::None);
    expected.erase(".C.alb.1234abcd.alb-saving");
    expected.insert("D.alb");
    EXPECT_EQ(Names(), expected);
    for (const auto& name : others)
        EXPECT_EQ(ReadBytes(Path(name)), "mine") << name;
}

// A save killed while it writes (kill -9): the album stays whole, old or
// new, and the next save leaves no temporary behind. An unnamed temporary
// vanishes with its writer, unless the kill comes in the instant between
// naming the finished file and renaming it over the album: then that name
// stays, holding the whole new album, until the next save removes it.
TEST_F(AlbumSaveTest, ASaveKilledWhileWritingLeavesTheAlbumWholeAndNoLeftover)
{
    const Album old = Sample("old", 200);
    const Album big = Sample("new-and-much-longer-name", 20000);
    for (const bool unnamed : {false, true}) {
        SCOPED_TRACE(unnamed ? "unnamed temporaries" : "named temporaries");
        ASSERT_EQ(WriteAlbumFile(Path("K.alb"), old), AlbumFileError::None);
        std::set<std::string> leftovers;  // a leftover lasts until the next save
        for (int round = 0; round < 5; ++round) {
            const pid_t parent = ::getpid();
            const pid_t child = ::fork();
            if (child == 0) {
                // Saves until it is killed, and never past a minute even if
                // nobody comes to kill it.
                DieWithParent(parent);
                AllowUnnamedSaveTemporaries(unnamed);
                const auto deadline = std::chrono::steady_clock::now() + 60s;
                while (std::chrono::steady_clock::now() < deadline)
                    WriteAlbumFile(Path("K.alb"), big);
                ::_exit(0);
            }
            if (!unnamed) {
                // Kill it while its named temporary exists.
                const auto until = std::chrono::steady_clock::now() + 20s;
                bool seen = false;
                while (!seen && std::chrono::steady_clock::now() < until) {
                    for (const auto& name : Names())
                        seen = seen || name.ends_with(".alb-saving");
                }
                EXPECT_TRUE(seen) << "no temporary seen while saving";
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(3 + 7 * round));
            }
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);

            Album read;
            ASSERT_EQ(ReadAlbumFile(Path("K.alb"), read), AlbumFileError::None);
            EXPECT_TRUE(read == old || read == big);
            if (unnamed) {
                std::set<std::string> names = Names();
                names.erase("K.alb");
                EXPECT_LE(names.size(), 1u) << "more than one temporary left behind";
                leftovers.insert(names.begin(), names.end());
                for (const std::string& name : names) {
                    EXPECT_TRUE(name.starts_with(".K.alb.") && name.ends_with(".alb-saving") &&
                                name.size() == std::string(".K.alb.12345678.alb-saving").size())
                        << name;
                    EXPECT_TRUE(ReadBytes(Path(name)) == EncodeAlbum(big))
                        << "an unfinished temporary was left behind: " << name;
                }
            }
        }
        // The instant is short: a kill seldom finds it (about one in 70). A
        // file named while it is written or flushed would be found by most.
        EXPECT_LE(leftovers.size(), 2u) << "temporaries named before they were whole";
        ASSERT_EQ(WriteAlbumFile(Path("K.alb"), old), AlbumFileError::None);
        EXPECT_EQ(Names(), std::set<std::string>{"K.alb"});
    }
}

// --- Links ------------------------------------------------------------------------

TEST_F(AlbumSaveTest, SavingThroughSymbolicLinksReplacesTheRealAlbumAndKeepsTheLinks)
{
    fs::create_directories(dir_ / "real");
    ASSERT_EQ(WriteAlbumFile(Path("real/album.alb"), Sample("old")), AlbumFileError::None);
    fs::create_symlink("real/album.alb", dir_ / "relative.alb");
    fs::create_symlink(dir_ / "relative.alb", dir_ / "chain.alb");  // link to a link
    fs::create_symlink("real/new.alb", dir_ / "dangling.alb");

    const struct {
        const char* link;
        const char* real;
    } cases[] = {{"relative.alb", "real/album.alb"}, {"chain.alb", "real/album.alb"}, {"dangling.alb", "real/new.alb"}};
    int n = 0;
    for (const auto& c : cases) {
        const Album saved = Sample("through-" + std::to_string(++n));
        ASSERT_EQ(WriteAlbumFile(Path(c.link), saved), AlbumFileError::None) << c.link;
        EXPECT_TRUE(fs::is_symlink(dir_ / c.link)) << c.link;
        EXPECT_EQ(ReadBytes(Path(c.real)), EncodeAlbum(saved)) << c.link;
    }
    EXPECT_EQ(fs::read_symlink(dir_ / "relative.alb"), "real/album.alb");
    EXPECT_EQ(Names(), (std::set<std::string>{"real", "relative.alb", "chain.alb", "dangling.alb"}));

    fs::create_symlink("loop-b.alb", dir_ / "loop-a.alb");
    fs::create_symlink("loop-a.alb", dir_ / "loop-b.alb");
    int error = 0;
    EXPECT_EQ(WriteAlbumFile(Path("loop-a.alb"), Sample("x"), &error), AlbumFileError::CannotWrite);
    EXPECT_EQ(error, ELOOP);
    EXPECT_TRUE(fs::is_symlink(dir_ / "loop-a.alb"));
}

// An album with a second hard link: the saved name gets the new album, made
// crash-safe by a rename, and the other name keeps the old one.
TEST_F(AlbumSaveTest, AHardLinkedAlbumIsReplacedUnderTheSavedNameOnly)
{
    const Album old = Sample("old");
    ASSERT_EQ(WriteAlbumFile(Path("one.alb"), old), AlbumFileError::None);
    fs::create_hard_link(dir_ / "one.alb", dir_ / "two.alb");
    const Album saved = Sample("new", 2);
    ASSERT_EQ(WriteAlbumFile(Path("one.alb"), saved), AlbumFileError::None);
    EXPECT_EQ(ReadBytes(Path("one.alb")), EncodeAlbum(saved));
    EXPECT_EQ(ReadBytes(Path("two.alb")), EncodeAlbum(old));
}

TEST_F(AlbumSaveTest, ASavedAlbumKeepsThePermissionsOfTheOneItReplaces)
{
    ASSERT_EQ(WriteAlbumFile(Path("p.alb"), Sample("old")), AlbumFileError::None);
    fs::permissions(Path("p.alb"), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    for (const bool unnamed : {true, false}) {
        AllowUnnamedSaveTemporaries(unnamed);
        ASSERT_EQ(WriteAlbumFile(Path("p.alb"), Sample("new")), AlbumFileError::None);
        EXPECT_EQ(fs::status(Path("p.alb")).permissions(), fs::perms::owner_read | fs::perms::owner_write |
                                                                fs::perms::group_read);
    }
}

// --- The system's reason ------------------------------------------------------

// The ordinary user that tests act as when they run as root ("nobody"),
// and a group it may be given.
constexpr uid_t kUser = 65534;
constexpr gid_t kUserGroup = 65534;
constexpr gid_t kFamily = 4242;

// Runs `body` in a child process and returns what it returns (0 to 255).
// `asOtherUser` drops root first, so that permissions apply; the user then
// belongs to `groups` besides its own, and to no other.
int InChild(const std::function<int()>& body, bool asOtherUser = false, const std::vector<gid_t>& groups = {})
{
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
        DieWithParent(parent);
        if (asOtherUser && ::geteuid() == 0 &&
            (::setgroups(groups.size(), groups.data()) != 0 || ::setgid(kUserGroup) != 0 || ::setuid(kUser) != 0))
            ::_exit(251);
        ::_exit(body());
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 255;
}

constexpr int kNoPrivateMount = 250;

// Mounts a fresh tmpfs on `dir` in a mount namespace of the calling child
// only (with a user namespace when not root), so nothing outside sees it.
bool MountPrivateTmpfs(const std::string& dir, const char* options)
{
    if (::geteuid() != 0) {
        const uid_t uid = ::geteuid();
        const gid_t gid = ::getegid();
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
            return false;
        std::ofstream("/proc/self/setgroups") << "deny";
        std::ofstream("/proc/self/uid_map") << "0 " << uid << " 1";
        std::ofstream("/proc/self/gid_map") << "0 " << gid << " 1";
    } else if (::unshare(CLONE_NEWNS) != 0) {
        return false;
    }
    return ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
           ::mount("tmpfs", dir.c_str(), "tmpfs", 0, options) == 0;
}

TEST_F(AlbumSaveTest, AFailedSaveGivesTheSystemsReasonAndKeepsTheOldAlbum)
{
    WriteBytes(Path("plain-file"), "x");
    int error = -1;
    EXPECT_EQ(WriteAlbumFile(Path("missing/A.alb"), Sample("a"), &error), AlbumFileError::CannotWrite);
    EXPECT_EQ(error, ENOENT);
    EXPECT_EQ(DescribeAlbumFileError(AlbumFileError::CannotWrite, error), "cannot write the album: no such folder");
    EXPECT_EQ(WriteAlbumFile(Path("plain-file/A.alb"), Sample("a"), &error), AlbumFileError::CannotWrite);
    EXPECT_EQ(DescribeAlbumFileError(AlbumFileError::CannotWrite, error),
              "cannot write the album: a part of the path is not a folder");

    // A folder the user may not write into.
    fs::create_directories(dir_ / "locked");
    ASSERT_EQ(WriteAlbumFile(Path("locked/A.alb"), Sample("old")), AlbumFileError::None);
    fs::permissions(dir_, fs::perms::all, fs::perm_options::add);  // reachable for the other user
    fs::permissions(dir_ / "locked", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                         fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    const std::string locked = Path("locked/A.alb");
    EXPECT_EQ(InChild([&] {
                  int e = 0;
                  return WriteAlbumFile(locked, Sample("new"), &e) == AlbumFileError::CannotWrite ? e : 0;
              },
                      true),
              EACCES);
    EXPECT_EQ(DescribeAlbumFileError(AlbumFileError::CannotWrite, EACCES), "cannot write the album: permission denied");
    EXPECT_EQ(ReadBytes(locked), EncodeAlbum(Sample("old")));
}

TEST_F(AlbumSaveTest, AFullDiskAndAReadOnlyFileSystemAreNamedAndTheOldAlbumStaysWhole)
{
    fs::create_directories(dir_ / "disk");
    const std::string disk = (dir_ / "disk").string();
    const std::string album = disk + "/A.alb";
    const std::string old = EncodeAlbum(Sample("old"));

    // Room for one small album (68 KiB on the disk) but not for a second
    // copy beside it while it is replaced.
    const int full = InChild([&] {
        if (!MountPrivateTmpfs(disk, "size=100k"))
            return kNoPrivateMount;
        if (WriteAlbumFile(album, Sample("old")) != AlbumFileError::None)
            return 249;
        int e = 0;
        if (WriteAlbumFile(album, Sample("new"), &e) != AlbumFileError::CannotWrite)
            return 248;
        if (ReadBytes(album) != old || std::distance(fs::directory_iterator(disk), {}) != 1)
            return 247;
        return e;
    });
    ASSERT_NE(full, kNoPrivateMount) << "this machine cannot mount a private tmpfs (unshare and mount)";
    EXPECT_EQ(full, ENOSPC);

    const int readOnly = InChild([&] {
        if (!MountPrivateTmpfs(disk, "size=1m"))
            return kNoPrivateMount;
        if (WriteAlbumFile(album, Sample("old")) != AlbumFileError::None)
            return 249;
        if (::mount("tmpfs", disk.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=1m") != 0)
            return kNoPrivateMount;
        int e = 0;
        if (WriteAlbumFile(album, Sample("new"), &e) != AlbumFileError::CannotWrite)
            return 248;
        if (ReadBytes(album) != old)
            return 247;
        return e;
    });
    EXPECT_EQ(readOnly, EROFS);

    EXPECT_EQ(DescribeAlbumFileError(AlbumFileError::CannotWrite, ENOSPC),
              "cannot write the album: no space left on the device");
    EXPECT_EQ(DescribeAlbumFileError(AlbumFileError::CannotWrite, EROFS), "cannot write the album: read-only file system");
}

// --- Albums in shared folders ------------------------------------------------------

// Owner, group and permissions, set as root.
void Own(const fs::path& path, uid_t owner, gid_t group, mode_t mode)
{
    ASSERT_EQ(::chown(path.c_str(), owner, group), 0) << path;
    ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path;
}

struct stat StatOf(const std::string& path)
{
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st;
}

// What WriteAlbumFile answered in a child: the system's reason for a
// failed write, 0 for success, 200 and up for anything else.
int SaveAnswer(const std::string& path, const Album& album)
{
    int error = 0;
    const AlbumFileError e = WriteAlbumFile(path, album, &error);
    if (e == AlbumFileError::None)
        return 0;
    return e == AlbumFileError::CannotWrite && error > 0 && error < 200 ? error : 200 + static_cast<int>(e);
}

// These tests act as a second user; only root can become one.
#define REQUIRE_ROOT() ASSERT_EQ(::geteuid(), 0u) << "this test acts as another user and must run as root"

// Renaming a new file over an album takes only the folder's permission, so
// an album the user may not write must be refused before that: the user
// learns why and the album stays as it was.
TEST_F(AlbumSaveTest, AnAlbumTheUserMayNotWriteIsRefusedAndStaysAsItWas)
{
    REQUIRE_ROOT();
    Own(dir_, 0, kFamily, 0777);  // anyone may make files in the folder
    const struct {
        const char* what;
        uid_t owner;
        gid_t group;
        mode_t mode;
    } cases[] = {
        {"the user's own album, made read-only", kUser, kUserGroup, 0444},
        {"the family's album, the group may only read it", 0, kFamily, 0644},
    };
    for (const bool unnamed : {true, false}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (unnamed ? ", unnamed temporaries" : ", named temporaries"));
            const std::string album = Path("protected.alb");
            ASSERT_EQ(WriteAlbumFile(album, Sample("old")), AlbumFileError::None);
            Own(album, c.owner, c.group, c.mode);
            const struct stat before = StatOf(album);

            EXPECT_EQ(InChild([&] {
                          AllowUnnamedSaveTemporaries(unnamed);
                          return SaveAnswer(album, Sample("new", 4));
                      },
                              true, {kFamily}),
                      EACCES);

            const struct stat after = StatOf(album);
            EXPECT_TRUE(ReadBytes(album) == EncodeAlbum(Sample("old"))) << "the album holds other bytes";
            EXPECT_EQ(after.st_ino, before.st_ino);
            EXPECT_EQ(after.st_mode, before.st_mode);
            EXPECT_EQ(after.st_uid, c.owner);
            EXPECT_EQ(after.st_gid, c.group);
            EXPECT_EQ(Names(), std::set<std::string>{"protected.alb"});
            fs::remove(album);
        }
    }
    EXPECT_EQ(DescribeAlbumFileError(AlbumFileError::CannotWrite, EACCES), "cannot write the album: permission denied");
}

// A family folder only its owner may change, holding albums the family may
// write; and a sticky folder, where a file of another user cannot be
// replaced by a rename. Both albums are written in place, whole, with the
// old tail cut off, and nothing else appears beside them.
TEST_F(AlbumSaveTest, AWritableAlbumInAFolderThatTakesNoNewFileIsWrittenInPlace)
{
    REQUIRE_ROOT();
    const struct {
        const char* what;
        gid_t folderGroup;
        mode_t folderMode;
    } folders[] = {
        {"a folder only its owner may write", kFamily, 0755},
        {"a sticky folder anyone may write", 0, 01777},
    };
    const Album longer = Sample("a-much-longer-name-for-every-entry", 300);
    const Album shorter = Sample("s", 2);
    for (const bool unnamed : {true, false}) {
        for (const auto& f : folders) {
            SCOPED_TRACE(std::string(f.what) + (unnamed ? ", unnamed temporaries" : ", named temporaries"));
            const fs::path folder = dir_ / "shared";
            fs::create_directories(folder);
            const std::string album = (folder / "family.alb").string();
            ASSERT_EQ(WriteAlbumFile(album, Sample("old", 20)), AlbumFileError::None);
            Own(album, 0, kFamily, 0664);
            Own(folder, 0, f.folderGroup, f.folderMode);
            const struct stat before = StatOf(album);

            for (const Album* saved : {&longer, &shorter}) {
                EXPECT_EQ(InChild([&] {
                              AllowUnnamedSaveTemporaries(unnamed);
                              return SaveAnswer(album, *saved);
                          },
                                  true, {kFamily}),
                          0);
                EXPECT_TRUE(ReadBytes(album) == EncodeAlbum(*saved)) << "the album holds other bytes";
                const struct stat after = StatOf(album);
                EXPECT_EQ(after.st_ino, before.st_ino) << "not written in place";
                EXPECT_EQ(after.st_uid, 0u);
                EXPECT_EQ(after.st_gid, kFamily);
                EXPECT_EQ(after.st_mode & 07777, 0664u);
                std::set<std::string> names;
                for (const auto& entry : fs::directory_iterator(folder))
                    names.insert(entry.path().filename().string());
                EXPECT_EQ(names, std::set<std::string>{"family.alb"});
            }

            // A new album cannot be made in the read-only folder.
            if (f.folderMode == 0755) {
                EXPECT_EQ(InChild([&] { return SaveAnswer((folder / "new.alb").string(), shorter); }, true, {kFamily}),
                          EACCES);
                EXPECT_FALSE(fs::exists(folder / "new.alb"));
            }
            fs::remove_all(folder);
        }
    }
}

// Written in place, an album that no longer fits on the disk must fail
// before its first byte is overwritten.
TEST_F(AlbumSaveTest, AnAlbumWrittenInPlaceThatDoesNotFitStaysWhole)
{
    REQUIRE_ROOT();
    fs::create_directories(dir_ / "disk");
    const std::string disk = (dir_ / "disk").string();
    const std::string album = disk + "/family.alb";
    const std::string old = EncodeAlbum(Sample("old"));
    const int result = InChild([&] {
        if (!MountPrivateTmpfs(disk, "size=100k"))
            return kNoPrivateMount;
        if (WriteAlbumFile(album, Sample("old")) != AlbumFileError::None || ::chown(album.c_str(), 0, kFamily) != 0 ||
            ::chmod(album.c_str(), 0664) != 0 || ::chmod(disk.c_str(), 0755) != 0)
            return 249;
        const gid_t family = kFamily;
        if (::setgroups(1, &family) != 0 || ::setgid(kUserGroup) != 0 || ::setuid(kUser) != 0)
            return 251;
        const int answer = SaveAnswer(album, Sample("a-new-album-far-too-big-for-the-disk", 2000));
        if (ReadBytes(album) != old)
            return 247;
        return answer;
    });
    ASSERT_NE(result, kNoPrivateMount) << "this machine cannot mount a private tmpfs (unshare and mount)";
    EXPECT_EQ(result, ENOSPC);
}

TEST_F(AlbumSaveTest, AReplacedAlbumKeepsItsOwnerAndGroupWhereTheSystemAllows)
{
    REQUIRE_ROOT();
    Own(dir_, 0, kFamily, 0777);
    const struct {
        const char* what;
        bool asUser;                // saved by kUser, else by root
        std::vector<gid_t> groups;  // kUser's groups besides its own
        uid_t owner;                // of the album before the save
        gid_t group;
        mode_t mode;
        uid_t ownerAfter;
        gid_t groupAfter;
    } cases[] = {
        {"root keeps the user's owner and group", false, {}, kUser, kFamily, 0640, kUser, kFamily},
        {"a member keeps the group, not another's ownership", true, {kFamily}, 0, kFamily, 0664, kUser, kFamily},
        {"a stranger to the group keeps neither", true, {}, 0, kFamily, 0666, kUser, kUserGroup},
    };
    for (const bool unnamed : {true, false}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (unnamed ? ", unnamed temporaries" : ", named temporaries"));
            const std::string album = Path("shared.alb");
            ASSERT_EQ(WriteAlbumFile(album, Sample("old")), AlbumFileError::None);
            Own(album, c.owner, c.group, c.mode);
            const struct stat before = StatOf(album);

            EXPECT_EQ(InChild([&] {
                          AllowUnnamedSaveTemporaries(unnamed);
                          return SaveAnswer(album, Sample("new", 3));
                      },
                              c.asUser, c.groups),
                      0);

            const struct stat after = StatOf(album);
            EXPECT_TRUE(ReadBytes(album) == EncodeAlbum(Sample("new", 3))) << "the album holds other bytes";
            EXPECT_NE(after.st_ino, before.st_ino) << "a folder that takes new files gets the crash-safe rename";
            EXPECT_EQ(after.st_uid, c.ownerAfter);
            EXPECT_EQ(after.st_gid, c.groupAfter);
            EXPECT_EQ(after.st_mode & 07777, c.mode);
            EXPECT_EQ(Names(), std::set<std::string>{"shared.alb"});
            fs::remove(album);
        }
    }
}

// A dead save's temporary belongs to the user whose save died; another
// user's save leaves it for them.
TEST_F(AlbumSaveTest, ALeftoverOfAnotherUserIsLeftToThem)
{
    REQUIRE_ROOT();
    const std::string leftover = Path(".A.alb.033ec9b6.alb-saving");
    WriteBytes(leftover, "partial");
    Own(leftover, kUser, kUserGroup, 0644);
    ASSERT_EQ(WriteAlbumFile(Path("A.alb"), Sample("a")), AlbumFileError::None);
    EXPECT_EQ(Names(), (std::set<std::string>{"A.alb", ".A.alb.033ec9b6.alb-saving"}));

    Own(dir_, 0, 0, 0777);
    EXPECT_EQ(InChild([&] { return SaveAnswer(Path("B.alb"), Sample("b")); }, true), 0);
    EXPECT_EQ(Names(), (std::set<std::string>{"A.alb", "B.alb"}));
}

// --- Names that are not regular files ---------------------------------------------

// Runs `call` with a time limit; a call blocked on a pipe is freed by
// opening the pipe's other end, and the test fails.
template <class Call>
void ReturnsAtOnce(const std::string& fifo, Call call, const char* what)
{
    auto done = std::async(std::launch::async, call);
    if (done.wait_for(10s) != std::future_status::ready) {
        ADD_FAILURE() << what << " blocked on a pipe";
        do {
            const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0)
                ::close(writer);
        } while (done.wait_for(100ms) != std::future_status::ready);
    }
}

TEST_F(AlbumSaveTest, PipesDevicesSocketsAndFoldersAreRefusedAtOnce)
{
    const std::string fifo = Path("pipe.alb");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    const std::string socketPath = Path("socket.alb");
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socketPath.c_str());
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    fs::create_directories(dir_ / "folder.alb");

    const struct {
        std::string path;
        int error;
    } cases[] = {
        {fifo, kNotRegularFile}, {socketPath, kNotRegularFile}, {"/dev/zero", kNotRegularFile},
        {Path("folder.alb"), EISDIR},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        Album album = Sample("kept");
        int error = 0;
        ReturnsAtOnce(fifo, [&] { return ReadAlbumFile(c.path, album, &error); }, "reading");
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(album, Sample("kept"));
        int openError = 0;
        ReturnsAtOnce(fifo, [&] {
            const int fd = OpenRegularFile(c.path);
            openError = errno;
            return fd;
        }, "opening");
        EXPECT_EQ(openError, c.error);
        ReturnsAtOnce(fifo, [&] { return OpenRegularFileStream(c.path) == nullptr; }, "opening a stream");
    }
    EXPECT_EQ(DescribeAlbumFileError(AlbumFileError::CannotOpen, kNotRegularFile),
              "cannot read the album: not a regular file");

    // Saving refuses to put an album in a pipe's or a socket's place.
    for (const std::string& path : {fifo, socketPath}) {
        int error = 0;
        ReturnsAtOnce(fifo, [&] { return WriteAlbumFile(path, Sample("x"), &error); }, "saving");
        EXPECT_EQ(error, kNotRegularFile) << path;
    }
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_TRUE(fs::is_socket(socketPath));
    ::close(sock);
}

// --- Reading what the file holds, cheaply ---------------------------------------------

TEST(AlbumDecoding, ReadsWhatTheBytesHoldAndSaysHowManyItUsed)
{
    Album a;
    a.Append("a.jpg", "C:\\P\\");
    a.Append("b.gif", "C:\\Q\\");
    size_t used = 0;
    Album read;
    ASSERT_EQ(DecodeAlbum(EncodeAlbum(a) + "trailing bytes", read, &used), AlbumFileError::None);
    EXPECT_EQ(used, 65566u);
    EXPECT_EQ(read, a);
}

// Folders in every position around runs of empty records, and records that
// straddle the reader's refills of a large file.
TEST_F(AlbumSaveTest, FoldersAmongEmptyRecordsAndAcrossRefillsReadBack)
{
    Album sparse;
    sparse.names = {"only.jpg"};
    for (const int slot : {-1, 0, 2, 3, 4, 9, 10, 11, 12, 13, 30000, 32765, 32766, 32768})
        sparse.EntryFolders(slot) = "/f" + std::to_string(slot) + "/";
    Album large;
    for (int i = 0; i < 20000; ++i)
        large.Append("name-" + std::to_string(i) + std::string(i % 61, 'n') + ".jpg",
                     "/folder/" + std::string(i % 97, 'f') + "/");
    for (const Album* album : {&sparse, &large}) {
        ASSERT_EQ(WriteAlbumFile(Path("r.alb"), *album), AlbumFileError::None);
        ASSERT_GT(fs::file_size(Path("r.alb")), album == &large ? (1u << 20) * 2 : 65540u);
        Album read;
        ASSERT_EQ(ReadAlbumFile(Path("r.alb"), read), AlbumFileError::None);
        EXPECT_EQ(read, *album);
        EXPECT_EQ(read.EntryFolders(32768), album->EntryFolders(32768));
    }
}

TEST(AlbumModel, AFolderSlotStaysPutWhileAnotherIsWritten)
{
    Album a;
    std::string& first = a.EntryFolders(3);
    first = "/three/";
    a.EntryFolders(32768) = "/last/";  // far beyond what was stored
    EXPECT_EQ(first, "/three/");
    Album copy = a;
    std::string& copied = copy.EntryFolders(4);
    copy.EntryFolders(20000) = "/far/";
    copied = "/four/";
    EXPECT_EQ(copy.EntryFolders(4), "/four/");

    // Slots set empty are the same as slots never written.
    Album plain, cleared;
    cleared.EntryFolders(100) = "";
    EXPECT_EQ(plain.EntryFolders, cleared.EntryFolders);
    EXPECT_EQ(cleared.EntryFolders, plain.EntryFolders);
    cleared.EntryFolders(100) = "/x/";
    EXPECT_FALSE(plain.EntryFolders == cleared.EntryFolders);
}

}  // namespace
}  // namespace marlowen
