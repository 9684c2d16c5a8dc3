#pragma once

// A drag from another program, as the window system hands it to a window:
// the window finds the widget under the point, which takes or refuses the
// drag, and then the drop.

#include <QCoreApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>
#include <QWindow>
#include <memory>
#include <string>
#include <vector>

namespace marlowen::testing {

struct DropOutcome {
    bool enterAccepted = false;
    bool dropAccepted = false;
    Qt::DropAction action = Qt::IgnoreAction;
};

// Drags `data` onto the centre of `target` (a widget of a shown window) and
// drops it there, offering `actions`, with `keys` held (Shift proposes a
// move, as in a file manager).
inline DropOutcome DragAndDrop(QWidget* target, const QMimeData& data,
                               Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction,
                               Qt::KeyboardModifiers keys = Qt::NoModifier)
{
    QWidget* window = target->window();
    QWindow* handle = window->windowHandle();
    const QPoint at = target->mapTo(window, target->rect().center());
    DropOutcome outcome;
    QDragEnterEvent enter(at, actions, &data, Qt::LeftButton, keys);
    QCoreApplication::sendEvent(handle, &enter);
    outcome.enterAccepted = enter.isAccepted();
    QDragMoveEvent move(at, actions, &data, Qt::LeftButton, keys);
    QCoreApplication::sendEvent(handle, &move);
    QDropEvent drop(QPointF(at), actions, &data, Qt::LeftButton, keys);
    QCoreApplication::sendEvent(handle, &drop);
    outcome.dropAccepted = drop.isAccepted();
    outcome.action = drop.dropAction();
    return outcome;
}

// What a file manager puts on a drag of files and folders.
inline std::unique_ptr<QMimeData> FileDrag(const std::vector<std::string>& paths)
{
    auto data = std::make_unique<QMimeData>();
    QList<QUrl> urls;
    for (const std::string& p : paths)
        urls.push_back(QUrl::fromLocalFile(QString::fromStdString(p)));
    data->setUrls(urls);
    return data;
}

}  // namespace marlowen::testing
