#include "pages/page_cache.h"

#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <limits>

#include "pages/thumbnails.h"

namespace marlowen {

PageCache::PageCache(int capacity) : capacity_(std::max(1, capacity))
{
    // One worker per core; the turn itself keeps the user-interface thread.
    workers_.setMaxThreadCount(std::max(1, std::min(2, QThread::idealThreadCount())));
}

PageCache::~PageCache()
{
    {
        const std::lock_guard lock(thumbnailsLock_);
        thumbnailsToWrite_.clear();
    }
    workers_.clear();
    // Jobs hold this and may still use the thumbnail list, so the members must outlive the last of
    // them.
    workers_.waitForDone();
}

// The pointer is into a vector: MakeRoom or a push_back can make it invalid.
PageCache::Entry* PageCache::Find(const std::string& path, const PageLook& look, const Stamp& stamp)
{
    for (Entry& e : entries_)
        if (e.path == path && e.look == look && e.stamp == stamp)
            return &e;
    return nullptr;
}

const PageCache::Entry* PageCache::Find(const std::string& path, const PageLook& look, const Stamp& stamp) const
{
    return const_cast<PageCache*>(this)->Find(path, look, stamp);
}

void PageCache::MakeRoom()
{
    // Stops one below the capacity, leaving a place for the caller's new entry. The capacity is at
    // least 1, so there is an entry to erase whenever the loop runs.
    while (static_cast<int>(entries_.size()) >= capacity_) {
        // A page still being prepared is dropped only when every page is;
        // its worker finishes and the result is let go.
        auto victim = entries_.end();
        for (auto it = entries_.begin(); it != entries_.end(); ++it) {
            // Finished goes before unfinished, then the smaller lastUse: of an unfinished page
            // used at 3 and finished ones at 5 and 7, the one at 5 goes.
            const bool better = victim == entries_.end() ||
                                (it->page.isFinished() && !victim->page.isFinished()) ||
                                (it->page.isFinished() == victim->page.isFinished() && it->lastUse < victim->lastUse);
            if (better)
                victim = it;
        }
        entries_.erase(victim);
    }
}

QImage PageCache::Take(const std::string& path, const PageLook& look)
{
    if (path.empty())
        return {};
    const Stamp stamp = StampOf(path);
    if (Entry* e = Find(path, look, stamp)) {
        e->lastUse = ++clock_;
        return e->page.result().page;
    }
    Rendered page = Render(path, look);
    MakeRoom();
    entries_.push_back({path, look, stamp, QtFuture::makeReadyFuture(page), ++clock_});
    return page.page;
}

void PageCache::Prefetch(const std::vector<std::string>& paths, const PageLook& look)
{
    for (const std::string& path : paths) {
        if (path.empty())
            continue;
        const Stamp stamp = StampOf(path);
        if (Entry* e = Find(path, look, stamp)) {
            e->lastUse = ++clock_;
            continue;
        }
        MakeRoom();
        QFuture<Rendered> page = QtConcurrent::run(&workers_, [this, path, look] { return Render(path, look); });
        entries_.push_back({path, look, stamp, std::move(page), ++clock_});
    }
}

PictureFailure PageCache::FailureOf(const std::string& path) const
{
    const Entry* last = nullptr;
    for (const Entry& e : entries_)
        if (e.path == path && e.page.isFinished() && (!last || e.lastUse > last->lastUse))
            last = &e;
    return last ? last->page.result().failure : PictureFailure{};
}

bool PageCache::IsReady(const std::string& path, const PageLook& look) const
{
    const Entry* e = Find(path, look, StampOf(path));
    return e && e->page.isFinished();
}

void PageCache::WaitForIdle()
{
    for (Entry& e : entries_)
        e.page.waitForFinished();
    workers_.waitForDone();
}

PageCache::Rendered PageCache::Render(const std::string& path, const PageLook& look)
{
    ThumbnailImages thumbnails;
    Rendered rendered;
    rendered.page = RenderPage(path, look, nullptr, &thumbnails, &rendered.failure);
    if (!thumbnails.empty())
        SaveThumbnailsLater(std::move(thumbnails));
    return rendered;
}

void PageCache::SaveThumbnailsLater(ThumbnailImages thumbnails)
{
    const std::lock_guard lock(thumbnailsLock_);
    thumbnailsToWrite_.push_back(std::move(thumbnails));
    if (thumbnailWritersQueued_ >= workers_.maxThreadCount())
        return;
    ++thumbnailWritersQueued_;
    // Below every page: a page asked for never waits behind a thumbnail
    // that has not started.
    workers_.start([this] { WriteNextThumbnails(); }, std::numeric_limits<int>::min());
}

void PageCache::WriteNextThumbnails()
{
    ThumbnailImages thumbnails;
    {
        const std::lock_guard lock(thumbnailsLock_);
        ++thumbnailWritersRunning_;
        if (thumbnailsToWrite_.empty()) {
            --thumbnailWritersQueued_;
            --thumbnailWritersRunning_;
            return;
        }
        thumbnails = std::move(thumbnailsToWrite_.front());
        thumbnailsToWrite_.pop_front();
    }
    SaveThumbnails(thumbnails);
    const std::lock_guard lock(thumbnailsLock_);
    --thumbnailWritersRunning_;
    // The next picture's as a job of its own, behind the pages asked for
    // meanwhile.
    if (thumbnailsToWrite_.empty())
        --thumbnailWritersQueued_;
    else
        workers_.start([this] { WriteNextThumbnails(); }, std::numeric_limits<int>::min());
}

void PageCache::Clear()
{
    workers_.clear();
    entries_.clear();
    // A thumbnail writer that had not started is gone with the queue.
    const std::lock_guard lock(thumbnailsLock_);
    thumbnailsToWrite_.clear();
    thumbnailWritersQueued_ = thumbnailWritersRunning_;
}

}  // namespace marlowen
