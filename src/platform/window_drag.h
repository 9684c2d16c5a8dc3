#pragma once

#include <QPoint>
#include <QPointF>
#include <QWidget>

#include "platform/twips.h"

namespace marlowen {

// Dragging a window by its surface, shared by the book and the viewer. The
// state holds the program's drag variables (Dragging, DragOffsetX/Y in
// twips, CursorPos in screen pixels).

// The button went down at `local` (window pixels): remember the grab point
// and take the mouse while the button is held.
template <class State>
void BeginWindowDrag(State& s, QWidget* window, QPointF local)
{
    s.DragOffsetX = RoundHalfEven(TwipsPerPixelX() * local.x());
    s.DragOffsetY = RoundHalfEven(TwipsPerPixelY() * local.y());
    s.Dragging = true;
    window->grabMouse();
}

// The cursor moved to `cursor` (screen pixels): keep the grab point under it.
template <class State>
void DragWindowTo(State& s, QWidget* window, QPoint cursor)
{
    s.CursorPos.x = cursor.x();
    s.CursorPos.y = cursor.y();
    MoveWindow(window, TwipsPerPixelX() * s.CursorPos.x - s.DragOffsetX,
               TwipsPerPixelY() * s.CursorPos.y - s.DragOffsetY);
}

}  // namespace marlowen
