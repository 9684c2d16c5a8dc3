// The built program, run as a user runs it from a terminal: --help and
// --version answer without a display, wrong usage says so, and a name that
// cannot be opened is told on standard error while the book goes on.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

class Scratch {
public:
    Scratch()
    {
        char name[] = "/tmp/marlowen-cli-XXXXXX";
        path_ = ::mkdtemp(name);
    }
    ~Scratch()
    {
        std::error_code ec;
        for (auto it = fs::recursive_directory_iterator(path_, ec); !ec && it != fs::recursive_directory_iterator();
             it.increment(ec))
            ::chmod(it->path().c_str(), 0755);
        ::chmod(path_.c_str(), 0755);
        fs::remove_all(path_, ec);
    }
    std::string Path(const std::string& name = {}) const { return name.empty() ? path_ : path_ + "/" + name; }

private:
    std::string path_;
};

// The environment of the test without a display, and with what is given.
std::vector<std::string> Environment(const std::vector<std::string>& set)
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string var = *e;
        const std::string name = var.substr(0, var.find('='));
        if (name == "DISPLAY" || name == "WAYLAND_DISPLAY" || name == "QT_QPA_PLATFORM")
            continue;
        env.push_back(var);
    }
    env.insert(env.end(), set.begin(), set.end());
    return env;
}

std::vector<char*> Pointers(std::vector<std::string>& strings)
{
    std::vector<char*> p;
    for (std::string& s : strings)
        p.push_back(s.data());
    p.push_back(nullptr);
    return p;
}

struct Child {
    pid_t pid = -1;
    int out = -1, err = -1;
};

