/*
 * Closes the viewer if one is still open, then asks Qt's event loop to exit with code 0.
 */
#include "state/program.h"

#include <QCoreApplication>

namespace marlowen {

void EndProgram(Program& program)
{
    if (program.form4)
        program.form4->close();
    QCoreApplication::exit(0);
}

}  // namespace marlowen
