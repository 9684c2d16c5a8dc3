#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "album/album_model.h"

namespace marlowen {

// The steps the user can take back in the setups window, and take again.
//
// A step keeps only what it changed: for the names and for the folder table
// alike, the run that differs between the album before and after it (what
// is common at the start and at the end is not kept). Deleting one entry of
// a full album keeps one name and the folders that moved up; adding 500
// files keeps 500 names and their folders; only replacing the whole album
// keeps it whole.
//
// The book's trailing empty entry is no part of any step: the names are
// compared without it, and taking a step back or again leaves it as the
// list has it then.
//
// The history holds at most kMaxSteps steps and, beyond the newest step,
// kMaxBytes bytes of names and folders (twenty replacements of a full
// album of usual paths fit); the oldest steps go first.
class AlbumHistory {
public:
    static constexpr size_t kMaxSteps = 100;
    static constexpr size_t kMaxBytes = size_t{256} << 20;

    // Starts a step: remembers the album as it is. Steps nest; only the
    // outermost one counts.
    void Begin(const Album& album);
    // Ends a step: keeps what changed since Begin, when anything did, and
    // lets go of the steps that were taken back. Answers whether a step
    // was kept.
    bool End(const Album& album);
    bool Recording() const { return depth_ > 0; }

    bool CanUndo() const { return !done_.empty(); }
    bool CanRedo() const { return !undone_.empty(); }
    // Takes the newest step back, or takes the last step taken back again.
    // Answers the first entry the step changed, or -1 when there was
    // nothing to do or the album no longer is what the step left (then the
    // history is let go and the album stays as it was).
    int Undo(Album& album);
    int Redo(Album& album);

    // Forgets every step (the album was changed in a way no step holds).
    void Clear();

    size_t Steps() const { return done_.size(); }
    size_t Bytes() const { return bytes_; }

private:
    // One differing run of a sequence: at `at`, `before` stood where
    // `after` stands now.
    template <typename Item>
    struct Run {
        size_t at = 0;
        std::vector<Item> before;
        std::vector<Item> after;
    };
    struct Step {
        Run<std::string> names;
        Run<std::string> folders;
        // The folder table's stored slots before and after; the empty
        // slots at its end are no part of `folders`, so that the table
        // moving up by one slot (a Delete) is one folder, not all of them.
        size_t foldersBefore = 0;
        size_t foldersAfter = 0;
        // Prints of the whole album before and after the step, so that a
        // step is never applied to a list it did not leave.
        uint64_t beforePrint = 0;
        uint64_t afterPrint = 0;
        bool Empty() const;
        size_t Bytes() const;
    };

    int Apply(Album& album, std::deque<Step>& from, std::deque<Step>& to, bool forward);
    void Trim();

    int depth_ = 0;
    std::vector<std::string> beginNames_;
    std::deque<std::string> beginFolders_;
    size_t beginFoldersUsed_ = 0;
    std::deque<Step> done_;
    std::deque<Step> undone_;
    size_t bytes_ = 0;
};

}  // namespace marlowen
