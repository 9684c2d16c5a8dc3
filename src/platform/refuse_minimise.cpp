#include "refuse_minimise.h"

#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace marlowen {

namespace {

class MinimiseRefuser : public QObject {
public:
    explicit MinimiseRefuser(QWidget* window) : QObject(window), window_(window) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == window_ && event->type() == QEvent::WindowStateChange &&
            window_->isMinimized()) {
            // Not from inside the state change itself: the toolkit is still
            // taking the new state in.
            QTimer::singleShot(0, this, [this] { GiveBack(); });
        }
        return false;
    }

private:
    void GiveBack()
    {
        if (!window_ || !window_->isVisible())
            return;
        for (QWidget* w = window_; w; w = w->parentWidget() ? w->parentWidget()->window() : nullptr) {
            if (w->isMinimized())
                w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
        }
        window_->raise();
        window_->activateWindow();
    }

    QPointer<QWidget> window_;
};

}  // namespace

void RefuseMinimise(QWidget* window)
{
    window->installEventFilter(new MinimiseRefuser(window));
}

}  // namespace marlowen
