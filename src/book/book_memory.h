#pragma once

#include <QList>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QThreadPool>
#include <QTimer>
#include <atomic>
#include <string>
#include <vector>

#include "platform/settings.h"

class QWidget;

namespace marlowen {

struct ProgramState;

// Where a window of `frame` goes when it is put back at a kept place: the
// same place while every part of it lies on some screen; otherwise onto
// the screen that shows most of it (the first screen when none shows any),
// as near the kept place as fits.
QPoint PlaceOnScreens(const QRect& frame, const QList<QRect>& screens);

// What the book remembers between runs: its size in resize steps, its
// place, "Aspect Rate", the roll step and, for each album file, the spread
// it was left at (the most recently shown few hundred albums). Changes are
// noted at once and written together a moment after the last of them, on
// a thread of their own, so that a write never holds up a turn; what is
// still unwritten when the program ends is written then, before it ends.
class BookMemory : public QObject {
    Q_OBJECT
public:
    static constexpr int kMostAlbums = 300;
    static constexpr int kWriteDelayMs = 250;

    BookMemory(ProgramState& state, QWidget& book, QObject* parent = nullptr);
    // Waits for a write under way.
    ~BookMemory() override;

    // Reads what was kept and starts noting changes; until then nothing is
    // read or written. Returns what was kept.
    BookLook Start();
    bool Started() const { return started_; }

    // The book grew or shrank by one step (0 wider, 1 narrower, 2 taller,
    // 3 lower), or moved.
    void Resized(int index);
    void Moved();
    // The spread whose right page is `index` is on show.
    void SpreadShown(int index);
    // Once, for the album just opened from its file: the spread it was left
    // at, when the album still holds it (0 to `entryCount`); else -1.
    int TakeSpreadToRestore(int entryCount);
    // The spread kept for an album file, however its path is written; -1
    // when none is.
    int KeptSpread(const std::string& albumFile) const;

    // Starts writing what changed since it was read or last written;
    // nothing when nothing did.
    void Flush();
    // Writes what changed and waits until it is written.
    void FlushNow();
    // Whether a change is still to be written, or being written.
    bool WritePending() const { return writer_.isActive() || writing_ > 0; }

private:
    void AlbumOpened(const QString& path);
    void Changed();

    ProgramState& state_;
    QWidget& book_;
    QTimer writer_;
    QThreadPool writes_;             // one thread: writes land in order
    std::atomic<int> writing_ = 0;  // writes started and not yet done
    bool started_ = false;
    BookLook look_;
    std::vector<AlbumSpread> spreads_;  // most recently shown first
    // What the settings hold.
    BookLook written_;
    std::vector<AlbumSpread> writtenSpreads_;
    QPoint firstPlace_;  // where the book was made, while it has no kept place
    std::string albumFile_;  // the album on show came from this file
    int pending_ = -1;       // the kept spread of the album just opened
};

}  // namespace marlowen
