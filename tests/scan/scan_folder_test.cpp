#include "scan/scan_folder.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "album/album_model.h"
#include "scan/folder_album.h"
#include "scan/folder_tree.h"
#include "scan_fixture.h"

namespace marlowen {
namespace {

using test::TempTree;

// Runs a scan into an album and keeps what the walk reported.
struct Recorder {
    Album album;
    ScanState state;
    int yields = 0;
    std::vector<std::pair<int, int>> shown;  // (type, count) per repaint
    // Called at each yield with the recorder itself, so a test can look at the state in mid-walk
    // and set StopScan.
    std::function<void(Recorder&)> onYield;

    // The callbacks capture this, so the recorder must stay in place and alive until the scan
    // returns.
    ScanCallbacks Callbacks()
    {
        return {[this] {
                    ++yields;
                    // Calling an empty std::function throws, and many tests leave onYield unset.
                    if (onYield)
                        onYield(*this);
                },
                [this](const std::string& name, const std::string& folder) {
                    // The result tells the walk whether the album had room; on false it sets
                    // AlbumFull and ends the scan.
                    return album.Append(name, folder);
                },
                [this](int type, int count) { shown.emplace_back(type, count); }};
    }

    // The array is indexed by type, BMP, JPG, GIF, and stands in for the form's check boxes.
    void ScanAll(const std::string& root, std::array<bool, 3> checked = {true, true, true})
    {
        ScanAllTypes(root, [checked](int type) { return checked[static_cast<size_t>(type)]; }, state,
                     Callbacks());
    }

