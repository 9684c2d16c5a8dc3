// Page pictures, the completeness check and the GIF reader refuse names
// that are not regular files at once: a pipe never blocks them, and a page
// gets the fallback picture as for any file that cannot be read.

#include <gtest/gtest.h>

#include <QImage>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <future>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "gif/gif_reader.h"
#include "formats/completeness.h"
#include "formats/picture_loader.h"
#include "platform/canvas.h"
#include "platform/program_folder.h"

namespace marlowen {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class HostileFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = fs::temp_directory_path() / ("hostile-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        for (const char* name : {"pipe.jpg", "pipe.gif", "pipe.bmp"}) {
            ASSERT_EQ(::mkfifo(Path(name).c_str(), 0644), 0);
            fifos_.push_back(Path(name));
        }
        sock_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", Path("socket.jpg").c_str());
        ASSERT_EQ(::bind(sock_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    }
    void TearDown() override
    {
        ::close(sock_);
        fs::remove_all(dir_);
    }

    std::string Path(const std::string& name) const { return (dir_ / name).string(); }

    // Every name that is not a regular file.
    std::vector<std::string> Hostile() const
    {
        std::vector<std::string> all = fifos_;
        all.push_back(Path("socket.jpg"));
        all.push_back("/dev/zero");
        return all;
    }

    // Runs `call` with a time limit; a call blocked on a pipe is freed by
    // opening the pipes' other ends, and the test fails.
    template <class Call>
    auto AtOnce(Call call, const std::string& what)
    {
        auto done = std::async(std::launch::async, call);
        if (done.wait_for(10s) != std::future_status::ready) {
            ADD_FAILURE() << what << " blocked";
            do {
                for (const auto& fifo : fifos_) {
                    const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
                    if (writer >= 0)
                        ::close(writer);
                }
            } while (done.wait_for(100ms) != std::future_status::ready);
        }
        return done.get();
    }

    fs::path dir_;
    std::vector<std::string> fifos_;
    int sock_ = -1;
};

TEST_F(HostileFiles, APageOfAPipeADeviceOrASocketShowsTheFallbackPicture)
{
    const QImage fallback = ReadPicture(FallbackPicturePath());
    ASSERT_FALSE(fallback.isNull()) << "the build has no " << FallbackPicturePath();
    for (const std::string& name : Hostile()) {
        SCOPED_TRACE(name);
        Canvas target;
        std::string path = name;
        EXPECT_TRUE(AtOnce([&] { return LoadImageFile(target, path); }, "loading a page picture"));
        EXPECT_EQ(path, FallbackPicturePath());
        EXPECT_EQ(target.Picture(), fallback);
        EXPECT_TRUE(AtOnce([&] { return ReadPicture(name).isNull(); }, "reading a picture"));
        EXPECT_TRUE(AtOnce([&] { return ReadPictureScaled(name, QSize(40, 30)).isNull(); }, "reading a picture scaled"));
        EXPECT_TRUE(AtOnce([&] { return PictureSize(name).isEmpty(); }, "reading a picture's size"));
    }
}

TEST_F(HostileFiles, TheCompletenessCheckAndTheGifReaderRefuseThemAtOnce)
{
    for (const std::string& name : Hostile()) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(AtOnce([&] { return IsPictureComplete(name); }, "the completeness check"));
        cGifReader reader;
        EXPECT_FALSE(AtOnce([&] { return reader.Init(name); }, "the GIF reader"));
        EXPECT_FALSE(reader.IsFileOpen());
    }
}

}  // namespace
}  // namespace marlowen
