#include "book/slideshow.h"

#include <QApplication>
#include <QKeyEvent>
#include <algorithm>

#include "platform/settings.h"

namespace marlowen {

Slideshow::Slideshow(Book book, QObject* parent) : QObject(parent), book_(std::move(book))
{
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &Slideshow::Tick);
}

Slideshow::~Slideshow()
{
    if (running_)
        qApp->removeEventFilter(this);
}

void Slideshow::Start()
{
    if (running_)
        return;
    seconds_ = std::clamp(ReadSlideshowSeconds(kDefaultSeconds), kMinSeconds, kMaxSeconds);
    running_ = true;
    book_.closeViewer();
    // Keys and clicks anywhere in the program end the show; they are seen
    // before the window they are meant for.
    qApp->installEventFilter(this);
    NoteWait();
    timer_.start(seconds_ * 1000);
}

void Slideshow::Stop()
{
    if (!running_)
        return;
    running_ = false;
    timer_.stop();
    qApp->removeEventFilter(this);
}

void Slideshow::ChangeWait(int seconds)
{
    const int wait = std::clamp(seconds_ + seconds, kMinSeconds, kMaxSeconds);
    if (wait == seconds_)
        return;
    seconds_ = wait;
    WriteSlideshowSeconds(seconds_);
    NoteWait();
    // The new wait counts from now.
    if (timer_.isActive())
        timer_.start(seconds_ * 1000);
}

void Slideshow::Tick()
{
    if (!running_)
        return;
    // The turn is the one a key gives, frames and pace alike; it does not
    // yield, so the next wait starts once it has ended.
    if (!book_.turnForward()) {
        Stop();
        return;
    }
    if (running_)
        timer_.start(seconds_ * 1000);
}

void Slideshow::NoteWait()
{
    book_.showNote(QStringLiteral("Slideshow: %1 s").arg(seconds_));
}

bool Slideshow::eventFilter(QObject* watched, QEvent* event)
{
    // Each event reaches the filter once, for its window's native handle
    // or its widget; a widget's event is the one acted on.
    if (!watched->isWidgetType())
        return false;
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_F5) {
            Stop();
            return true;
        }
        if (key->key() == Qt::Key_Plus || key->key() == Qt::Key_Equal) {
            ChangeWait(+1);
            return true;
        }
        if (key->key() == Qt::Key_Minus) {
            ChangeWait(-1);
            return true;
        }
        // Modifier keys alone stop nothing: they may begin a key that does.
        const int k = key->key();
        if (k == Qt::Key_Shift || k == Qt::Key_Control || k == Qt::Key_Alt || k == Qt::Key_Meta)
            return false;
        Stop();
        return false;
    }
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::Wheel)
        Stop();
    return false;
}

}  // namespace marlowen
