#pragma once

#include <QObject>
#include <cstdint>
#include <string>

#include "album/album_model.h"
#include "state/album_list_model.h"

namespace marlowen {

// What the windows share for the whole run, named as the program names it.
// It sits below every window: windows read and change it, and hear of the
// changes a window must follow through its signals, instead of reaching
// into each other's controls.
struct ProgramState : QObject {
    Q_OBJECT
public:
    // The album's names are the items of the album list; `albumList` is the
    // only code that changes them while the windows run.
    Album album;
    AlbumListModel albumList{album};

    // Entry on the right-hand page; the left-hand page shows CurrentIndex - 1.
    int16_t CurrentIndex = 0;

    // Horizontal step in pixels between two frames of a page turn, 1 to 100.
    int16_t RollStep = 5;
    // "Aspect Rate": pictures keep their proportions on the pages.
    bool AspectRate = false;

    // A window that shows a setting follows its signal, so change a setting
    // through its setter once a window may show it; writing the field
    // directly tells nobody. The roll step is kept within 1 to 100.
    void SetRollStep(int step);
    void SetAspectRate(bool keep);

    std::string StartAlbum;

    // Window drag, shared by the book and the viewer.
    bool Dragging = false;
    int32_t DragOffsetX = 0;  // twips
    int32_t DragOffsetY = 0;  // twips
    struct {
        int32_t x = 0;
        int32_t y = 0;
    } CursorPos;  // screen pixels

    // The image handed to the viewer, and whether the viewer is still
    // decoding a GIF (page clicks are ignored meanwhile).
    std::string ViewPath;
    bool LoadingGif = false;

signals:
    void RollStepChanged(int step);
    void AspectRateChanged(bool keep);
    // An album has just been read from its file into the list (at start or
    // by "Open Album"); the book comes back to the spread it was left at.
    void AlbumFileOpened(const QString& path);
};

}  // namespace marlowen
