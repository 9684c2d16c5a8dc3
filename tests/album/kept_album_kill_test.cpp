// A program killed at any moment while it keeps its unsaved album leaves
// either nothing or a whole album it kept, under that album's file name:
// never a half-written or damaged one, never one with another's name.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

#include "album/album_file.h"
#include "setup/kept_album.h"
#include "state/album_list_model.h"

namespace marlowen {
namespace {

namespace fs = std::filesystem;

// Step k adds picture k; every tenth step starts by opening (or saving) the
// album as a file of its own first, which leaves nothing unsaved.
std::string Picture(int k)
{
    return "picture" + std::to_string(k) + ".jpg";
}
std::string FileFor(int k)
{
    return "/albums/a" + std::to_string(k / 10 * 10) + ".alb";
}
constexpr int kStart = 400;  // pictures the album starts with

void Tell(int report, int k)
{
    if (::write(report, &k, sizeof k) != sizeof k)
        std::_Exit(1);
}

// The child: edits the album list and keeps it, telling the parent each
// step once kept; or, with `straight`, keeps each step's album itself, the
// file name changing every tenth step while an album stands kept.
[[noreturn]] void EditAndKeep(const std::string& folder, int report, bool straight)
{
    int argc = 1;
    char name[] = "keeper";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    Album album;
    for (int i = 0; i < kStart; ++i)
        album.Append("start" + std::to_string(i) + ".jpg", "/some/photos/of/the/summer/");
    if (straight) {
        for (int k = 0;; ++k) {
            album.Append(Picture(k), "/some/photos/of/the/summer/");
            if (KeepAlbumIn(folder, album, FileFor(k)))
                Tell(report, k);
        }
    }
    AlbumListModel model(album);
    AlbumKeeper keeper(model, album, folder);
    keeper.Offered();
    for (int k = 0;; ++k) {
        if (k % 10 == 0)
            keeper.Opened(FileFor(k));
        model.AddItem(Picture(k), "/some/photos/of/the/summer/");
        keeper.Flush();
        Tell(report, k);
    }
}

TEST(KeptAlbumKill, AKillAtAnyMomentLeavesAWholeKeptAlbumOrNone)
{
    const fs::path root = fs::temp_directory_path() / ("marlowen-kill-" + std::to_string(::getpid()));
    std::mt19937 random(2718);
    int found = 0, absent = 0;
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        const bool straight = round % 2 == 1;
        const std::string folder = (root / std::to_string(round)).string();
        int pipeFds[2];
        ASSERT_EQ(::pipe(pipeFds), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(pipeFds[0]);
            EditAndKeep(folder, pipeFds[1], straight);
        }
        ::close(pipeFds[1]);
        // Most kills land after a few steps, some before the first.
        ::usleep(std::uniform_int_distribution<int>(0, 120000)(random));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended by itself";
        int last = -1, k = 0;
        while (::read(pipeFds[0], &k, sizeof k) == sizeof k)
            last = k;
        ::close(pipeFds[0]);

        const std::optional<KeptAlbum> kept = ReadKeptAlbum(folder);
        // The step under way when the kill came may have been kept or not;
        // one that changes the file name lets the old album go first.
        if (!kept) {
            EXPECT_TRUE(last == -1 || (last + 1) % 10 == 0) << "step " << last << " was kept and is gone";
            ++absent;
            continue;
        }
        ++found;
        const int steps = kept->album.Count() - kStart;
        ASSERT_GE(steps, 1);
        const int step = steps - 1;
        EXPECT_TRUE(step == last || step == last + 1) << "kept step " << step << ", last told " << last;
        EXPECT_EQ(kept->fileName, FileFor(step));
        for (int i = 0; i < kept->album.Count(); ++i) {
            const std::string expected = i < kStart ? "start" + std::to_string(i) + ".jpg" : Picture(i - kStart);
            ASSERT_EQ(kept->album.names[static_cast<size_t>(i)], expected) << i;
            ASSERT_EQ(kept->album.EntryFolders(i), "/some/photos/of/the/summer/") << i;
        }
    }
    std::error_code ec;
    fs::remove_all(root, ec);
    // The kills came both before and during the keeping.
    EXPECT_GT(found, 40);
    std::cout << found << " whole albums found, " << absent << " rounds with none\n";
}

}  // namespace
}  // namespace marlowen
