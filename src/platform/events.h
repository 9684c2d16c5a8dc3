#pragma once

#include <QObject>
#include <QTimer>

namespace marlowen {

// Lets pending events (paint, input, timer ticks) run, then returns. The
// program yields only where it says so.
void DoEvents();

// The program's key codes (those of the Windows keyboard): Esc 27,
// Page Up 33, Page Down 34, Left 37, Up 38, Right 39, Down 40, Delete 46.
// Other keys give 0.
int KeyCode(int qtKey);

// Whether Shift, Ctrl or Alt is held (the keypad flag does not count).
bool HasShiftState(Qt::KeyboardModifiers modifiers);

// A timer as the windows use it: an interval in milliseconds (0 never
// fires, at most 65535) and an enabled flag; each tick is a Timer signal.
class Timer : public QObject {
    Q_OBJECT
public:
    explicit Timer(QObject* parent = nullptr);

    int Interval() const { return interval_; }
    void SetInterval(int ms);
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool on);

signals:
    void Tick();

private:
    void Apply();

    QTimer timer_;
    int interval_ = 0;
    bool enabled_ = false;
};

}  // namespace marlowen
