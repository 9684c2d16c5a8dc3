#pragma once

// The whole set of windows on the offscreen platform, with an album of
// solid-coloured pictures in a scratch folder.

#include <QApplication>
#include <QImage>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "book/form1.h"
#include "state/program.h"
#include "setup/album_list_box.h"
#include "setup/form3.h"
#include "turn/form2.h"

namespace marlowen::testing {

class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    std::string Path(const std::string& name = {}) const;

private:
    std::filesystem::path path_;
};

// A distinct colour for entry i.
QRgb EntryColor(int i);

class ProgramFixture {
public:
    ProgramFixture();
    ~ProgramFixture();

    // Writes `count` BMP pictures (entry i filled with EntryColor(i)) and
    // puts them in the setups list.
    void MakeAlbum(int count);
    // Writes the same album to an .alb file and returns its path.
    std::string SaveAlbum(int count);

    // Shows the book and runs its start-up work. From then on, for the
    // fixture's life, a setups window the program shows modally and waits
    // on is hidden again and noted: setupsShownModally, setupsModalShows and
    // where it stood.
    void StartBook();

    // The colour at the centre of a page.
    QRgb LeftPageCentre() const;
    QRgb RightPageCentre() const;
    QString Counter() const;

    Program app;
    std::unique_ptr<Form1> form1;
    Form2* form2 = nullptr;  // the book's turn layer
    Form3* form3 = nullptr;  // the book's setups window
    ScratchFolder scratch;
    bool setupsShownModally = false;
    int setupsModalShows = 0;
    QRect setupsModalFrame;  // the setups window's frame when last seen modal

private:
    QTimer modalWatcher_;
};

// Notes the spread each page turn goes to, as the turn's frames are drawn.
// `duringFirstTurn` runs once, while the first turn is drawn: input it
// posts waits in the queue until that turn is over.
class TurnLog {
public:
    TurnLog(ProgramFixture& f, std::function<void()> duringFirstTurn);
    std::vector<int> spreads;

private:
    QObject context_;  // the watch ends with the log
    bool firstTurnSeen_ = false;
};

}  // namespace marlowen::testing
