#pragma once

#include <QAbstractListModel>
#include <QListView>
#include <string>

#include "album/program_state.h"

namespace marlowen {

// The setups list `List1`: a list box whose items are the album's file
// names. It shows ProgramState::album.names and is the only code that
// changes them while the windows run, so the names are kept in one place.
// Every change of the selected index, by the mouse, the keys or
// SetListIndex, is reported by `Click` (the list's click event).
class AlbumListBox : public QListView {
    Q_OBJECT
public:
    AlbumListBox(ProgramState& state, QWidget* parent = nullptr);

    int ListCount() const { return state_.album.Count(); }
    std::string List(int index) const;  // empty outside the list
    int ListIndex() const;              // selected item, -1 when none
    void SetListIndex(int index);       // -1 deselects

    // Appends a name and stores its folder in the slot of the new index.
    // Returns false, changing nothing, when the album is full.
    bool AddItem(const std::string& name, const std::string& folder);
    // Appends a name without touching the folder table (the trailing empty
    // entry).
    bool AddItem(const std::string& name);
    void RemoveItem(int index);
    void Clear();

    // Replaces the whole album (opening a file), leaving nothing selected.
    void ReplaceAlbum(Album album);

    // Call after changing state.album.names directly (tests, the tool).
    void Reload();

signals:
    void Click();

private:
    class Model;
    ProgramState& state_;
    Model* model_;

    void ReportSelection();
};

}  // namespace marlowen
