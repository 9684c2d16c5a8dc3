// marlowen-tool run as a user runs it: pipes never make it hang, failures
// exit 1 with their reason in one line.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "album/album_file.h"
#include "gif_builder.h"
#include "../support/made_pictures.h"

// Starts the real tool with posix_spawn, waits for it under a time limit and checks its exit code
// and the exact text of its output. Each test works in a scratch folder of its own, where the
// fixture writes the input files and where the tool's two output streams are caught in files. The
// tests cover named pipes, folders among the arguments, saves that fail and a GIF frame too large
// for memory.
extern char** environ;

namespace marlowen {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

struct ToolRun {
    bool finished = false;  // false: still running after the time limit, killed
    // Stays -1 if the tool could not be started or was killed at the time limit, so check finished
    // first.
    int exitCode = -1;
    std::string out, err;
};

// A file that cannot be opened reads as an empty string.
std::string Slurp(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class ToolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id and the test's name keep tests that run at the same time out of each
        // other's folders.
        dir_ = fs::temp_directory_path() / ("tool-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Process ids come round again, so a folder left by a run that was cut short may already
        // be here.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string Path(const std::string& name) const { return (dir_ / name).string(); }

    std::string Write(const std::string& name, const std::vector<std::uint8_t>& bytes) const
    {
        // The stream is a temporary that closes at the end of this statement, so the bytes are in
        // the file before its path is handed to the tool.
        std::ofstream(Path(name), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                          static_cast<std::streamsize>(bytes.size()));
        return Path(name);
    }

    // Runs marlowen-tool with a time limit of ten seconds.
    ToolRun Tool(const std::vector<std::string>& args) const
    {
        std::vector<std::string> all = {MARLOWEN_TOOL};
        all.insert(all.end(), args.begin(), args.end());
        // Holds pointers into the strings of `all`, which must therefore not grow or change until
        // the tool is started. The null at the end marks where the list stops.
        std::vector<char*> argv;
        for (auto& a : all)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        const std::string out = Path("stdout.txt"), err = Path("stderr.txt");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Files rather than pipes take the output: a pipe that nobody empties could fill up and
        // block the tool, which would look like a hang.
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // A runtime folder of its own, so that Qt has nothing to say about it.
        const fs::path runtime = dir_ / "runtime";
        fs::create_directories(runtime);
        fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
        std::vector<std::string> env = {"XDG_RUNTIME_DIR=" + runtime.string()};
        // Leaves out the inherited runtime folder, so that the variable is not in the list twice
        // with two values.
        for (char** e = environ; *e; ++e)
            if (std::string(*e).rfind("XDG_RUNTIME_DIR=", 0) != 0)
                env.push_back(*e);
        std::vector<char*> envp;
        for (auto& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        pid_t pid = -1;
        ToolRun run;
        // Reports failure through its return value, not errno. argv[0] is used as a path as it
        // stands; PATH is not searched.
        const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
        // Released before the result is looked at, so both ways on from here have freed it.
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0) {
            ADD_FAILURE() << "cannot start " << MARLOWEN_TOOL;
            return run;
        }
        int status = 0;
        const auto until = std::chrono::steady_clock::now() + 10s;
        // With WNOHANG, waitpid answers 0 while the tool still runs, so the loop polls every 5 ms
        // and can keep an eye on the time limit.
        while (::waitpid(pid, &status, WNOHANG) == 0) {
            // After the kill, a second, blocking waitpid collects the process so that no zombie
            // stays. What it had written by then is still returned, with finished left false.
            if (std::chrono::steady_clock::now() > until) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, &status, 0);
                run.out = Slurp(out);
                run.err = Slurp(err);
                return run;
            }
            std::this_thread::sleep_for(5ms);
        }
        run.finished = true;
        // A tool ended by a signal gets 128 plus its number, as in a shell: an abort, signal 6,
        // gives 134 and cannot be taken for an ordinary exit of 1.
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        run.out = Slurp(out);
        run.err = Slurp(err);
        return run;
    }

