/*
 * Answers the frames verb with a message and exit code 1, whatever the arguments.
 */
#include "tool/verbs.h"

namespace marlowen::tool {

int VerbFrames(const VerbArgs&, std::ostream&, std::ostream& err)
{
    err << "marlowen-tool: frames is not part of this build\n";
    return 1;
}

}  // namespace marlowen::tool
