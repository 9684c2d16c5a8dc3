#pragma once

#include <string>
#include <vector>

namespace marlowen {

// The folder of the executable; "none.err", art/ and Albums/ sit beside it.
std::string ProgramFolder();
// ProgramFolder() + "/art/" + name.
std::string ArtPath(const std::string& name);
// ProgramFolder() + "/none.err".
std::string FallbackPicturePath();

// The album named on the command line: the first argument, with enclosing
// double quotes removed when the argument itself carries them. Empty when
// there is no argument.
std::string CommandLineAlbum(const std::vector<std::string>& args);

}  // namespace marlowen