    // A complete one-pixel GIF.
    std::string OkGif(const std::string& name) const
    {
        giftest::GifBuilder gif;
        // The palette has two colours and the single pixel uses index 1, the red one.
        gif.Screen(1, 1, {giftest::Rgb{}, giftest::Rgb{255, 0, 0}}).Image({0, 0, 1, 1, false, {}, 2}, {1}).Trailer();
        return Write(name, gif.bytes());
    }

    fs::path dir_;
};

// Opening a named pipe for reading normally blocks until someone opens it for writing, and here
// nobody does. A command that opened one by name would run into the time limit, so each part
// asserts finished first.
TEST_F(ToolTest, PipesAreRefusedAtOnceEverywhereAFileIsOpenedByName)
{
    const std::string pipeJpg = Path("pipe.jpg"), pipeGif = Path("pipe.gif"), pipeAlb = Path("pipe.alb");
    for (const auto& p : {pipeJpg, pipeGif, pipeAlb})
        ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0);
    const std::string ok = OkGif("ok.gif");

    ToolRun check = Tool({"check", pipeJpg, ok});
    ASSERT_TRUE(check.finished) << "check hangs on a pipe";
    // An incomplete file is a finding of the check, not a failure, so the exit code is 0.
    EXPECT_EQ(check.exitCode, 0);
    EXPECT_EQ(check.out, "incomplete " + pipeJpg + "\ncomplete " + ok + "\n");

    ToolRun create = Tool({"create", Path("A.alb"), pipeJpg, ok});
    ASSERT_TRUE(create.finished) << "create hangs on a pipe";
    EXPECT_EQ(create.exitCode, 0) << create.err;
    EXPECT_EQ(create.err, "marlowen-tool: skipped, not a complete image: " + pipeJpg + "\nmarlowen-tool: 1 entries written to " +
                              Path("A.alb") + "\n");
    Album album;
    ASSERT_EQ(ReadAlbumFile(Path("A.alb"), album), AlbumFileError::None);
    // The skipped pipe takes no entry, so the GIF, given second, is entry 0.
    EXPECT_EQ(album.FullPath(0), ok);

    ToolRun list = Tool({"list", pipeAlb});
    ASSERT_TRUE(list.finished) << "list hangs on a pipe";
    EXPECT_EQ(list.exitCode, 1);
    EXPECT_EQ(list.err, "marlowen-tool: " + pipeAlb + ": cannot read the album: not a regular file\n");

    ToolRun frames = Tool({"frames", pipeGif, Path("out")});
    ASSERT_TRUE(frames.finished) << "frames hangs on a pipe";
    EXPECT_EQ(frames.exitCode, 1);
    EXPECT_EQ(frames.err, "frames: cannot read " + pipeGif + " as a GIF file\n");

    // Saving into a pipe's place is refused too, and the pipe stays.
    ToolRun over = Tool({"create", pipeAlb, ok});
    ASSERT_TRUE(over.finished) << "create hangs saving over a pipe";
    EXPECT_EQ(over.exitCode, 1);
    EXPECT_EQ(over.err, "marlowen-tool: " + pipeAlb + ": cannot write the album: not a regular file\n");
    // Still a pipe, so the refused save did not put a regular file in its place.
    EXPECT_TRUE(fs::is_fifo(pipeAlb));
}

