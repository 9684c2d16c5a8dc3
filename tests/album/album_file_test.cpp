/*
 * Checks the album format in memory and on disk. EncodeAlbum's bytes are compared with a
 * hand-built layout: a 16-bit count holding N - 1, folder records for slots -1 to 32768, then N
 * name records. File tests write into a private folder and read back into albums that often
 * already hold an entry, so that a successful read is seen to replace the contents and a failed
 * one to leave them alone. The last tests cover index limits and path joining in the Album itself.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <unistd.h>

#include "album/album_file.h"

namespace marlowen {
namespace {

namespace fs = std::filesystem;

class AlbumFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id and test name keep tests running side by side out of each other's
        // folders.
        dir_ = fs::temp_directory_path() / ("alb-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string Path(const std::string& name) const { return (dir_ / name).string(); }

    static std::string ReadBytes(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    static void WriteBytes(const std::string& path, const std::string& bytes)
    {
        std::ofstream(path, std::ios::binary) << bytes;
    }

    fs::path dir_;
};

Album WorkedExample()
{
    Album a;
    a.Append("a.jpg", "C:\\P\\");
    a.Append("b.gif", "C:\\Q\\");
    return a;
}

// Builds one record by hand: a 16-bit length, low byte first, then the text without a terminator.
// A text of 300 bytes starts with 0x2C 0x01. Keeping this independent of the encoder lets the byte
// comparison catch a change in the format.
std::string Record(const std::string& text)
{
    std::string r;
    r.push_back(static_cast<char>(text.size() & 0xFF));
    r.push_back(static_cast<char>(text.size() >> 8));
    return r + text;
}

TEST(AlbumEncoding, WorkedExampleComesOutByteForByte)
{
    // The explicit length keeps the zero byte, at which a plain C string would end. Two entries
    // store 1.
    std::string expected("\x01\x00", 2);
    expected += Record("");  // slot -1
    expected += Record("C:\\P\\") + Record("C:\\Q\\");
    // Slots -1, 0 and 1 are already written; these 32767 empty ones bring the block to 32770
    // records.
    for (int slot = 2; slot <= 32768; ++slot)
        expected += Record("");
    expected += Record("a.jpg") + Record("b.gif");

    const std::string bytes = EncodeAlbum(WorkedExample());
    // 2 for the count, 65540 for the folder lengths, 10 for the folder texts and 14 for the two
    // name records.
    EXPECT_EQ(bytes.size(), 65566u);
    EXPECT_EQ(bytes, expected);
}

TEST(AlbumEncoding, EmptyFolderBlockIs65540Bytes)
{
    Album a;
    a.names = {"x.bmp"};
    EXPECT_EQ(EncodeAlbum(a).size(), 2u + 65540u + 7u);
    EXPECT_EQ(EncodeAlbum(a).substr(0, 2), std::string("\x00\x00", 2));  // count field N - 1 = 0
}

TEST_F(AlbumFileTest, AlbumsReadBackAsTheyWereWritten)
{
    Album staleAndUtf8;
    staleAndUtf8.Append("été.jpg", "/home/ana/Fotos/");
    // These slots belong to no entry, as the album has only entry 0. They must still survive a
    // round trip, including both ends of the slot range.
    staleAndUtf8.EntryFolders(-1) = "/left/over/";
    staleAndUtf8.EntryFolders(7) = "/stale/";
    staleAndUtf8.EntryFolders(32768) = "/last/slot/";
    Album longer;
    for (int i = 0; i < 50; ++i)
        longer.Append("photo" + std::to_string(i) + ".jpg", "/a/long/folder/name/");
    Album full;
    for (int i = 0; i < kMaxEntries; ++i)
        full.Append("img" + std::to_string(i) + ".jpg", "/photos/" + std::to_string(i % 97) + "/");
    ASSERT_EQ(full.Count(), 32767);

    const struct {
        const char* what;
        Album album;
        std::optional<Album> before;  // an album saved first at the same path
        std::string trailing;         // bytes after the name block, written by hand
    } cases[] = {
        {"the worked example", WorkedExample(), {}, ""},
        {"stale slots and UTF-8 names", staleAndUtf8, {}, ""},
        {"saved over a longer album", WorkedExample(), longer, ""},
        {"bytes after the name block are ignored", WorkedExample(), {}, std::string(5000, '\x7f')},
        {"a full album", full, {}, ""},
    };
    for (const auto& c : cases) {
        const std::string path = Path("r.alb");
        // Each case starts without a file, so only its own earlier album can lie underneath.
        fs::remove(path);
        if (c.before) {
            ASSERT_EQ(WriteAlbumFile(path, *c.before), AlbumFileError::None) << c.what;
        }
        if (c.trailing.empty()) {
            ASSERT_EQ(WriteAlbumFile(path, c.album), AlbumFileError::None) << c.what;
        } else {
            // WriteAlbumFile cannot add trailing bytes, so the encoded album is extended and
            // written directly.
            WriteBytes(path, EncodeAlbum(c.album) + c.trailing);
        }
        Album read;
        // An entry already in the target would show up in the comparison if reading appended
        // instead of replacing.
        read.Append("left.jpg", "/from/before/");
        ASSERT_EQ(ReadAlbumFile(path, read), AlbumFileError::None) << c.what;
        EXPECT_EQ(read, c.album) << c.what;
    }
}

TEST(AlbumModel, TakesNoEntryBeyondTheListsLimit)
{
    Album full;
    // Filling the names directly reaches the limit without 32767 calls to Append.
    full.names.assign(kMaxEntries, "n.jpg");
    EXPECT_FALSE(full.Append("one-too-many.jpg", "/x/"));
    EXPECT_EQ(full.Count(), 32767);
}

TEST_F(AlbumFileTest, AnEmptyAlbumIsNotWritten)
{
    EXPECT_EQ(WriteAlbumFile(Path("e.alb"), Album{}), AlbumFileError::Empty);
    EXPECT_FALSE(fs::exists(Path("e.alb")));
}

TEST_F(AlbumFileTest, AFailedWriteKeepsTheOldAlbumAndLeavesNoTemporaryFile)
{
    const Album old = WorkedExample();
    ASSERT_EQ(WriteAlbumFile(Path("k.alb"), old), AlbumFileError::None);
    const std::string before = ReadBytes(Path("k.alb"));

    // A name too long for its record fails before anything is replaced.
    Album bad;
    // A record's 16-bit length can hold at most 65535, so 70000 bytes cannot be stored.
    bad.Append(std::string(70000, 'n'), "/x/");
    EXPECT_EQ(WriteAlbumFile(Path("k.alb"), bad), AlbumFileError::TooLong);
    EXPECT_EQ(ReadBytes(Path("k.alb")), before);

    // A folder we cannot write into fails without touching anything.
    EXPECT_EQ(WriteAlbumFile(Path("missing-folder/k.alb"), old), AlbumFileError::CannotWrite);

    int files = 0;
    for (const auto& entry : fs::directory_iterator(dir_)) {
        (void)entry;
        ++files;
    }
    // The one file is k.alb itself; a leftover temporary would make it two.
    EXPECT_EQ(files, 1);
}

TEST_F(AlbumFileTest, DamagedFilesFailAndLeaveTheAlbumAsItWas)
{
    const std::string good = EncodeAlbum(WorkedExample());
    std::string longRecord = good;
    // Keeps the count and the empty record of slot -1, so the false length is the next thing read.
    longRecord.resize(2 + 2);
    longRecord += std::string("\xff\xff", 2) + "short";  // slot 0 claims 65535 bytes
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty file", ""},
        {"one byte", std::string("\x01", 1)},
        {"count below -1", std::string("\xfe\xff", 2) + good.substr(2)},
        {"folder block cut short", good.substr(0, 30000)},
        {"name block cut short", good.substr(0, good.size() - 3)},
        {"a length past the end", longRecord},
        {"more names than present", std::string("\xff\x7f", 2) + good.substr(2)},
    };
    // Every record here is complete, so the refusal must come from the limit of 32767 entries and
    // not from running out of bytes.
    std::string tooMany("\xff\x7f", 2);  // 32768 names, all present
    for (int i = 0; i < kFolderSlotCount; ++i)
        tooMany += std::string("\x00\x00", 2);
    for (int i = 0; i < kMaxEntries + 1; ++i)
        tooMany += std::string("\x01\x00", 2) + "n";
    Album before;
    before.Append("keep.jpg", "/keep/");
    WriteBytes(Path("many.alb"), tooMany);
    {
        Album album = before;
        EXPECT_EQ(ReadAlbumFile(Path("many.alb"), album), AlbumFileError::Damaged);
        EXPECT_EQ(album, before);
    }
    for (const auto& c : cases) {
        WriteBytes(Path("d.alb"), c.bytes);
        // A fresh copy for each case keeps one failed read from hiding the effect of another.
        Album album = before;
        EXPECT_EQ(ReadAlbumFile(Path("d.alb"), album), AlbumFileError::Damaged) << c.what;
        EXPECT_EQ(album, before) << c.what;
    }
}

TEST_F(AlbumFileTest, CountOfMinusOneIsAnEmptyAlbum)
{
    Album empty;
    // Encoding accepts an empty album although WriteAlbumFile refuses it, so the file is written
    // by hand.
    std::string bytes = EncodeAlbum(empty);  // the count field N - 1 = -1
    ASSERT_EQ(bytes.substr(0, 2), std::string("\xff\xff", 2));
    WriteBytes(Path("z.alb"), bytes);
    Album read;
    read.Append("old.jpg", "/o/");
    ASSERT_EQ(ReadAlbumFile(Path("z.alb"), read), AlbumFileError::None);
    EXPECT_EQ(read.Count(), 0);
}

TEST_F(AlbumFileTest, MissingFileCannotBeOpened)
{
    Album album;
    EXPECT_EQ(ReadAlbumFile(Path("nope.alb"), album), AlbumFileError::CannotOpen);
}

TEST(AlbumModel, FullPathJoinsFolderAndNameWithoutSeparator)
{
    Album a;
    a.Append("x.jpg", "/p/");
    a.EntryFolders(-1) = "/left/";
    EXPECT_EQ(a.FullPath(0), "/p/x.jpg");
    EXPECT_EQ(a.FullPath(-1), "/left/");  // index -1 has no name
    a.EntryFolders(1) = "/stale/";
    EXPECT_EQ(a.FullPath(1), "/stale/");  // beyond the list: folder only
    // Reading a path outside the slots gives an empty string, while writable access to a slot past
    // 32768 throws.
    EXPECT_EQ(a.FullPath(40000), "");
    EXPECT_THROW(a.EntryFolders(32769) = "x", std::out_of_range);
    EXPECT_EQ(WithTrailingSeparator("/a/b"), "/a/b/");
    EXPECT_EQ(WithTrailingSeparator("/"), "/");
}

}  // namespace
}  // namespace marlowen
