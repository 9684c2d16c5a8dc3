#pragma once

#include <QCoreApplication>
#include <QPointer>
#include <QWidget>

#include <string>
#include <vector>

#include "state/program_state.h"
#include "pages/page_cache.h"

namespace marlowen {

class Form1;
class Form2;
class Form3;

// The program's shared state and its windows. Windows reach each other's
// controls through this, never through globals.
struct Program {
    ProgramState state;
    Form1* form1 = nullptr;  // the book
    Form2* form2 = nullptr;  // the turn overlay with the work canvases
    Form3* form3 = nullptr;  // the setups window, created on first use
    QPointer<QWidget> form4;  // the image viewer while it is open (deletes itself on close)

    // Page pictures prepared ahead of the turns.
    PageCache pages;

    // The program's arguments, without the program's own name.
    std::vector<std::string> arguments;
};

// Ends the program at once, nothing asked and nothing saved: the book's "X",
// the setups window's "Exit" and a close request on the book all come here.
// A viewer still decoding a GIF is closed first, so that its decoding loop
// stops at its next yield instead of holding the end back until every frame
// is decoded.
inline void EndProgram(Program& program)
{
    if (program.form4)
        program.form4->close();
    QCoreApplication::exit(0);
}

}  // namespace marlowen