// Folders among the files add their pictures where they stand, in the
// scanner's order: BMP, then JPG, then GIF, then every other format, each
// in tree order, a folder's own pictures before its subfolders'.
TEST_F(ToolTest, CreateTakesFoldersAndFilesInTheirOrder)
{
    auto put = [this](const std::string& name, const std::string& bytes) {
        fs::create_directories(fs::path(Path(name)).parent_path());
        std::ofstream(Path(name), std::ios::binary) << bytes;
    };
    const std::string jpg = std::string("jpeg\xFF\xD9"), gif = std::string("gif\x00\x3B", 5);
    put("Trip/b.jpg", jpg);
    put("Trip/a.BMP", "bmp");
    put("Trip/Sub/c.bmp", "bmp");
    put("Trip/Sub/d.gif", gif);
    put("Trip/empty.bmp", "");          // not larger than 0 bytes
    put("Trip/cut.jpg", "jpeg cut");    // no end-of-image marker
    put("Trip/notes.txt", "text");
    put("Trip/Sub/e.JPEG", jpg);        // the other formats come last, in tree order
    put("Trip/f.jfif", jpg);
    put("Trip/cut.jpe", "jpeg cut");
    fs::create_directory_symlink(Path("Trip"), Path("Trip/Sub/loop"));
    put("first.bmp", "bmp");
    fs::create_directories(Path("Nothing"));

    const ToolRun run = Tool({"create", Path("A.alb"), Path("first.bmp"), Path("Trip"), Path("Nothing")});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "marlowen-tool: no complete image in the folder " + Path("Nothing") +
                           "\nmarlowen-tool: 7 entries written to " + Path("A.alb") + "\n");
    Album album;
    ASSERT_EQ(ReadAlbumFile(Path("A.alb"), album), AlbumFileError::None);
    std::vector<std::string> paths;
    for (int i = 0; i < album.Count(); ++i)
        paths.push_back(album.FullPath(i));
    EXPECT_EQ(paths, (std::vector<std::string>{Path("first.bmp"), Path("Trip/a.BMP"), Path("Trip/Sub/c.bmp"),
                                               Path("Trip/b.jpg"), Path("Trip/Sub/d.gif"), Path("Trip/f.jfif"),
                                               Path("Trip/Sub/e.JPEG")}));

    // Folders that give nothing write nothing.
    const ToolRun none = Tool({"create", Path("B.alb"), Path("Nothing")});
    ASSERT_TRUE(none.finished);
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_FALSE(fs::exists(Path("B.alb")));
}

// check says "complete" or "incomplete" of every format the program reads,
// each by its own format's check, and "unsupported" of what it does not.
TEST_F(ToolTest, CheckTellsCompleteFromIncompleteForEveryFormat)
{
    using testing::Made;
    using testing::MakePicture;
    const std::vector<std::uint8_t> jpgEnd = {0xFF, 0xD8, 0x00, 0xFF, 0xD9};
    const struct {
        std::string file, answer;
    } cases[] = {
        {Write("a.JPG", jpgEnd), "complete"},
        {Write("b.jpg", {0xFF, 0xD8, 0x00}), "incomplete"},
        {MakePicture(Made::Jpeg, Path("c.jpeg")), "complete"},
        {MakePicture(Made::Jpeg, Path("c.JPE")), "complete"},
        {MakePicture(Made::Jpeg, Path("c.jfif")), "complete"},
        {MakePicture(Made::JpegCutShort, Path("cut.jpeg")), "incomplete"},
        {MakePicture(Made::Png, Path("d.png")), "complete"},
        {MakePicture(Made::PngCutBeforeIend, Path("cut.PNG")), "incomplete"},
        {MakePicture(Made::Webp, Path("e.webp")), "complete"},
        {MakePicture(Made::WebpWrongRiffLength, Path("riff.webp")), "incomplete"},
        {MakePicture(Made::Heic, Path("f.heic")), "complete"},
        {MakePicture(Made::Heic, Path("f.HEIF")), "complete"},
        {MakePicture(Made::Heic, Path("f.hif")), "complete"},
        {MakePicture(Made::Avif, Path("g.avif")), "complete"},
        {MakePicture(Made::Png, Path("png.jpg")), "incomplete"},  // the name decides the check
        {Write("e.bmp", {'B', 'M'}), "complete"},
        {Write("none.err", {'B', 'M'}), "complete"},
        {Write("notes.txt", {'h', 'i'}), "unsupported"},
        {MakePicture(Made::Jpeg, Path("jpeg.txt")), "unsupported"},
        {Path("missing.gif"), "incomplete"},
        {Path("missing.jfif"), "incomplete"},
        {Path("missing.webp"), "incomplete"},
    };
    std::vector<std::string> args = {"check"};
    std::string expected;
    for (const auto& c : cases) {
        args.push_back(c.file);
        expected += c.answer + " " + c.file + "\n";
    }
    const ToolRun check = Tool(args);
    ASSERT_TRUE(check.finished);
    EXPECT_EQ(check.exitCode, 0);
    EXPECT_EQ(check.out, expected);
}

