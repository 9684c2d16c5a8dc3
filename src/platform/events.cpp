/*
 * Wraps Qt's event loop, key codes and modifier flags for the rest of the program. Both Timer
 * setters store their value and then go through Apply, so they may be called in either order.
 */
#include "platform/events.h"

#include <QCoreApplication>
#include <algorithm>

namespace marlowen {

void DoEvents()
{
    QCoreApplication::processEvents();
}

int KeyCode(int qtKey)
{
    switch (qtKey) {
    case Qt::Key_Escape: return 27;
    case Qt::Key_PageUp: return 33;
    case Qt::Key_PageDown: return 34;
    case Qt::Key_Left: return 37;
    case Qt::Key_Up: return 38;
    case Qt::Key_Right: return 39;
    case Qt::Key_Down: return 40;
    case Qt::Key_Delete: return 46;
    default: return 0;
    }
}

bool HasShiftState(Qt::KeyboardModifiers modifiers)
{
    return (modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) != 0;
}

Timer::Timer(QObject* parent) : QObject(parent)
{
    // Signal to signal: each timeout is passed on directly as a Tick.
    connect(&timer_, &QTimer::timeout, this, &Timer::Tick);
}

void Timer::SetInterval(int ms)
{
    // 70000 becomes 65535, and a negative value becomes 0, which stops the timer in Apply.
    interval_ = std::clamp(ms, 0, 65535);
    Apply();
}

void Timer::SetEnabled(bool on)
{
    enabled_ = on;
    Apply();
}

void Timer::Apply()
{
    // Setting the interval or enabling restarts the count, as a window
    // timer does.
    if (enabled_ && interval_ > 0)
        timer_.start(interval_);
    else
        timer_.stop();
}

}  // namespace marlowen
