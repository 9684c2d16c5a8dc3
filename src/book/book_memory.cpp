#include "book/book_memory.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QRegion>
#include <QWidget>
#include <algorithm>

#include "state/program_state.h"

namespace marlowen {

namespace {

// One key for one file, however it was named (relative, through a link).
std::string AlbumKey(const QString& path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return (canonical.isEmpty() ? info.absoluteFilePath() : canonical).toStdString();
}

}  // namespace

QPoint PlaceOnScreens(const QRect& frame, const QList<QRect>& screens)
{
    if (screens.isEmpty())
        return frame.topLeft();
    QRegion all;
    for (const QRect& screen : screens)
        all += screen;
    if (QRegion(frame).subtracted(all).isEmpty())
        return frame.topLeft();

    const QRect* best = &screens.front();
    long long bestArea = 0;
    for (const QRect& screen : screens) {
        const QRect common = screen.intersected(frame);
        const long long area = common.isEmpty() ? 0 : 1LL * common.width() * common.height();
        if (area > bestArea) {
            bestArea = area;
            best = &screen;
        }
    }
    // Kept within the screen; a window larger than it keeps its top left
    // corner on it.
    const int x = std::max(best->left(), std::min(frame.left(), best->right() + 1 - frame.width()));
    const int y = std::max(best->top(), std::min(frame.top(), best->bottom() + 1 - frame.height()));
    return {x, y};
}

BookMemory::BookMemory(ProgramState& state, QWidget& book, QObject* parent)
    : QObject(parent), state_(state), book_(book)
{
    writer_.setSingleShot(true);
    writer_.setInterval(kWriteDelayMs);
    connect(&writer_, &QTimer::timeout, this, &BookMemory::Flush);
    writes_.setMaxThreadCount(1);
}

BookMemory::~BookMemory()
{
    writes_.waitForDone();
}

BookLook BookMemory::Start()
{
    if (started_)
        return look_;
    written_ = ReadBookLook();
    writtenSpreads_ = ReadAlbumSpreads();
    look_ = written_;
    spreads_ = writtenSpreads_;
    if (spreads_.size() > kMostAlbums)
        spreads_.resize(kMostAlbums);
    firstPlace_ = book_.pos();
    // The size is counted afresh as the book is brought back to it.
    look_.widerSteps = 0;
    look_.tallerSteps = 0;
    started_ = true;

    connect(&state_, &ProgramState::RollStepChanged, this, [this](int step) {
        look_.rollStep = step;
        Changed();
    });
    connect(&state_, &ProgramState::AspectRateChanged, this, [this](bool keep) {
        look_.aspectRate = keep;
        Changed();
    });
    connect(&state_, &ProgramState::AlbumFileOpened, this, &BookMemory::AlbumOpened);
    // Any other album put in the list (a folder, a scan, the list cleared)
    // is not the file's, and its spreads are not kept.
    connect(&state_.albumList, &QAbstractItemModel::modelReset, this, [this] {
        albumFile_.clear();
        pending_ = -1;
    });
    // The program ends at once ("X", "Exit", a close request): what is not
    // yet written is written as the event loop ends.
    if (QCoreApplication* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &BookMemory::FlushNow);
    return written_;
}

void BookMemory::Resized(int index)
{
    if (!started_)
        return;
    switch (index) {
    case 0: ++look_.widerSteps; break;
    case 1: --look_.widerSteps; break;
    case 2: ++look_.tallerSteps; break;
    case 3: --look_.tallerSteps; break;
    default: return;
    }
    Changed();
}

void BookMemory::Moved()
{
    if (!started_)
        return;
    const QPoint place = book_.pos();
    // Shown where it was made: no place of the user's yet.
    if (!look_.placed && place == firstPlace_)
        return;
    look_.placed = true;
    look_.left = place.x();
    look_.top = place.y();
    Changed();
}

void BookMemory::AlbumOpened(const QString& path)
{
    albumFile_ = AlbumKey(path);
    pending_ = KeptSpread(albumFile_);
}

int BookMemory::KeptSpread(const std::string& albumFile) const
{
    const std::string key = AlbumKey(QString::fromStdString(albumFile));
    const auto it = std::find_if(spreads_.begin(), spreads_.end(),
                                 [&](const AlbumSpread& s) { return s.album == key; });
    return it == spreads_.end() ? -1 : it->index;
}

int BookMemory::TakeSpreadToRestore(int entryCount)
{
    const int kept = pending_;
    pending_ = -1;
    return kept >= 0 && kept <= entryCount ? kept : -1;
}

void BookMemory::SpreadShown(int index)
{
    if (!started_ || albumFile_.empty())
        return;
    if (!spreads_.empty() && spreads_.front().album == albumFile_) {
        if (spreads_.front().index == index)
            return;
        spreads_.front().index = index;
    } else {
        const auto it = std::find_if(spreads_.begin(), spreads_.end(),
                                     [&](const AlbumSpread& s) { return s.album == albumFile_; });
        if (it != spreads_.end())
            spreads_.erase(it);
        spreads_.insert(spreads_.begin(), AlbumSpread{albumFile_, index});
        // The album shown longest ago is forgotten first.
        if (spreads_.size() > kMostAlbums)
            spreads_.resize(kMostAlbums);
    }
    Changed();
}

void BookMemory::Changed()
{
    writer_.start();
}

void BookMemory::Flush()
{
    writer_.stop();
    if (!started_ || (look_ == written_ && spreads_ == writtenSpreads_))
        return;
    written_ = look_;
    writtenSpreads_ = spreads_;
    ++writing_;
    writes_.start([this, look = look_, spreads = spreads_] {
        WriteBookMemory(look, spreads);
        --writing_;
    });
}

void BookMemory::FlushNow()
{
    Flush();
    writes_.waitForDone();
}

}  // namespace marlowen