    // Full paths of the entries, relative to `root`.
    std::vector<std::string> Paths(const std::string& root) const
    {
        std::vector<std::string> paths;
        for (int i = 0; i < album.Count(); ++i) {
            std::string path = album.FullPath(i);
            // rfind with position 0 tests for a prefix. With root "/t", "/t/A/x.jpg" becomes
            // "A/x.jpg"; a path outside the root is kept whole.
            paths.push_back(path.rfind(root + "/", 0) == 0 ? path.substr(root.size() + 1) : path);
        }
        return paths;
    }
};

using Paths = std::vector<std::string>;

TEST(ScanAllTypes, TypeAfterTypeEachDepthFirstWithFolderFilesFirstInCaseInsensitiveOrder)
{
    TempTree tree;
    // Byte order would put "C.jpg" before "b.JPG" and "Gamma" before "beta".
    tree.Image("b.JPG");
    tree.Image("A.jpg");
    tree.Image("C.jpg");
    tree.Image("c.Gif");
    tree.Image("z.bmp");
    tree.File("notes.txt", "hello");
    tree.Image("beta/y.jpg");
    tree.Image("beta/deeper/w.jpg");
    tree.Image("Gamma/v.jpg");
    tree.Image("Alpha/x.jpg");
    tree.Image("Alpha/m.BMP");
    tree.Image("alpha2/q.gif");

    Recorder r;
    r.ScanAll(tree.Root());

    EXPECT_EQ(r.Paths(tree.Root()),
              (Paths{"z.bmp", "Alpha/m.BMP",                                                       //
                     "A.jpg", "b.JPG", "C.jpg", "Alpha/x.jpg", "beta/y.jpg", "beta/deeper/w.jpg", "Gamma/v.jpg",  //
                     "c.Gif", "alpha2/q.gif"}));
    // Every entry's folder ends with the separator.
    for (int i = 0; i < r.album.Count(); ++i)
        EXPECT_EQ(r.album.EntryFolders(i).back(), '/') << i;
    // The counter of each type was shown after every file it gained.
    EXPECT_EQ(r.shown, (std::vector<std::pair<int, int>>{
                           {0, 1}, {0, 2}, {1, 1}, {1, 2}, {1, 3}, {1, 4}, {1, 5}, {1, 6}, {1, 7}, {2, 1}, {2, 2}}));
}

// A type of several patterns is walked as one: its files in tree order,
// whichever pattern they match; the types in the order given, each with
// its own minimum, counted by its place among them.
TEST(ScanTypes, EachTypeOfSeveralPatternsInTreeOrderWithItsOwnMinimum)
{
    TempTree tree;
    tree.Image("b.GIF", 100);
    tree.Image("a.bmp", 100);
    tree.Image("c.jpg", 100);
    tree.Image("Sub/A.BMP", 100);
    tree.Image("Sub/d.gif", 100);
    tree.Image("Sub/big.jpg", 3000);
    tree.Image("Sub/small.jpg", 2000);
    tree.File("notes.txt", "hello");

    Recorder r;
    r.state.MinSize = {5000, 5000, 5000};  // the window's minimums play no part
    ScanTypes(tree.Root(), {{{"*.JPG"}, 2000}, {{"*.GIF", "*.BMP"}, 0}}, r.state, r.Callbacks());
    EXPECT_EQ(r.Paths(tree.Root()), (Paths{"Sub/big.jpg", "a.bmp", "b.GIF", "Sub/A.BMP", "Sub/d.gif"}));
    EXPECT_EQ(r.shown, (std::vector<std::pair<int, int>>{{0, 1}, {1, 1}, {1, 2}, {1, 3}, {1, 4}}));
    // As the window's scan: a yield per entry of every folder, for each type.
    EXPECT_EQ(r.yields, 2 * (5 + 4));
}

TEST(ScanTypes, StopsWhereStopIsSeenAndWhenTheAlbumIsFull)
{
    TempTree tree;
    tree.Image("a.jpg");
    tree.Image("b.jpg");
    tree.Image("c.gif");

    Recorder stopped;
    stopped.onYield = [](Recorder& self) {
        if (self.state.ScanType == 1)
            self.state.StopScan = true;
    };
    ScanTypes(tree.Root(), {{{"*.JPG"}, 0}, {{"*.GIF"}, 0}}, stopped.state, stopped.Callbacks());
    EXPECT_EQ(stopped.Paths(tree.Root()), (Paths{"a.jpg", "b.jpg"}));

    Recorder full;
    for (int i = 0; i < kMaxEntries - 1; ++i)
        ASSERT_TRUE(full.album.Append("old.jpg", "/old/"));
    ScanTypes(tree.Root(), {{{"*.JPG"}, 0}, {{"*.GIF"}, 0}}, full.state, full.Callbacks());
    EXPECT_EQ(full.album.Count(), kMaxEntries);
    EXPECT_EQ(full.album.names.back(), "a.jpg");
    EXPECT_TRUE(full.state.AlbumFull);
    EXPECT_EQ(full.shown, (std::vector<std::pair<int, int>>{{0, 1}}));
}

TEST(ScanFolder, FilesOfAFolderComeBeforeThoseOfItsSubfolders)
{
    TempTree tree;
    tree.Image("A/B/y.jpg");
    tree.Image("A/x.jpg");

    Recorder r;
    // A variable and not a temporary, because ScanFolder writes the separator back into it.
    std::string folder = tree.Path("A");
    ScanFolder(folder, "*.JPG", r.state, r.Callbacks());

    EXPECT_EQ(r.Paths(tree.Root()), (Paths{"A/x.jpg", "A/B/y.jpg"}));
    EXPECT_EQ(folder, tree.Path("A/")) << "the caller's folder gains its separator";
}

TEST(ScanFolder, RootWithOrWithoutTrailingSeparatorStoresTheSameFolders)
{
    TempTree tree;
    tree.Image("x.jpg");
    tree.Image("B/y.jpg");

    // Both spellings must give the same stored folder, with no doubled separator from the second.
    for (const std::string& root : {tree.Root(), tree.Root() + "/"}) {
        Recorder r;
        r.ScanAll(root);
        ASSERT_EQ(r.album.Count(), 2) << root;
        EXPECT_EQ(r.album.EntryFolders(0), tree.Root() + "/") << root;
        EXPECT_EQ(r.album.EntryFolders(1), tree.Root() + "/B/") << root;
    }
}

// One file to scan. When complete is false the test spoils the last byte; added says whether the
// file should reach the album.
struct SizeCase {
    const char* name;
    size_t size;
    int32_t minimum;
    bool complete;
    bool added;
};

// googletest finds this by the argument's namespace, so it must stay beside SizeCase. It makes a
// failing case readable instead of a dump of bytes.
void PrintTo(const SizeCase& c, std::ostream* os)
{
    *os << c.name << " of " << c.size << " bytes, minimum " << c.minimum;
}

class ScanSizes : public testing::TestWithParam<SizeCase> {};

TEST_P(ScanSizes, OnlyCompleteFilesLargerThanTheMinimumAreAdded)
{
    const SizeCase& c = GetParam();
    TempTree tree;
    std::string bytes = TempTree::ImageBytes(c.name, c.size);
    // Turns the JPG ending FF D9 into FF 01, and the GIF ending 00 3B into 00 01. The size check
    // is needed because back() on an empty string is undefined.
    if (!c.complete && c.size > 0)
        bytes.back() = '\x01';
    tree.File(c.name, bytes);

    Recorder r;
    // The file's type varies from case to case, so all three types get the same minimum.
    r.state.MinSize = {c.minimum, c.minimum, c.minimum};
    r.ScanAll(tree.Root());
    EXPECT_EQ(r.album.Count(), c.added ? 1 : 0);
}

// The size must be strictly greater than the minimum: 1536 bytes against 1536 is refused, 1537 is
// taken. The shortest file taken is a two-byte JPG that is just its end marker.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScanSizes,
    testing::Values(SizeCase{"empty.bmp", 0, 0, true, false},      // an empty file is never larger
                    SizeCase{"tiny.bmp", 1, 0, true, false},       // too short to be complete
                    SizeCase{"two.jpg", 2, 0, true, true},         // nothing but the end marker
                    SizeCase{"exact.jpg", 1536, 1536, true, false},  // exactly the minimum
                    SizeCase{"above.jpg", 1537, 1536, true, true},
                    SizeCase{"above.gif", 102401, 102400, true, true},
                    SizeCase{"broken.jpg", 5000, 0, false, false},   // no end marker
                    SizeCase{"broken.gif", 5000, 0, false, false}),  // no trailer
    [](const auto& info) {
        std::string name = info.param.name;
        // Test names may hold letters, digits and underscores but no period, so "above.jpg"
        // becomes "above_jpg". Keeping the extension also keeps it apart from "above_gif"; two
        // equal names would be an error.
        name[name.find('.')] = '_';
        return name;
    });

TEST(ScanAllTypes, EachTypeUsesItsOwnMinimum)
{
    TempTree tree;
    tree.Image("a.bmp", 2000);
    tree.Image("a.jpg", 2000);
    tree.Image("a.gif", 2000);

    Recorder r;
    // All files have 2000 bytes. That is above 1999 and above 0, but not above 2000, so the JPG
    // alone is refused.
    r.state.MinSize = {1999, 2000, 0};
    r.ScanAll(tree.Root());
    EXPECT_EQ(r.Paths(tree.Root()), (Paths{"a.bmp", "a.gif"}));
}

TEST(ScanAllTypes, UncheckedTypeAddsNothingAndShowsNoCount)
{
    TempTree tree;
    tree.Image("a.bmp");
    tree.Image("a.jpg");
    tree.Image("a.gif");

    Recorder r;
    r.ScanAll(tree.Root(), {true, false, true});
    EXPECT_EQ(r.Paths(tree.Root()), (Paths{"a.bmp", "a.gif"}));
    // An unchecked type must not even report a zero, so type 1 may not appear in the list at all.
    for (const auto& [type, count] : r.shown)
        EXPECT_NE(type, 1);
}

TEST(ScanAllTypes, StopDuringTheJpgWalkKeepsWhatWasFoundAndSkipsGif)
{
    TempTree tree;
    tree.Image("a.bmp");
    tree.Image("a.jpg");
    tree.Image("sub/b.jpg");
    tree.Image("sub/c.bmp");
    tree.Image("a.gif");

    Recorder r;
    r.onYield = [](Recorder& self) {
        // The count alone would not do, since the BMP walk passes through one as well. The type
        // limits the stop to the JPG walk.
        if (self.state.ScanType == 1 && self.state.FoundCount == 1)
            self.state.StopScan = true;
    };
    r.ScanAll(tree.Root());

    // The BMP walk had already gone through sub and found c.bmp; the JPG walk ends before b.jpg is
    // added.
    EXPECT_EQ(r.Paths(tree.Root()), (Paths{"a.bmp", "sub/c.bmp", "a.jpg"}));
    EXPECT_TRUE(r.state.StopScan) << "the caller clears the flag when the scan has unwound";
    for (const auto& [type, count] : r.shown)
        EXPECT_NE(type, 2);
}

TEST(ScanFolder, StopIsSeenAtTheFirstYieldOfAFolder)
{
    TempTree tree;
    tree.Image("a.jpg");
    tree.Image("b.jpg");

    Recorder r;
    r.onYield = [](Recorder& self) { self.state.StopScan = true; };
    std::string folder = tree.Root();
    ScanFolder(folder, "*.JPG", r.state, r.Callbacks());
    // The first yield comes before any file is added, so a stop set there leaves the album empty.
    EXPECT_EQ(r.album.Count(), 0);
    EXPECT_EQ(r.yields, 1);
}

TEST(ScanAllTypes, YieldsOncePerEntryOfEveryFolderForEveryType)
{
    TempTree tree;
    tree.Image("a.jpg");
    tree.File("b.txt", "x");
    tree.Image("sub/c.gif");  // root: 3 entries, sub: 1

    Recorder r;
    r.ScanAll(tree.Root());
    // Files of other types and subfolders yield too. The root has a.jpg, b.txt and sub, and sub
    // has c.gif: four entries, walked once for each of three types, make twelve.
    EXPECT_EQ(r.yields, 3 * 4);
}

TEST(ScanAllTypes, StopsAddingWhenTheAlbumIsFull)
{
    TempTree tree;
    tree.Image("a.bmp");
    tree.Image("b.bmp");
    tree.Image("c.bmp");
    tree.Image("d.jpg");

    Recorder r;
    // Leaves exactly two free places for three BMPs, so the third is the one refused.
    for (int i = 0; i < kMaxEntries - 2; ++i)
        ASSERT_TRUE(r.album.Append("old.jpg", "/old/"));
    r.ScanAll(tree.Root());

    ASSERT_EQ(r.album.Count(), kMaxEntries);
    EXPECT_EQ(r.album.names[kMaxEntries - 2], "a.bmp");
    EXPECT_EQ(r.album.names[kMaxEntries - 1], "b.bmp");
    EXPECT_TRUE(r.state.AlbumFull);
    EXPECT_EQ(r.state.FoundCount, 2) << "the file that did not fit is not counted";
    // The four yields are the BMP walk over the root's four entries. Walking the other two types
    // as well would have made twelve.
    EXPECT_EQ(r.yields, 4) << "the other types are not walked";
}

TEST(ScanAllTypes, SymlinkLoopIsNotFollowedButLinksToFilesAreTaken)
{
    TempTree tree;
    tree.Image("A/x.jpg");
    // This link leads back to the root, so a walk that followed it would go round in circles.
    std::filesystem::create_directory_symlink(tree.Root(), tree.Path("A/loop"));
    // Following this one would end, but it would list x.jpg a second time under another path.
    std::filesystem::create_directory_symlink(tree.Path("A"), tree.Path("again"));
    std::filesystem::create_symlink(tree.Path("A/x.jpg"), tree.Path("link.jpg"));
    // Has no target, so there is no file to take although the name matches.
    std::filesystem::create_symlink(tree.Path("missing.jpg"), tree.Path("dangling.jpg"));

    Recorder r;
    r.ScanAll(tree.Root());
    EXPECT_EQ(r.Paths(tree.Root()), (Paths{"link.jpg", "A/x.jpg"}));
}

TEST(ScanAllTypes, PipesAndFoldersNamedLikeImagesAreNotTaken)
{
    TempTree tree;
    ASSERT_EQ(mkfifo(tree.Path("pipe.jpg").c_str(), 0644), 0);  // opening it would block
    // The folder is not taken as a picture in spite of its name, but it is still entered, and the
    // file inside is found.
    tree.Image("folder.jpg/inner.jpg");

    Recorder r;
    r.ScanAll(tree.Root());
    EXPECT_EQ(r.Paths(tree.Root()), (Paths{"folder.jpg/inner.jpg"}));
}

// The listing found regular files; by the time each is checked, one has
// become a pipe, one a folder and one a link to a device. Each is refused,
// and at once: opening a pipe must not wait for a writer.
TEST(ScanAllTypes, FilesThatBecomePipesFoldersOrDevicesAfterTheListingAreRefusedAtOnce)
{
    TempTree tree;
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg", "d.jpg"})
        tree.Image(name);

    Recorder r;
    bool swapped = false;
    r.onYield = [&](Recorder&) {
        if (swapped)
            return;
        swapped = true;
        std::filesystem::remove(tree.Path("b.jpg"));
        ASSERT_EQ(mkfifo(tree.Path("b.jpg").c_str(), 0644), 0);
        std::filesystem::remove(tree.Path("c.jpg"));
        tree.Folder("c.jpg");
        std::filesystem::remove(tree.Path("d.jpg"));
        std::filesystem::create_symlink("/dev/zero", tree.Path("d.jpg"));
    };
    auto scan = std::async(std::launch::async, [&] {
        std::string folder = tree.Root();
        ScanFolder(folder, "*.JPG", r.state, r.Callbacks());
    });
    int writer = -1;
    if (scan.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        ADD_FAILURE() << "the walk waits on a pipe";
        // Lets the blocked open go on, so that the test can end.
        writer = ::open(tree.Path("b.jpg").c_str(), O_WRONLY | O_NONBLOCK);
    }
    scan.get();
    if (writer >= 0)
        ::close(writer);
    EXPECT_TRUE(swapped);
    EXPECT_EQ(r.Paths(tree.Root()), (Paths{"a.jpg"}));
}

TEST(ScanAllTypes, NamesThatAreNotUtf8AreSkipped)
{
    TempTree tree;
    tree.Image("\xE9t\xE9.jpg");          // Latin-1 bytes
    tree.Image("bad\xFF/inside.jpg");     // a folder with such a name
    tree.Image("\xC3\xA9t\xC3\xA9.jpg");  // the same name in UTF-8

    Recorder r;
    r.ScanAll(tree.Root());
    // inside.jpg has a plain name of its own but is lost with its folder, because its path would
    // contain the bad bytes.
    EXPECT_EQ(r.Paths(tree.Root()), (Paths{"\xC3\xA9t\xC3\xA9.jpg"}));
}

// Runs `body` in a child process without root's right to read every folder
// and hands back what it printed.
std::string RunUnprivileged(const std::function<std::string()>& body)
{
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return "pipe failed";
    const pid_t pid = fork();
    // The child runs the body and leaves through _exit, which skips the exit handlers and output
    // buffers it inherited from the test program.
    if (pid == 0) {
        close(pipeFds[0]);
        // The group is changed first: once setuid has given up root, setgid would be refused.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            _exit(3);
        const std::string out = body();
        const ssize_t written = write(pipeFds[1], out.data(), out.size());
        _exit(written == static_cast<ssize_t>(out.size()) ? 0 : 4);
    }
    // Without closing its own copy of the write end, the parent would never see the end of the
    // pipe and the read loop would hang.
    close(pipeFds[1]);
    std::string out;
    char buffer[4096];
    ssize_t n;
    // Reads to the end before waiting for the child. In the other order, a child with more output
    // than the pipe holds would block while the parent waited for it.
    while ((n = read(pipeFds[0], buffer, sizeof buffer)) > 0)
        out.append(buffer, static_cast<size_t>(n));
    close(pipeFds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // A failed change of user or a short write gives a nonzero status, so partial output is not
    // taken for an answer.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "child failed";
    return out;
}

TEST(ScanAllTypes, UnreadableFolderIsSkipped)
{
    TempTree tree;
    tree.Image("a/one.jpg");
    tree.Image("locked/two.jpg");
    tree.Image("locked/inner/three.jpg");
    tree.Image("z/four.jpg");
    // Everything but "locked" must be open to the other user, whatever the
    // umask.
    chmod(tree.Root().c_str(), 0755);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(tree.Root()))
        chmod(entry.path().c_str(), entry.is_directory() ? 0755 : 0644);
    // Comes last, since the loop above could not open the other permissions inside a folder
    // already locked unless run as root. TempTree opens it again when it cleans up.
    ASSERT_EQ(chmod(tree.Path("locked").c_str(), 0), 0);

    // The recorder lives in the child, whose memory the parent does not share, so the paths come
    // back as text.
    const std::string found = RunUnprivileged([&] {
        Recorder r;
        r.ScanAll(tree.Root());
        std::string out;
        for (const auto& path : r.Paths(tree.Root()))
            out += path + "\n";
        return out;
    });
    EXPECT_EQ(found, "a/one.jpg\nz/four.jpg\n");
}

TEST(TrimAtNull, CutsAtTheFirstNulAndStoresTheResult)
{
    // The strings with a NUL are given their length, as a plain literal would be cut at the first
    // NUL before the test began.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {std::string("a.jpg\0\0\0", 8), "a.jpg"},
        {std::string("a\0b\0", 4), "a"},
        {"no nul", "no nul"},
        {std::string("\0x", 2), ""},
        {"", ""},
    };
    for (const auto& [input, expected] : cases) {
        // TrimAtNull changes its argument as well as returning the result, so each case works on a
        // copy and both are checked.
        std::string text = input;
        EXPECT_EQ(TrimAtNull(text), expected);
        EXPECT_EQ(text, expected);
    }
}

