#pragma once

#include <QFuture>
#include <QImage>
#include <QThreadPool>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "pages/file_stamp.h"
#include "pages/page_picture.h"
#include "pages/thumbnails.h"

namespace marlowen {

// Pages prepared ahead of need. The spreads around the one on screen are
// rendered on worker threads, so that a turn finds its pages ready; a page
// that was not asked for in time is rendered at once on the caller's
// thread. A worker gets a path and a page look and returns an image: it
// never sees a window or the album.
//
// At most `capacity` pages are kept, ready or being prepared; the least
// recently used one goes first. A page is only used while its file is
// unchanged: the same file (device and inode), size, and modification and
// change times to the nanosecond. Rewriting a picture in place with its date
// kept, or making it readable with chmod, changes the change time; so a page
// that could not be read is tried again once the file is different.
class PageCache {
public:
    explicit PageCache(int capacity = 8);
    ~PageCache();
    PageCache(const PageCache&) = delete;
    PageCache& operator=(const PageCache&) = delete;

    // The page of `path` in `look`, as RenderPage gives it (null when the
    // picture cannot be read). Waits for a page that is being prepared
    // rather than starting it again.
    QImage Take(const std::string& path, const PageLook& look);

    // Starts preparing the pages of these paths in `look`, in this order,
    // unless they are at hand already. Empty paths are skipped.
    void Prefetch(const std::vector<std::string>& paths, const PageLook& look);

    // Why the page of `path` last made could not show its picture: the
    // reason its worker found as it made the page (picture_loader.h). No
    // failure when the page showed its picture, is still being prepared, or
    // is no longer kept. Reads no file: for the user-interface thread.
    PictureFailure FailureOf(const std::string& path) const;

    // Whether the page is ready now, without waiting (for tests and
    // benchmarks).
    bool IsReady(const std::string& path, const PageLook& look) const;

    // Waits until nothing is being prepared, thumbnails included.
    void WaitForIdle();

    // Saves the desktop's thumbnails made with a page from the same decode
    // of its picture (SaveThumbnails), on a worker, after every page asked
    // for. Each worker saves one picture's at a time: a page asked for
    // meanwhile waits at most for one picture's thumbnails to be written
    // (a few milliseconds).
    void SaveThumbnailsLater(ThumbnailImages thumbnails);

    // Forgets every page (those being prepared finish unseen).
    void Clear();

    int Capacity() const { return capacity_; }
    int Size() const { return static_cast<int>(entries_.size()); }

    // The workers that prepare the pages, for other work that queues
    // behind them (the viewer's pictures of the spread on show).
    QThreadPool& Workers() { return workers_; }

private:
    using Stamp = FileStamp;
    struct Rendered {
        QImage page;
        PictureFailure failure;
    };
    struct Entry {
        std::string path;
        PageLook look;
        Stamp stamp;
        QFuture<Rendered> page;
        std::uint64_t lastUse = 0;
    };

    // RenderPage, and the thumbnails made with it saved afterwards when it
    // decoded.
    Rendered Render(const std::string& path, const PageLook& look);
    Entry* Find(const std::string& path, const PageLook& look, const Stamp& stamp);
    const Entry* Find(const std::string& path, const PageLook& look, const Stamp& stamp) const;
    void MakeRoom();

    int capacity_;
    std::uint64_t clock_ = 0;
    std::vector<Entry> entries_;
    QThreadPool workers_;

    void WriteNextThumbnails();
    std::mutex thumbnailsLock_;
    std::deque<ThumbnailImages> thumbnailsToWrite_;
    int thumbnailWritersQueued_ = 0;   // writer jobs queued or running
    int thumbnailWritersRunning_ = 0;
};

}  // namespace marlowen
