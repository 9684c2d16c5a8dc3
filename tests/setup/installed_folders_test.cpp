// An installed Marlowen, run by an ordinary user who may not write the
// program folder: the album save dialog starts in the user's own Albums
// folder and the setups window's folder list in the user's pictures. Run
// through as_ordinary_user.sh, never as the owner of the program folder.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>

#include "album/album_file.h"
#include "platform/dialogs.h"
#include "platform/program_folder.h"
#include "platform/settings.h"
#include "setup/file_controls.h"
#include "setup_test_support.h"

namespace marlowen {
namespace {

namespace fs = std::filesystem;
using testing::ProgramFixture;

TEST(InstalledProgram, AlbumsGoToTheUsersDataFolderAndTheFolderListStartsInThePictures)
{
    ASSERT_FALSE(IsWritableFolder(ProgramFolder()))
        << "run this test through as_ordinary_user.sh: the program folder must not be the user's to write";

    ProgramFixture f;
    const fs::path home = f.scratch.Path("home");
    fs::create_directories(home / ".config");
    fs::create_directories(home / "Fotos");
    std::ofstream(home / ".config" / "user-dirs.dirs") << "XDG_PICTURES_DIR=\"$HOME/Fotos\"\n";
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);

    // No album known: the setups window opens at start, its folder list in
    // the pictures folder.
    f.StartBook();
    EXPECT_TRUE(f.setupsShownModally);
    EXPECT_EQ(f.form3->Dir1->Path(), (home / "Fotos").string());

    f.MakeAlbum(2);
    const std::string albums = (home / "data/marlowen/Albums").string();
    std::string asked;
    Commondialog::SetRunner([&](const FileDialogRequest& r) {
        asked = r.initialFolder.toStdString();
        return QString::fromStdString(albums + "/mine.alb");
    });
    f.form3->Save_Album_Click();
    Commondialog::SetRunner({});

    EXPECT_EQ(asked, albums);
    struct stat st {};
    ASSERT_EQ(::stat(albums.c_str(), &st), 0) << "the Albums folder was not made";
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    Album saved;
    EXPECT_EQ(ReadAlbumFile(albums + "/mine.alb", saved), AlbumFileError::None);
    EXPECT_EQ(saved.Count(), 2);
    EXPECT_EQ(ReadLastAlbum(), albums + "/mine.alb");
}

}  // namespace
}  // namespace marlowen
