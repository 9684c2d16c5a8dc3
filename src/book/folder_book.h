#pragma once

#include <QObject>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "album/album_model.h"

namespace marlowen {

struct Program;
class Form3;
struct ScanState;

// The pictures of a folder, in the order a book of them shows them. First
// the scanner's types as the scanner finds them with the sizes it starts
// with: every BMP, then every JPG, then every GIF, larger than 0 bytes and
// complete. Then the pictures of every other format the program reads
// (".jpeg", PNG, WebP, HEIC, AVIF, ...), complete, all of them together.
// Each of the four goes through the folder and, when `withSubfolders`,
// every folder below it: a folder's own files before its subfolders',
// names in order without regard to case, links to folders not followed.
// A folder that cannot be read adds nothing.
//
// Appends to `album`, folders made absolute and ending in '/', until
// `state.StopScan` is set (from any thread) or the album is full
// (state.AlbumFull is then set). `step` runs once per entry of every folder
// listed; it may be empty. Answers the number of entries added.
int AddFolderPictures(const std::string& folder, bool withSubfolders, Album& album, ScanState& state,
                      const std::function<void()>& step = {});

// What a name given at start is, and why it cannot be opened, as far as a
// look at it tells before it is opened.
struct StartName {
    enum class Kind { Album, Folder, Picture };
    Kind kind = Kind::Album;
    // Empty, or the reason as the user reads it: "not found", "not allowed
    // to read it", ...
    std::string problem;
};
// A folder is a folder; a file whose name a picture format goes by
// (LoaderNamed) is a picture, which must be complete; anything else is
// taken for an album.
StartName LookAtStartName(const std::string& path);

// A text as one line of a terminal shows it: control characters as \xHH.
std::string ShownOnOneLine(std::string_view text);

// Tells on standard error, as one line, that `path` was not opened and
// why: "marlowen: PATH: REASON". Control characters of the path are written
// as \xHH, so that a name cannot make lines of its own.
void TellNotOpened(const std::string& path, const std::string& reason);

// A folder opened as a book. Its pictures are found as the scanner finds
// them, on a thread of their own, so that the windows keep painting and
// answering while a large tree is walked; the album they make then goes to
// the setups list and its first spread is shown, as after opening an album
// file. The album has no file: nothing is saved until the user saves it,
// and the remembered album stays as it was.
//
// What the user does to the album meanwhile (opening an album, adding,
// dropping or removing pictures, a scan) wins: the walk stops and what it
// found is dropped, and the user's album stays. Opening and closing the
// setups window, "Ok" included, changes no album: the walk goes on, and
// its pictures come to the book, once the window is left when they come
// while it is open.
//
// A picture opens the book of its folder, its own pictures only (not its
// subfolders'), at the spread that shows that picture.
class FolderBook : public QObject {
    Q_OBJECT
public:
    // Starts walking `folder` at once. `step`, when given, runs on the
    // walk's thread once per entry of every folder listed.
    FolderBook(Program& program, Form3& setups, const std::string& folder, QObject* parent,
               std::function<void()> step = {});
    // Starts walking the folder of `picture`, for a book at that picture
    // (the first spread when the walk no longer finds it).
    static FolderBook* AtPicture(Program& program, Form3& setups, const std::string& picture, QObject* parent,
                                 std::function<void()> step = {});
    // Stops the walk without waiting for its thread: the thread owns all it
    // touches and ends at its next check, so a folder on a slow file system
    // never holds back the end of the program.
    ~FolderBook() override;

    // True until the album has been handed over, or dropped.
    bool Walking() const { return walking_; }

signals:
    void Finished();

private:
    struct Walk;
    FolderBook(Program& program, Form3& setups, const std::string& folder, std::string picture, QObject* parent,
               std::function<void()> step);
    // The walk itself; it posts what it found to the book, if the book
    // still listens.
    static void RunWalk(const std::shared_ptr<Walk>& walk, const std::string& folder,
                        const std::function<void()>& step);
    // Shows `album` at the spread of entry `start`.
    void Deliver(Album album, int start);
    // The user changed the album: stop, and drop what the walk finds.
    void Abandon();
    // The album came while the setups window was open.
    void ShowOnceTheSetupsAreLeft();
    void ShowAt(int start);
    // The walk is over: what it found is handed over, or dropped.
    void StopListening();
    void StopWatching();

    Program& app_;
    Form3& setups_;
    std::shared_ptr<Walk> walk_;
    std::vector<QMetaObject::Connection> watches_;
    bool walking_ = true;
};

}  // namespace marlowen
