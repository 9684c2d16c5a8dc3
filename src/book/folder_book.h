#pragma once

#include <QObject>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "album/album_model.h"

namespace marlowen {

struct Program;
class Form3;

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
class FolderBook : public QObject {
    Q_OBJECT
public:
    // Starts walking `folder` at once. `step`, when given, runs on the
    // walk's thread once per entry of every folder listed.
    FolderBook(Program& program, Form3& setups, const std::string& folder, QObject* parent,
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
    // The walk itself; it posts what it found to the book, if the book
    // still listens.
    static void RunWalk(const std::shared_ptr<Walk>& walk, const std::string& folder,
                        const std::function<void()>& step);
    void Deliver(Album album);
    // The user changed the album: stop, and drop what the walk finds.
    void Abandon();
    // The album came while the setups window was open.
    void ShowOnceTheSetupsAreLeft();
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
