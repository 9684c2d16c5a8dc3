#pragma once

#include <cstdint>
#include <string>

#include "album/album_model.h"

namespace marlowen {

// What the windows share for the whole run, named as the program names it.
// The album's names are the items of the setups list; the list box shows
// `album.names` and is the only code that changes them in the windows.
struct ProgramState {
    Album album;

    // Entry on the right-hand page; the left-hand page shows CurrentIndex - 1.
    int16_t CurrentIndex = 0;

    // Horizontal step in pixels between two frames of a page turn, 1 to 100.
    int16_t RollStep = 5;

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
};

}  // namespace marlowen