// create takes the pictures of every format that are complete, in the
// order given, and names the others.
TEST_F(ToolTest, CreateTakesEveryFormatThatIsComplete)
{
    using testing::Made;
    using testing::MakePicture;
    const std::string files[] = {
        MakePicture(Made::Heic, Path("IMG_2041.HEIC")),
        MakePicture(Made::PngCutBeforeIend, Path("cut.png")),
        MakePicture(Made::Jpeg, Path("b.jpeg")),
        MakePicture(Made::Webp, Path("c.webp")),
        MakePicture(Made::WebpWrongRiffLength, Path("riff.webp")),
        MakePicture(Made::Avif, Path("d.avif")),
        MakePicture(Made::Png, Path("e.png")),
        MakePicture(Made::Png, Path("notes.txt")),
        MakePicture(Made::Jpeg, Path("f.jfif")),
    };
    std::vector<std::string> args = {"create", Path("A.alb")};
    args.insert(args.end(), std::begin(files), std::end(files));
    const ToolRun run = Tool(args);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "marlowen-tool: skipped, not a complete image: " + files[1] +
                           "\nmarlowen-tool: skipped, not a complete image: " + files[4] +
                           "\nmarlowen-tool: skipped, not a complete image: " + files[7] +
                           "\nmarlowen-tool: 6 entries written to " + Path("A.alb") + "\n");
    const ToolRun list = Tool({"list", Path("A.alb")});
    EXPECT_EQ(list.out,
              files[0] + "\n" + files[2] + "\n" + files[3] + "\n" + files[5] + "\n" + files[6] + "\n" + files[8] + "\n");
}

