#pragma once

class QWidget;

namespace marlowen {

// Keeps a window and the windows that own it on the screen when the window
// manager minimises it. The setups window and the scanner have no minimise
// box, yet some window managers offer minimising anyway (openbox does, in
// the title bar's menu and by its keys) and minimise the book with them; on
// a desktop without a task bar nothing of the program would be left to
// click. The window is given back at once, with every owner that went with
// it.
void RefuseMinimise(QWidget* window);

}  // namespace marlowen
