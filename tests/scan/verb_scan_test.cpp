#include <QLineEdit>
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "album/album_file.h"
#include "scan/form5.h"
#include "scan_fixture.h"
#include "tool/verbs.h"

namespace marlowen {
namespace {

using test::TempTree;

struct ToolRun {
    // 0 when the album was written, 1 when the scan failed or found nothing, 2 for wrong usage.
    int code;
    std::string out;
    std::string err;
};

ToolRun Scan(const std::vector<std::string>& args)
{
    std::ostringstream out, err;
    const int code = tool::VerbScan(args, out, err);
    return {code, out.str(), err.str()};
}

// A read error is reported with EXPECT because ASSERT needs a void function; the caller then goes
// on with whatever the album holds.
Album Read(const std::string& path)
{
    Album album;
    EXPECT_EQ(ReadAlbumFile(path, album), AlbumFileError::None) << path;
    return album;
}

TEST(VerbScan, WrongUsageExitsWithTwo)
{
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"a.alb"},
        {"a.alb", "/tmp", "extra"},
        {"a.alb", "/tmp", "--types", "txt"},
        {"a.alb", "/tmp", "--types", ""},
        {"a.alb", "/tmp", "--types"},
        {"a.alb", "/tmp", "--min-kb", "1,2"},
        {"a.alb", "/tmp", "--min-kb", "1,x,2"},
        {"a.alb", "/tmp", "--min-kb", "1,1.2.3,2"},
        {"a.alb", "/tmp", "--min-kb", "1,99999999999,2"},  // beyond the 32-bit minimum
        {"a.alb", "/tmp", "--bogus"},
    };
    for (const auto& args : cases) {
        const ToolRun run = Scan(args);
        EXPECT_EQ(run.code, 2) << testing::PrintToString(args);
        EXPECT_NE(run.err.find("usage:"), std::string::npos);
    }
}

TEST(VerbScan, GivesTheAlbumTheWindowGives)
{
    TempTree tree;
    tree.Image("photos/a.bmp", 3000);
    tree.Image("photos/Big.JPG", 3000);
    tree.Image("photos/small.jpg", 500);
    tree.Image("photos/sub/c.jpg", 3000);
    tree.Image("photos/sub/d.gif", 3000);
    const std::string albumPath = tree.Path("out.alb");

    // The ".." must resolve to photos, or the folder check at the end fails. The sizes are
    // minimums for BMP, JPG and GIF in that order: 1 KB is 1024 bytes, so small.jpg at 500 drops
    // out and Big.JPG at 3000 stays.
    const ToolRun run = Scan({albumPath, tree.Path("photos/sub/.."), "--min-kb", "0,1,0"});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out, "BMP 1\nJPG 2\nGIF 1\n");

    ProgramState state;
        Form5 form(nullptr, state, tree.Path("photos"));
    form.Text1[1]->setText("1");
    form.Scan_Click();

    const Album written = Read(albumPath);
    EXPECT_EQ(written, state.album);
    // Types come one after another, so c.jpg from the subfolder precedes d.gif.
    EXPECT_EQ(written.names, (std::vector<std::string>{"a.bmp", "Big.JPG", "c.jpg", "d.gif"}));
    EXPECT_EQ(written.EntryFolders(0), tree.Path("photos/"));
}

TEST(VerbScan, TypesAndAppend)
{
    TempTree tree;
    tree.Image("root/a.bmp");
    tree.Image("root/b.jpg");
    tree.Image("root/c.gif");
    const std::string albumPath = tree.Path("out.alb");

    // Upper case is accepted here, and the joined "--types=" form below.
    ASSERT_EQ(Scan({albumPath, tree.Path("root"), "--types", "GIF"}).code, 0);
    EXPECT_EQ(Read(albumPath).names, (std::vector<std::string>{"c.gif"}));

    const ToolRun appended = Scan({albumPath, tree.Path("root/"), "--append", "--types=bmp,jpg"});
    ASSERT_EQ(appended.code, 0) << appended.err;
    EXPECT_EQ(appended.out, "BMP 1\nJPG 1\nGIF 0\n");
    EXPECT_EQ(Read(albumPath).names, (std::vector<std::string>{"c.gif", "a.bmp", "b.jpg"}));

    // Must run last, since it overwrites the three entries built up above.
    ASSERT_EQ(Scan({albumPath, tree.Path("root"), "--types", "jpg"}).code, 0);
    EXPECT_EQ(Read(albumPath).names, (std::vector<std::string>{"b.jpg"})) << "without --append the album is replaced";
}

TEST(VerbScan, FailuresExitWithOneAndLeaveTheAlbumAlone)
{
    TempTree tree;
    tree.Image("root/tiny.jpg", 10);
    tree.File("damaged.alb", "\x05");
    const std::string fresh = tree.Path("fresh.alb");

    ToolRun run = Scan({fresh, tree.Path("missing")});
    EXPECT_EQ(run.code, 1);
    EXPECT_NE(run.err.find("not a folder"), std::string::npos);

    // The only picture is under 1 KB, so the counts are still printed but the exit code is 1.
    run = Scan({fresh, tree.Path("root"), "--min-kb", "1,1,1"});
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.out, "BMP 0\nJPG 0\nGIF 0\n");
    EXPECT_FALSE(std::filesystem::exists(fresh)) << "an album of nothing is not written";

    run = Scan({tree.Path("damaged.alb"), tree.Path("root"), "--append"});
    EXPECT_EQ(run.code, 1);
    // Still the single byte written at the start.
    EXPECT_EQ(std::filesystem::file_size(tree.Path("damaged.alb")), 1u);
}

}  // namespace
}  // namespace marlowen
