#pragma once

#include <QListView>
#include <string>

#include "state/program_state.h"

namespace marlowen {

// The setups list `List1`: a list box showing the album list of the
// program's state. The selection is the model's: a click or a key in the
// box selects in the model, and whatever selects in the model (a turn of
// the book, opening an album) selects in the box. Every change of the
// selected index to an item is reported by `Click` (the list's click
// event). The rest of its interface hands on to the model.
class AlbumListBox : public QListView {
    Q_OBJECT
public:
    AlbumListBox(ProgramState& state, QWidget* parent = nullptr);

    AlbumListModel& Model() { return model_; }

    int ListCount() const { return model_.ListCount(); }
    std::string List(int index) const { return model_.List(index); }
    int ListIndex() const { return model_.ListIndex(); }
    // -1 deselects; an item set is scrolled into view.
    void SetListIndex(int index);

    bool AddItem(const std::string& name, const std::string& folder) { return model_.AddItem(name, folder); }
    bool AddItem(const std::string& name) { return model_.AddItem(name); }
    void RemoveItem(int index) { model_.RemoveItem(index); }
    void Clear() { model_.Clear(); }
    void ReplaceAlbum(Album album) { model_.ReplaceAlbum(std::move(album)); }
    void Reload() { model_.Reload(); }

signals:
    void Click();

protected:
    void rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) override;

private:
    // The row the box shows selected, -1 when none.
    int ShownIndex() const;
    // Selects in the box what the model has selected.
    void FollowModel();
    // Hands a selection made in the box to the model.
    void TellModel();

    AlbumListModel& model_;
    bool following_ = false;
};

}  // namespace marlowen
