// How the program starts: the splash over the book, which shows when the
// splash closes. The splash's seconds are not lost: meanwhile the page
// workers prepare the first spread of the album the book will open.
#pragma once

#include <functional>
#include <memory>

#include "shell/splash_window.h"

namespace marlowen {

class Form1;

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
