#pragma once

#include <string>
#include <vector>

namespace marlowen {

// The folder of the executable; "none.err" and art/ sit beside it, and in a
// portable program folder (the build tree) Albums/ as well.
std::string ProgramFolder();
// ProgramFolder() + "/art/" + name.
std::string ArtPath(const std::string& name);
// ProgramFolder() + "/none.err".
std::string FallbackPicturePath();

// Whether this user may write into `folder`, as the system would decide on
// a write (permissions, access lists, a read-only mount), not merely who
// owns it.
bool IsWritableFolder(const std::string& folder);

// Where the album save dialog starts. A program folder the user may write
// is a portable one and keeps its albums beside the programs, in Albums/.
// An installed one (/usr/lib/marlowen) is not the user's: the albums go to
// $XDG_DATA_HOME/marlowen/Albums (~/.local/share by default), which is
// created, for the user alone, when it is missing.
std::string AlbumsFolder();
std::string AlbumsFolderFor(const std::string& programFolder);

// Where the setups window's folder list starts: the program folder when it
// is portable, else the user's pictures folder (XDG_PICTURES_DIR of
// user-dirs.dirs, when it exists), else the home folder.
std::string FolderListStart();
std::string FolderListStartFor(const std::string& programFolder);

// The album named on the command line: the first argument, with enclosing
// double quotes removed when the argument itself carries them. Empty when
// there is no argument.
std::string CommandLineAlbum(const std::vector<std::string>& args);

}  // namespace marlowen
