// How the program starts: the splash over the book, which shows when the
// splash closes. The splash's seconds are not lost: meanwhile the page
// workers prepare the first spread of the album the book will open.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shell/splash_window.h"

namespace marlowen {

class Form1;

// What the command line asks for. It is read before the toolkit starts, so
// that --help and --version answer without a display.
struct CommandLine {
    enum class Action { Run, Help, Version, WrongUsage };
    Action action = Action::Run;
    // The names given (an album, a folder or a picture); the book opens
    // the first.
    std::vector<std::string> names;
    // The program's name and the toolkit's own options (-platform xcb,
    // -style fusion, ...), for the toolkit to read.
    std::vector<std::string> toolkitArguments;
    // For WrongUsage: what was wrong, as one line ("unknown option -x").
    std::string problem;
};

// Reads the program's arguments, its own name first. An argument that
// starts with '-' is an option, unless it is "-" alone or comes after "--".
CommandLine ReadCommandLine(const std::vector<std::string>& arguments);

// What --help prints; ends with a newline.
std::string UsageText();
// What --version prints: "marlowen" and the version; ends with a newline.
std::string VersionText();

// Big buffers (decoded photographs, the viewer's pictures) are given back
// to the system as soon as they are let go. Left to itself, the C library
// raises its threshold for mapping big blocks on their own after the first
// is freed, and from then on keeps every photograph's buffer in its heaps
// once freed: after a walk through 24-megapixel photographs the program
// would keep twice the memory it uses. Called first thing in main.
void GiveBigBuffersBack();

// Shows the splash, then starts preparing `book`'s first spread; the book
// shows once the splash closes by itself or by "Close". endProgram is what
// the splash calls when another application takes the front (by default
// the application quits).
std::unique_ptr<frmSplash> OpenSplash(Form1& book, std::function<void()> endProgram = {});

}  // namespace marlowen