// scan walks the scanner's three types unless asked for more; each other
// format is a type of its own, named by its first ending and asked for by
// any, walked after the three in a fixed order.
TEST_F(ToolTest, ScanTakesTheOtherFormatsWhenAskedForThem)
{
    using testing::Made;
    using testing::MakePicture;
    fs::create_directories(Path("Roll/Sub"));
    const std::vector<std::uint8_t> jpgEnd = {0xFF, 0xD8, 0x00, 0xFF, 0xD9};
    Write("Roll/a.jpg", jpgEnd);
    Write("Roll/b.bmp", {'B', 'M'});
    OkGif("Roll/c.gif");
    MakePicture(Made::Jpeg, Path("Roll/Sub/d.jpeg"));
    MakePicture(Made::Jpeg, Path("Roll/e.JFIF"));
    MakePicture(Made::Jpeg, Path("Roll/f.jpe"));
    MakePicture(Made::JpegCutShort, Path("Roll/cut.jpeg"));
    MakePicture(Made::Png, Path("Roll/Sub/g.png"));
    MakePicture(Made::PngCutBeforeIend, Path("Roll/cut.png"));
    MakePicture(Made::Webp, Path("Roll/h.webp"));
    MakePicture(Made::Heic, Path("Roll/Sub/i.heic"));
    MakePicture(Made::Heic, Path("Roll/j.heif"));
    MakePicture(Made::Avif, Path("Roll/k.avif"));
    Write("Roll/notes.txt", {'h', 'i'});
    const std::string album = Path("A.alb");
    // The album's entries, one a line, without the folder's part.
    const auto entries = [&] {
        std::string names = Tool({"list", album}).out;
        const std::string prefix = Path("Roll/");
        for (std::size_t at; (at = names.find(prefix)) != std::string::npos;)
            names.erase(at, prefix.size());
        return names;
    };

    const struct {
        std::vector<std::string> options;
        std::string out, entries;
    } cases[] = {
        {{}, "BMP 1\nJPG 1\nGIF 1\n", "b.bmp\na.jpg\nc.gif\n"},
        {{"--types", "avif,jpg,JPEG,png,webp,heic"},
         "BMP 0\nJPG 1\nGIF 0\nJPEG 3\nPNG 1\nWEBP 1\nHEIC 2\nAVIF 1\n",
         "a.jpg\ne.JFIF\nf.jpe\nSub/d.jpeg\nSub/g.png\nh.webp\nj.heif\nSub/i.heic\nk.avif\n"},
        // Any ending names its type; the order is the types', not the list's.
        {{"--types=hif,jfif"}, "BMP 0\nJPG 0\nGIF 0\nJPEG 3\nHEIC 2\n",
         "e.JFIF\nf.jpe\nSub/d.jpeg\nj.heif\nSub/i.heic\n"},
        // Minimums after the first three are the other types', in their order.
        {{"--types", "gif,jpe,png,avif", "--min-kb", "0,0,0,1000,0,0,0,1000"},
         "BMP 0\nJPG 0\nGIF 1\nJPEG 0\nPNG 1\nAVIF 0\n", "c.gif\nSub/g.png\n"},
        {{"--types", "gif,jpe,png,avif", "--min-kb", "0,0,0,0,100"},
         "BMP 0\nJPG 0\nGIF 1\nJPEG 3\nPNG 0\nAVIF 1\n", "c.gif\ne.JFIF\nf.jpe\nSub/d.jpeg\nk.avif\n"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"scan", album, Path("Roll")};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const ToolRun run = Tool(args);
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.out, c.out) << ::testing::PrintToString(c.options);
        EXPECT_EQ(entries(), c.entries) << ::testing::PrintToString(c.options);
    }

    for (const std::vector<std::string>& wrong : std::vector<std::vector<std::string>>{
             {"--types", "txt"}, {"--types", "jpg,tiff"}, {"--min-kb", "0,0"}, {"--min-kb", "0,0,0,0,0,0,0,0,0"}}) {
        std::vector<std::string> args = {"scan", album, Path("Roll")};
        args.insert(args.end(), wrong.begin(), wrong.end());
        const ToolRun run = Tool(args);
        EXPECT_EQ(run.exitCode, 2) << ::testing::PrintToString(wrong);
        EXPECT_EQ(run.out, "");
    }
}

// relink points a moved folder's entries at their new place, writes the album
// back and says how many; an album with nothing to re-point is not touched.
TEST_F(ToolTest, RelinkPointsAMovedFolderAtItsNewPlace)
{
    fs::create_directories(Path("Camera/2026"));
    const std::string a = OkGif("Camera/a.gif"), b = OkGif("Camera/2026/b.gif"), c = OkGif("Camera/c.gif");
    const std::string album = Path("A.alb");
    ASSERT_EQ(Tool({"create", album, a, b, c}).exitCode, 0);
    fs::create_directories(Path("Moved/2026"));
    fs::rename(Path("Camera/a.gif"), Path("Moved/a.gif"));
    fs::rename(Path("Camera/2026/b.gif"), Path("Moved/2026/b.gif"));

    ToolRun relink = Tool({"relink", album, Path("Camera"), Path("Moved")});
    ASSERT_TRUE(relink.finished);
    EXPECT_EQ(relink.exitCode, 0) << relink.err;
    EXPECT_EQ(relink.out, "2 entries re-pointed\n");
    EXPECT_EQ(Tool({"list", album}).out, Path("Moved/a.gif") + "\n" + Path("Moved/2026/b.gif") + "\n" + c + "\n");

    const auto written = fs::last_write_time(album);
    const std::string bytes = Slurp(album);
    ToolRun again = Tool({"relink", album, Path("Camera"), Path("Moved")});
    EXPECT_EQ(again.exitCode, 0);
    EXPECT_EQ(again.out, "0 entries re-pointed\n");
    EXPECT_EQ(Slurp(album), bytes);
    EXPECT_EQ(fs::last_write_time(album), written);

    EXPECT_EQ(Tool({"relink", album, Path("Camera"), Path("nowhere")}).exitCode, 1);
    EXPECT_EQ(Tool({"relink", Path("none.alb"), Path("Camera"), Path("Moved")}).exitCode, 1);
    EXPECT_EQ(Tool({"relink", album, Path("Camera")}).exitCode, 2);
}

