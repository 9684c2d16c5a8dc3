// The unsaved album, kept in the user's state folder so that no way of
// ending the program loses it: whenever the setups list differs from the
// album last opened or saved, a copy of it is written there within a
// second, and the next start offers it back.
#pragma once

#include <QObject>
#include <QTimer>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "album/album_model.h"

namespace marlowen {

class AlbumListModel;

// --- The kept files (no Qt) ------------------------------------------------

// $XDG_STATE_HOME/marlowen, else ~/.local/state/marlowen; empty when neither
// can be named.
std::string KeptAlbumFolder();

// In the folder: "unsaved.alb", the album, and "unsaved.name", the file the
// album was opened from or saved to (absent when it had none). Each is
// written to a temporary and renamed into place, the name before the album:
// a kept album is whole or absent.
struct KeptAlbum {
    Album album;
    std::string fileName;
};

// Writes the album and its file name into `folder`, made (0700) when
// missing. The album's book entry at the end, if any, is not kept. Returns
// false when it could not be written (the old kept album then stays).
bool KeepAlbumIn(const std::string& folder, const Album& album, const std::string& fileName);
// The kept album, if there is one that can be read; one that cannot is
// removed.
std::optional<KeptAlbum> ReadKeptAlbum(const std::string& folder);
bool HasKeptAlbum(const std::string& folder);
void RemoveKeptAlbum(const std::string& folder);

// The album without the book's empty entry at its end.
Album WithoutBookEntry(Album album);

// --- Keeping the setups list --------------------------------------------------

// Listens to the album list and keeps its album while it differs from the
// one last opened or saved. The work on the user-interface thread per change
// is a copy of the album, after a short wait that gathers a burst of changes;
// comparing and writing happen on a thread of the keeper's own.
class AlbumKeeper : public QObject {
    Q_OBJECT
public:
    // `album` is the one the model is built over. A kept album already in
    // `folder` is left alone until Offered() says what became of it.
    AlbumKeeper(AlbumListModel& model, const Album& album, std::string folder = KeptAlbumFolder(),
                QObject* parent = nullptr);
    // Writes what is still due and waits for it: ending the program keeps
    // the last change too.
    ~AlbumKeeper() override;

    // The list now holds the album of this file, opened or saved: nothing
    // is kept for it any more.
    void Opened(const std::string& path);
    void Saved(const std::string& path) { Opened(path); }
    // The list holds an album that no file holds but nobody made (a
    // folder's pictures): it counts as unchanged, and an album kept before
    // it stays kept.
    void TookUnchanged();
    // The list now holds an album taken back up from a kept one: it is kept
    // under that file name.
    void TookUp(const std::string& fileName);

    // The kept album found at start, read once (the first call reads it);
    // until LetGo or Offered the keeper neither writes nor removes it.
    const std::optional<KeptAlbum>& Found();
    // The found album is not wanted: it is removed.
    void LetGo();
    // The offer is over (taken up or let go): keeping goes on.
    void Offered();

    // The file name the album is kept under: the one "Save" proposes.
    const std::string& FileName() const { return fileName_; }
    const std::string& Folder() const { return folder_; }

    // Writes what is due now and waits until it is written (tests, the end).
    void Flush();
    // What the end of the wait does on the user-interface thread: hands a
    // copy of the album to the keeper's thread.
    void KeepNow();

    // How long a burst of changes is gathered before the album is kept.
    static constexpr int kWaitMs = 250;

private:
    struct Job {
        std::shared_ptr<const Album> album;
        std::shared_ptr<const Album> baseline;
        std::string fileName;
    };
    void Changed();
    void Post(Job job);
    void Run();

    AlbumListModel& model_;
    const Album& album_;
    std::string folder_;
    std::shared_ptr<const Album> baseline_;
    std::string fileName_;
    QTimer timer_;
    bool holding_ = false;  // a kept album from the last run is on offer
    bool foundRead_ = false;
    std::optional<KeptAlbum> found_;

    std::mutex mutex_;
    std::condition_variable wake_;
    std::optional<Job> next_;
    bool busy_ = false;
    bool stop_ = false;
    std::thread worker_;
};

}  // namespace marlowen
