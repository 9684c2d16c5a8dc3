#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace marlowen::tool {

// Each verb takes the words after its name. Exit codes: 0 success, 1 a
// failure explained in one line on `err`, 2 wrong usage.
using VerbArgs = std::vector<std::string>;

int VerbList(const VerbArgs& args, std::ostream& out, std::ostream& err);
int VerbCreate(const VerbArgs& args, std::ostream& out, std::ostream& err);
int VerbCheck(const VerbArgs& args, std::ostream& out, std::ostream& err);
int VerbRelink(const VerbArgs& args, std::ostream& out, std::ostream& err);
int VerbSpread(const VerbArgs& args, std::ostream& out, std::ostream& err);
int VerbScan(const VerbArgs& args, std::ostream& out, std::ostream& err);
int VerbFrames(const VerbArgs& args, std::ostream& out, std::ostream& err);

}  // namespace marlowen::tool