// Every entry is one line that reads back to its bytes, whatever its name
// holds.
TEST_F(ToolTest, ListPrintsControlBytesAndBackslashesEscaped)
{
    using namespace std::string_literals;
    Album album;
    const std::string folder = "/srv/photos/";
    for (const std::string& name : {"beach.jpg\0../../etc/passwd"s, "two\nlines.jpg"s, "back\\slash\r.jpg"s,
                                    "tab\t\x01\x1f\x7f.jpg"s, "D\xC3\xAD" "a de playa.jpg"s, "\\0.jpg"s})
        ASSERT_TRUE(album.Append(name, folder));
    ASSERT_EQ(WriteAlbumFile(Path("A.alb"), album), AlbumFileError::None);

    const ToolRun run = Tool({"list", Path("A.alb")});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "/srv/photos/beach.jpg\\0../../etc/passwd\n"
                       "/srv/photos/two\\nlines.jpg\n"
                       "/srv/photos/back\\\\slash\\r.jpg\n"
                       "/srv/photos/tab\\t\\x01\\x1f\\x7f.jpg\n"
                       "/srv/photos/D\xC3\xAD" "a de playa.jpg\n"
                       "/srv/photos/\\\\0.jpg\n");
}

TEST_F(ToolTest, AFailedSaveSaysWhy)
{
    const std::string ok = OkGif("ok.gif");
    // An ordinary file used below as if it were a folder, to get a different reason from that of a
    // missing folder.
    std::ofstream(Path("a-file")) << "x";
    const struct {
        std::string album, reason;
    } cases[] = {
        {Path("missing/A.alb"), "no such folder"},
        {Path("a-file/A.alb"), "a part of the path is not a folder"},
    };
    for (const auto& c : cases) {
        // The picture is a complete one in both cases, so the save alone can be what fails.
        const ToolRun run = Tool({"create", c.album, ok});
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.exitCode, 1) << c.album;
        EXPECT_EQ(run.err, "marlowen-tool: " + c.album + ": cannot write the album: " + c.reason + "\n");
    }
}

// A GIF whose only frame is over the memory limit (32767 x 32767 on a
// small screen) fails with the reader's failure text instead of reading as
// an animation without frames.
TEST_F(ToolTest, AFrameOverTheMemoryLimitIsAFailure)
{
    giftest::GifBuilder huge;
    // 32767 x 32767 is 1,073,676,289 pixels, about 1 GiB even at one byte each. The size is only
    // claimed in the descriptor; the file itself is tiny.
    huge.Screen(4, 4, {giftest::Rgb{}, giftest::Rgb{}})
        .Descriptor({0, 0, 32767, 32767, false, {}, 2})
        .Byte(2)
        .Raw({2, 0x4C, 0x01, 0})
        .Trailer();
    const std::string gif = Write("huge.gif", huge.bytes());
    const ToolRun run = Tool({"frames", gif, Path("out")});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "");
    // Frames are counted from 1 in messages, so the first frame is "frame 1".
    EXPECT_EQ(run.err, "frames: frame 1 of " + gif + ": Out of memory (failure 7)\n");

    // A GIF with no frame at all is still no failure.
    giftest::GifBuilder none;
    none.Screen(4, 4, {giftest::Rgb{}, giftest::Rgb{}}).Trailer();
    const std::string empty = Write("none.gif", none.bytes());
    const ToolRun noFrames = Tool({"frames", empty, Path("out2")});
    ASSERT_TRUE(noFrames.finished);
    // The remark about the missing frames goes to the error stream although the run counts as a
    // success, so the text there alone does not mean failure.
    EXPECT_EQ(noFrames.exitCode, 0);
    EXPECT_EQ(noFrames.err, "frames: " + empty + " holds no frame\n");
}

}  // namespace
}  // namespace marlowen