TEST(MinSizeFromText, ReadsKilobytesAsBytesRoundingHalfToEven)
{
    // The fractions are picked to land exactly on half bytes: 0.00048828125 * 1024 is 0.5 and
    // gives 0, 0.00146484375 gives 1.5 and so 2, and 0.00244140625 gives 2.5 and again 2. A second
    // period ends the number, and a value too large for the result is held at INT64_MAX.
    const std::vector<std::pair<std::string, int64_t>> cases = {
        {"0", 0},
        {"", 0},
        {".", 0},
        {"100", 102400},
        {"1.5", 1536},
        {".5", 512},
        {"5.", 5120},
        {"999999", 1023998976},
        {"1.2.3", 1229},           // 1.2 KB = 1228.8 bytes
        {"12abc", 12288},          // reading stops at the letter
        {"abc", 0},
        {"-5", 0},
        {"0.00048828125", 0},      // exactly half a byte: to even
        {"0.00146484375", 2},      // one and a half bytes: to even
        {"0.00244140625", 2},      // two and a half bytes: to even
        {"0.000488281250001", 1},  // just above half a byte
        {"0.00048828124999999999999", 0},
        {"99999999999999999999999", INT64_MAX},
    };
    for (const auto& [text, bytes] : cases)
        EXPECT_EQ(MinSizeFromText(text), bytes) << '"' << text << '"';
}

