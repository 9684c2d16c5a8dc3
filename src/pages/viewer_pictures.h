#pragma once

#include <QImage>
#include <memory>
#include <string>
#include <vector>

#include "pages/file_stamp.h"
#include "pages/viewer_picture.h"

class QThreadPool;

namespace marlowen {

// The viewer's pictures of the two pages on show and of the next spread,
// prepared ahead on the page workers, so that a click on a page opens the
// viewer without decoding a photograph first, even the moment a turn to the
// next spread ends. A spread's own pages come first: the book asks for these
// once both pages are on show, and they queue behind the pages already
// asked for, the next spread's included.
//
// Only the pictures last asked for are kept, four at most: preparing
// another set drops the rest, those still queued never start, and those
// being made are let go when done. A turn keeps only the pictures of the
// spread it goes to. A picture is only used while its file keeps the stamp
// it had when it was asked for (file_stamp.h), and on the screen it was
// made for. GIF files are never prepared: the viewer plays them through its
// own decoder, which starts at the click.
class ViewerPictures {
public:
    explicit ViewerPictures(QThreadPool& workers);
    ~ViewerPictures();
    ViewerPictures(const ViewerPictures&) = delete;
    ViewerPictures& operator=(const ViewerPictures&) = delete;

    // Starts preparing the pictures of `paths` on `screen`, behind the work
    // already queued on the workers, unless they are at hand; drops every
    // other picture. Empty paths and GIF files are skipped.
    void Prepare(const std::vector<std::string>& paths, const ViewerScreen& screen);

    // The picture of `path` on `screen`, as PictureForViewer gives it (null
    // when the file cannot be read). A picture prepared from the file as it
    // is now is used as it is; one being made is waited for; one still
    // queued is made here at once. Any other is decoded here and not kept.
    QImage Take(const std::string& path, const ViewerScreen& screen);

    // Drops every picture (the spread on show changed).
    void Drop();

    // Drops every picture but those of `paths` (a turn to the spread that
    // was prepared as the next one keeps its pictures); asks for nothing.
    void Keep(const std::vector<std::string>& paths);

    // Off, nothing is prepared and every click decodes its picture; on by
    // default (benchmarks compare the two).
    void SetEnabled(bool enabled);
    bool Enabled() const { return enabled_; }

    // Off, the next spread's pictures are not asked for: those of a spread
    // are asked for only once it shows (benchmarks compare the two). On by
    // default.
    void SetNextSpreadEnabled(bool enabled) { nextSpread_ = enabled; }
    bool NextSpreadEnabled() const { return enabled_ && nextSpread_; }

    // Whether the picture is made and kept now, without waiting; how many
    // pictures are kept or being prepared; waiting until none is being made
    // (for tests and benchmarks).
    bool IsReady(const std::string& path, const ViewerScreen& screen) const;
    int Size() const { return static_cast<int>(entries_.size()); }
    void WaitForIdle();

private:
    class Job;
    struct Entry {
        std::string path;
        ViewerScreen screen;
        FileStamp stamp;
        std::shared_ptr<Job> job;
    };

    QThreadPool& workers_;
    std::vector<Entry> entries_;
    bool enabled_ = true;
    bool nextSpread_ = true;
};

}  // namespace marlowen
