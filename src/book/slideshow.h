#pragma once

#include <QObject>
#include <QTimer>
#include <functional>

class QEvent;

namespace marlowen {

// The book turning forward on its own, one spread every few seconds, with
// the turn a key gives. F5 starts and stops it; + and - change the wait
// while it runs; any other key or a click stops it and then does what it
// does by hand; it stops by itself once a turn is refused at the last
// spread. The wait is the user's setting, kept between runs.
class Slideshow : public QObject {
    Q_OBJECT
public:
    struct Book {
        // Turns forward once, as the Left key does; false when the turn was
        // refused at the last spread.
        std::function<bool()> turnForward;
        // Shows a short note on the book for a moment.
        std::function<void(const QString&)> showNote;
        std::function<void()> closeViewer;
    };

    static constexpr int kMinSeconds = 1;
    static constexpr int kMaxSeconds = 60;
    static constexpr int kDefaultSeconds = 5;

    explicit Slideshow(Book book, QObject* parent = nullptr);
    ~Slideshow() override;

    bool Running() const { return running_; }
    int Seconds() const { return seconds_; }
    // The wait before the next turn, in milliseconds (0 when not running).
    int PendingInterval() const { return timer_.isActive() ? timer_.interval() : 0; }

    void Start();
    void Stop();
    // F5.
    void Toggle() { running_ ? Stop() : Start(); }
    // + and -: one second more or less, within 1 to 60, kept as the setting.
    void ChangeWait(int seconds);
    // The next turn, when the wait is over.
    void Tick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void NoteWait();

    Book book_;
    QTimer timer_;
    bool running_ = false;
    int seconds_ = kDefaultSeconds;
};

}  // namespace marlowen