TEST(FolderNames, FoldAndMatchWithoutRegardToCase)
{
    EXPECT_EQ(FoldCase("abc.Jpg"), "ABC.JPG");
    EXPECT_EQ(FoldCase("\xC3\xA9l\xC3\xA8ve"), "\xC3\x89L\xC3\x88VE");          // élève
    EXPECT_EQ(FoldCase("\xD0\xB6\xCF\x82"), "\xD0\x96\xCE\xA3");                // Cyrillic zhe, final sigma
    // Both first letters fold to the same capital, so L against M decides. By raw bytes the small
    // letter, C3 A9, would sort after the capital, C3 89.
    EXPECT_LT(FoldCase("\xC3\xA9lan"), FoldCase("\xC3\x89mile"));              // élan before Émile

    // A pattern must cover the whole name. The star may stand for nothing, as in ".JPG", and must
    // look past an early match, as in "X.JPG.JPG". The question mark takes one character, not one
    // byte: the accented capital is two bytes long.
    const std::vector<std::tuple<std::string, std::string, bool>> cases = {
        {"A.JPG", "*.JPG", true},   {"A.JPEG", "*.JPG", false}, {".JPG", "*.JPG", true},
        {"A.JPG.TXT", "*.JPG", false}, {"X.JPG.JPG", "*.JPG", true}, {"\xC3\x89.GIF", "?.GIF", true},
        {"AB.GIF", "?.GIF", false}, {"ABC", "A*B*C", true},         {"ABXC", "A*B", false},
    };
    for (const auto& [name, pattern, matches] : cases)
        EXPECT_EQ(MatchesPattern(name, pattern), matches) << name << " " << pattern;

    EXPECT_TRUE(IsValidUtf8("plain \xC3\xA9 \xF0\x9F\x98\x80"));
    // In turn: a byte UTF-8 does not use, a sequence cut short, an overlong slash, a surrogate,
    // and a value above U+10FFFF.
    for (const std::string bad : {"\xFF", "\xC3", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80"})
        EXPECT_FALSE(IsValidUtf8(bad)) << bad;
}

}  // namespace
}  // namespace marlowen

