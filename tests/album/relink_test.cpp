#include "album/relink.h"

#include <gtest/gtest.h>

#include <set>

namespace marlowen {
namespace {

// An album of the given (folder, name) entries.
Album Entries(const std::vector<std::pair<std::string, std::string>>& entries)
{
    Album album;
    for (const auto& [folder, name] : entries)
        album.Append(name, folder);
    return album;
}

std::vector<std::string> Folders(const Album& album)
{
    std::vector<std::string> folders;
    for (int i = 0; i < album.Count(); ++i)
        folders.push_back(album.EntryFolders(i));
    return folders;
}

TEST(RelinkFolder, EntriesOfTheMovedFolderAndBelowWhoseFilesAreThereArePointedAtIt)
{
    Album album = Entries({{"/old/Camera/", "a.jpg"},
                           {"/old/Camera/2026/", "b.jpg"},
                           {"/old/Camera/", "gone.jpg"},     // not under the new folder
                           {"/old/Cameras/", "c.jpg"},       // another folder, only its name begins alike
                           {"/elsewhere/", "a.jpg"}});
    album.EntryFolders(5) = "/old/Camera/";  // a stale slot past the entries
    const std::set<std::string> files = {"/new/Cam/a.jpg", "/new/Cam/2026/b.jpg", "/new/Cam/c.jpg",
                                         "/new/Cams/c.jpg", "/new/a.jpg"};
    const auto isFile = [&files](const std::string& path) { return files.count(path) > 0; };

    EXPECT_EQ(RelinkFolder(album, "/old/Camera", "/new/Cam", isFile), 2);

    EXPECT_EQ(Folders(album), (std::vector<std::string>{"/new/Cam/", "/new/Cam/2026/", "/old/Camera/",
                                                        "/old/Cameras/", "/elsewhere/"}));
    EXPECT_EQ(album.names, (std::vector<std::string>{"a.jpg", "b.jpg", "gone.jpg", "c.jpg", "a.jpg"}));
    EXPECT_EQ(album.EntryFolders(5), "/old/Camera/");
}

TEST(RelinkFolder, NothingChangesWhenNoFileIsFoundOrTheFoldersAreOne)
{
    const Album before = Entries({{"/old/", "a.jpg"}, {"/old/", "b.jpg"}});
    Album album = before;
    EXPECT_EQ(RelinkFolder(album, "/old/", "/new/", [](const std::string&) { return false; }), 0);
    EXPECT_EQ(album, before);
    EXPECT_EQ(RelinkFolder(album, "/old", "/old/", [](const std::string&) { return true; }), 0);
    EXPECT_EQ(album, before);
}

}  // namespace
}  // namespace marlowen
