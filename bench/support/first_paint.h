#pragma once

// The time from a click to a window's first paint, as the user sees the
// window appear.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <chrono>
#include <optional>

namespace marlowen::bench {

// Runs the event loop until `window` paints, and answers the seconds from
// `start` to that paint; nothing when it goes away or has not painted
// within 20 s.
inline std::optional<double> FirstPaintSince(QWidget* window, std::chrono::steady_clock::time_point start)
{
    struct Watch : QObject {
        std::chrono::steady_clock::time_point start;
        std::optional<double> first;
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::Paint && !first)
                first = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            return false;
        }
    } watch;
    watch.start = start;
    QPointer<QWidget> watched = window;
    if (!watched)
        return std::nullopt;
    watched->installEventFilter(&watch);
    QElapsedTimer waited;
    waited.start();
    while (!watch.first && watched && waited.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
    if (watched)
        watched->removeEventFilter(&watch);
    return watch.first;
}

}  // namespace marlowen::bench