namespace marlowen {
namespace {

// A folder added to an album: every type, the folders absolute, and the
// album's last place kept for the book's trailing entry.
TEST(AddFolderToAlbum, AddsAbsoluteFoldersUpToTheAlbumsLimit)
{
    TempTree tree;
    tree.Image("b.gif");
    tree.Image("a.jpg");
    tree.Image("Sub/c.bmp");
    tree.Image("z.bmp");

    const auto cwd = std::filesystem::current_path();
    // The current folder belongs to the whole process. It is changed so that a relative path can
    // be tested, and put back before the checks, so a failed one cannot leave later tests in a
    // deleted folder.
    std::filesystem::current_path(tree.Root());
    Album album;
    ScanState state;
    // "Sub/.." names the root in a roundabout way; the stored paths must be absolute and free of
    // the detour.
    const int added = AddFolderToAlbum("Sub/..", album, state);
    std::filesystem::current_path(cwd);
    EXPECT_EQ(added, 4);
    EXPECT_FALSE(state.AlbumFull);
    std::vector<std::string> paths;
    for (int i = 0; i < album.Count(); ++i)
        paths.push_back(album.FullPath(i));
    EXPECT_EQ(paths, (std::vector<std::string>{tree.Path("z.bmp"), tree.Path("Sub/c.bmp"), tree.Path("a.jpg"),
                                               tree.Path("b.gif")}));

    // Two places left before the limit: two pictures go in, the scan ends.
    Album nearlyFull;
    for (int i = 0; i < kMaxAddedEntries - 2; ++i)
        nearlyFull.names.push_back("x.bmp");
    // A new state, so nothing the first scan left behind affects this one.
    ScanState second;
    EXPECT_EQ(AddFolderToAlbum(tree.Root(), nearlyFull, second), 2);
    EXPECT_TRUE(second.AlbumFull);
    EXPECT_EQ(nearlyFull.Count(), kMaxAddedEntries);
    // The last place allowed goes to Sub/c.bmp, the second BMP. a.jpg and b.gif, which the first
    // scan added, no longer fit.
    EXPECT_EQ(nearlyFull.FullPath(kMaxAddedEntries - 1), tree.Path("Sub/c.bmp"));
}

}  // namespace
}  // namespace marlowen
