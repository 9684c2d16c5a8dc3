#include "pages/viewer_pictures.h"

#include <QRunnable>
#include <QThreadPool>
#include <algorithm>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <utility>

namespace marlowen {

// One picture being prepared, shared by the list and the worker that makes
// it. Whoever claims it first makes it: the worker when it gets to it, or
// the click when the worker has not started yet (the click then does not
// wait behind the work queued before it).
class ViewerPictures::Job {
public:
    Job(std::string path, ViewerScreen screen) : path_(std::move(path)), screen_(screen) {}

    // Makes the picture on the calling thread if nobody has claimed it.
    void MakeUnlessClaimed()
    {
        {
            std::lock_guard lock(mutex_);
            if (state_ != State::Queued)
                return;
            state_ = State::Making;
        }
        QImage picture = PictureForViewer(path_, screen_);
        std::lock_guard lock(mutex_);
        picture_ = std::move(picture);
        state_ = State::Made;
        changed_.notify_all();
    }

    // A job still queued is never made.
    void Abandon()
    {
        std::lock_guard lock(mutex_);
        if (state_ == State::Queued) {
            state_ = State::Abandoned;
            changed_.notify_all();
        }
    }

    // The picture once made; nothing when the job was abandoned before it
    // started.
    std::optional<QImage> Wait()
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return state_ == State::Made || state_ == State::Abandoned; });
        if (state_ == State::Abandoned)
            return std::nullopt;
        return picture_;
    }

    bool IsMade() const
    {
        std::lock_guard lock(mutex_);
        return state_ == State::Made;
    }

private:
    enum class State { Queued, Making, Made, Abandoned };

    const std::string path_;
    const ViewerScreen screen_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    State state_ = State::Queued;
    QImage picture_;
};

namespace {

// What a worker runs. Should the workers drop it unrun (their queue
// cleared), the job is abandoned rather than waited for in vain.
class ViewerJobRunner final : public QRunnable {
public:
    ViewerJobRunner(std::function<void()> make, std::function<void()> abandon)
        : make_(std::move(make)), abandon_(std::move(abandon))
    {
        setAutoDelete(true);
    }
    ~ViewerJobRunner() override { abandon_(); }
    void run() override { make_(); }

private:
    std::function<void()> make_;
    std::function<void()> abandon_;
};

}  // namespace

ViewerPictures::ViewerPictures(QThreadPool& workers) : workers_(workers) {}

ViewerPictures::~ViewerPictures()
{
    Drop();
}

void ViewerPictures::Prepare(const std::vector<std::string>& paths, const ViewerScreen& screen)
{
    std::vector<Entry> kept;
    for (const std::string& path : paths) {
        if (!enabled_ || path.empty() || IsGifPath(path))
            continue;
        const FileStamp stamp = StampOf(path);
        const auto same = [&](const Entry& e) { return e.path == path && e.screen == screen && e.stamp == stamp; };
        if (std::any_of(kept.begin(), kept.end(), same))
            continue;
        const auto found = std::find_if(entries_.begin(), entries_.end(), same);
        if (found != entries_.end()) {
            kept.push_back(std::move(*found));
            entries_.erase(found);
            continue;
        }
        auto job = std::make_shared<Job>(path, screen);
        // Abandoning a job that ran is a no-op.
        workers_.start(new ViewerJobRunner([job] { job->MakeUnlessClaimed(); }, [job] { job->Abandon(); }));
        kept.push_back({path, screen, stamp, std::move(job)});
    }
    Drop();
    entries_ = std::move(kept);
}

QImage ViewerPictures::Take(const std::string& path, const ViewerScreen& screen)
{
    const FileStamp stamp = StampOf(path);
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (it->path != path || !(it->screen == screen))
            continue;
        if (!(it->stamp == stamp)) {
            // The file changed since: this picture is of no use any more.
            it->job->Abandon();
            entries_.erase(it);
            break;
        }
        const std::shared_ptr<Job> job = it->job;
        job->MakeUnlessClaimed();
        if (std::optional<QImage> picture = job->Wait())
            return *picture;
        entries_.erase(it);
        break;
    }
    return PictureForViewer(path, screen);
}

void ViewerPictures::Drop()
{
    for (Entry& e : entries_)
        e.job->Abandon();
    entries_.clear();
}

void ViewerPictures::Keep(const std::vector<std::string>& paths)
{
    std::erase_if(entries_, [&](Entry& e) {
        if (std::find(paths.begin(), paths.end(), e.path) != paths.end())
            return false;
        e.job->Abandon();
        return true;
    });
}

void ViewerPictures::SetEnabled(bool enabled)
{
    enabled_ = enabled;
    if (!enabled_)
        Drop();
}

bool ViewerPictures::IsReady(const std::string& path, const ViewerScreen& screen) const
{
    const FileStamp stamp = StampOf(path);
    return std::any_of(entries_.begin(), entries_.end(), [&](const Entry& e) {
        return e.path == path && e.screen == screen && e.stamp == stamp && e.job->IsMade();
    });
}

void ViewerPictures::WaitForIdle()
{
    for (Entry& e : entries_)
        e.job->Wait();
}

}  // namespace marlowen
