#pragma once

// Running the event loop until what a benchmark waits for has come.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <functional>

namespace marlowen::bench {

// Runs the event loop until `done` holds; false once `ms` have passed.
inline bool Await(const std::function<bool()>& done, int ms = 20000)
{
    QElapsedTimer waited;
    waited.start();
    while (!done()) {
        if (waited.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
    }
    return true;
}

}  // namespace marlowen::bench