Child Spawn(std::vector<std::string> args, std::vector<std::string> env, const std::string& folder = {})
{
    int out[2], err[2];
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    if (!folder.empty())
        posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    std::vector<char*> argv = Pointers(args), envp = Pointers(env);
    Child child;
    if (posix_spawn(&child.pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
        child.pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(err[1]);
    child.out = out[0];
    child.err = err[0];
    return child;
}

// Reads what the descriptors give until both end or `until` says enough;
// false when the time ran out first.
bool ReadUntil(const Child& child, std::string& out, std::string& err, std::chrono::milliseconds limit,
               const std::function<bool()>& until)
{
    const auto end = Clock::now() + limit;
    bool outOpen = true, errOpen = true;
    while (outOpen || errOpen) {
        if (until && until())
            return true;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        if (left <= 0)
            return false;
        pollfd fds[2] = {{outOpen ? child.out : -1, POLLIN, 0}, {errOpen ? child.err : -1, POLLIN, 0}};
        if (::poll(fds, 2, static_cast<int>(left)) < 0)
            continue;
        char buffer[4096];
        for (int i = 0; i < 2; ++i) {
            if (fds[i].revents == 0)
                continue;
            const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0)
                (i == 0 ? out : err).append(buffer, static_cast<size_t>(n));
            else
                (i == 0 ? outOpen : errOpen) = false;
        }
    }
    return !until || until();
}

struct Ended {
    int status = -1;  // the exit status, -1 when it did not end by itself
    std::string out, err;
};

const std::string kProgram = MARLOWEN_PROGRAM;

// Runs the program with `args` and no display, to its end.
Ended RunToEnd(const std::vector<std::string>& args)
{
    std::vector<std::string> argv = {kProgram};
    argv.insert(argv.end(), args.begin(), args.end());
    Child child = Spawn(argv, Environment({}));
    Ended ended;
    if (child.pid < 0)
        return ended;
    const bool done = ReadUntil(child, ended.out, ended.err, std::chrono::seconds(30), {});
    if (!done)
        ::kill(child.pid, SIGKILL);
    int status = 0;
    ::waitpid(child.pid, &status, 0);
    ::close(child.out);
    ::close(child.err);
    if (done && WIFEXITED(status))
        ended.status = WEXITSTATUS(status);
    return ended;
}

// The first line on standard error that the program starts with
// "marlowen: ", waited for; and whether it was still running then.
struct Told {
    std::string line;
    bool running = false;
    std::string err;
};

Told StartAndWaitForTheLine(const std::string& name, const std::string& folder, const Scratch& scratch,
                            bool withoutOverridingPermissions = false)
{
    std::vector<std::string> argv;
    if (withoutOverridingPermissions && ::geteuid() == 0) {
        // Root reads every file: the program runs without that right.
        argv = {"/usr/bin/setpriv", "--bounding-set", "-dac_override,-dac_read_search"};
    }
    argv.insert(argv.end(), {kProgram, "--", name});
    const std::string runtime = scratch.Path("runtime");
    ::mkdir(runtime.c_str(), 0700);
    Child child = Spawn(argv,
                        Environment({"QT_QPA_PLATFORM=offscreen", "XDG_RUNTIME_DIR=" + runtime,
                                     "XDG_CONFIG_HOME=" + scratch.Path("config"),
                                     "XDG_STATE_HOME=" + scratch.Path("state"),
                                     "XDG_CACHE_HOME=" + scratch.Path("cache")}),
                        folder);
    Told told;
    if (child.pid < 0)
        return told;
    std::string out;
    const auto lineStart = [&told] {
        for (size_t at = 0; at < told.err.size();) {
            const size_t end = told.err.find('\n', at);
            if (end == std::string::npos)
                return false;
            if (told.err.compare(at, 10, "marlowen: ") == 0) {
                told.line = told.err.substr(at, end - at);
                return true;
            }
            at = end + 1;
        }
        return false;
    };
    ReadUntil(child, out, told.err, std::chrono::seconds(30), lineStart);
    int status = 0;
    told.running = ::waitpid(child.pid, &status, WNOHANG) == 0;
    ::kill(child.pid, SIGKILL);
    if (told.running)
        ::waitpid(child.pid, &status, 0);
    ::close(child.out);
    ::close(child.err);
    return told;
}

TEST(MarlowenBinary, HelpAndVersionAnswerOnStandardOutputWithoutADisplay)
{
    for (const char* help : {"--help", "-h"}) {
        const Ended e = RunToEnd({help});
        EXPECT_EQ(e.status, 0) << help << ": " << e.err;
        EXPECT_EQ(e.out.rfind("Usage: marlowen [OPTION...] [ALBUM | FOLDER | PICTURE]\n", 0), 0u) << e.out;
        EXPECT_NE(e.out.find("--version"), std::string::npos);
        EXPECT_EQ(e.err, "") << help;
    }
    for (const std::vector<std::string>& version :
         {std::vector<std::string>{"--version"}, {"-v"}, {"/missing/album.alb", "--version"}}) {
        const Ended e = RunToEnd(version);
        EXPECT_EQ(e.status, 0) << e.err;
        EXPECT_EQ(e.out, std::string("marlowen ") + MARLOWEN_EXPECTED_VERSION + "\n");
        EXPECT_EQ(e.err, "");
    }
}

TEST(MarlowenBinary, AnUnknownOptionIsWrongUsage)
{
    for (const char* option : {"-x", "--frobnicate", "-platform"}) {
        const Ended e = RunToEnd({"trip.alb", option});
        EXPECT_EQ(e.status, 2) << option << ": " << e.err;
        EXPECT_EQ(e.out, "") << option;
        const std::string first = e.err.substr(0, e.err.find('\n'));
        const std::string expected = std::string(option) == "-platform"
                                         ? "marlowen: the option -platform needs a value"
                                         : std::string("marlowen: unknown option ") + option;
        EXPECT_EQ(first, expected);
        EXPECT_EQ(e.err.substr(first.size() + 1).rfind("Usage: marlowen ", 0), 0u) << e.err;
    }
}

TEST(MarlowenBinary, ANameThatCannotBeOpenedIsToldOnOneLineAndTheBookGoesOn)
{
    Scratch scratch;
    const std::string at = scratch.Path();
    std::ofstream(scratch.Path("damaged.alb")) << "not an album";
    std::ofstream(scratch.Path("locked.alb")) << "an album nobody may read";
    ::chmod(scratch.Path("locked.alb").c_str(), 0);
    std::ofstream(scratch.Path("cut.jpg"), std::ios::binary) << "\xFF\xD8\xFF\xE0 cut short";
    ::mkdir(scratch.Path("Locked").c_str(), 0);
    ::mkfifo(scratch.Path("pipe.alb").c_str(), 0600);
    std::ofstream(scratch.Path("-dash.jpg"), std::ios::binary) << "\xFF\xD8\xFF\xE0 also cut";

    struct Case {
        std::string name;
        std::string line;
        bool withoutOverride = false;
    };
    const std::vector<Case> cases = {
        {at + "/missing.alb", "marlowen: " + at + "/missing.alb: not found"},
        {at + "/nowhere/IMG_2041.heic", "marlowen: " + at + "/nowhere/IMG_2041.heic: not found"},
        {at + "/damaged.alb",
         "marlowen: " + at + "/damaged.alb: cannot read the album: it is damaged or not an album"},
        {at + "/locked.alb", "marlowen: " + at + "/locked.alb: not allowed to read it", true},
        {at + "/Locked", "marlowen: " + at + "/Locked: not allowed to read it", true},
        {at + "/cut.jpg",
         "marlowen: " + at + "/cut.jpg: not a complete picture: the file ends before its picture does"},
        {at + "/pipe.alb", "marlowen: " + at + "/pipe.alb: not a file or a folder"},
        {at + "/two\nlines.alb", "marlowen: " + at + "/two\\x0alines.alb: not found"},
        // After "--", a name may start with '-'.
        {"-dash.jpg", "marlowen: -dash.jpg: not a complete picture: the file ends before its picture does"},
    };
    for (const Case& c : cases) {
        const Told told = StartAndWaitForTheLine(c.name, at, scratch, c.withoutOverride);
        EXPECT_EQ(told.line, c.line) << "standard error: " << told.err;
        EXPECT_TRUE(told.running) << c.line << ": the program ended";
    }
}

}  // namespace
