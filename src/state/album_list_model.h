#pragma once

#include <QAbstractListModel>
#include <string>

#include "album/album_model.h"
#include "state/album_history.h"

namespace marlowen {

// The album as a list: its file names, in album order, and the selected
// entry. Every window that reads or changes the album's names goes through
// this model, so the names are kept in one place (the Album it is built
// over) and every view of the list hears of each change.
//
// The selected index is the model's own: a view shows it and hands the
// user's choice back through SetListIndex. Each time the selection moves to
// an item, by a view or by SetListIndex, `Click` follows (the list's click
// event); ListIndexChanged reports every change, to -1 as well.
//
// AlbumChanged reports a change of the album itself: a picture added or
// removed, the list cleared, another album put in its place. The book's
// trailing empty entry names no picture, so putting it at the end or taking
// it away again is no change of the album.
class AlbumListModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit AlbumListModel(Album& album, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    int ListCount() const { return album_.Count(); }
    std::string List(int index) const;  // empty outside the list
    int ListIndex() const { return listIndex_; }  // selected item, -1 when none
    void SetListIndex(int index);                 // -1 or an index outside the list deselects

    // Appends a name and stores its folder in the slot of the new index.
    // Returns false, changing nothing, when the album is full.
    bool AddItem(const std::string& name, const std::string& folder);
    // Appends a name without touching the folder table (the book's trailing
    // empty entry).
    bool AddItem(const std::string& name);
    // Whether the list ends with the book's empty entry.
    bool HasTrailingEntry() const;
    // The album's own entries: the list without the book's empty entry.
    int EntryCount() const { return ListCount() - (HasTrailingEntry() ? 1 : 0); }
    // Puts the book's empty entry at the end unless it is there already.
    void PutTrailingEntry();
    // Removing the selected item leaves nothing selected, without a click;
    // removing an item before it moves the selection up with its item.
    void RemoveItem(int index);
    // Empties the list and leaves nothing selected; the folders stay.
    void Clear();

    // Replaces the whole album (opening a file), leaving nothing selected.
    void ReplaceAlbum(Album album);

    // Call after changing the album's names directly (tests, the tool):
    // views read the list again and nothing is selected.
    void Reload();

    // One thing the user did to the album, taken back and again as a
    // whole: every change made while a Step lives. Steps nest. A change of
    // the album made outside any step lets the history go, since its steps
    // no longer fit the list.
    class Step {
    public:
        explicit Step(AlbumListModel& model);
        ~Step();
        Step(const Step&) = delete;
        Step& operator=(const Step&) = delete;

    private:
        AlbumListModel& model_;
    };

    bool CanUndo() const { return history_.CanUndo(); }
    bool CanRedo() const { return history_.CanRedo(); }
    // Take the newest step back, or the last one taken back again. The
    // first entry the step changed is selected (nothing when the list is
    // empty). Answers whether anything was done.
    bool Undo();
    bool Redo();
    const AlbumHistory& History() const { return history_; }

signals:
    void Click();
    void ListIndexChanged(int index);
    void AlbumChanged();

private:
    template <typename Change>
    void Reset(Change&& change);
    // Reports a selected index that differs from `before`; answers whether
    // it did.
    bool ReportListIndex(int before);

    // Reports a change of the album, forgetting the history when no step
    // holds it.
    void Changed();
    bool Apply(int first);

    Album& album_;
    int listIndex_ = -1;
    AlbumHistory history_;
};

}  // namespace marlowen
