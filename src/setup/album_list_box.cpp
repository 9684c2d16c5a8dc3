#include "setup/album_list_box.h"

#include <QItemSelectionModel>
#include <QScopedValueRollback>
#include <QSignalBlocker>

namespace marlowen {

AlbumListBox::AlbumListBox(ProgramState& state, QWidget* parent) : QListView(parent), model_(state.albumList)
{
    setModel(&model_);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, &AlbumListBox::TellModel);
    connect(&model_, &AlbumListModel::ListIndexChanged, this, &AlbumListBox::FollowModel);
    connect(&model_, &QAbstractItemModel::rowsRemoved, this, &AlbumListBox::FollowModel);
    connect(&model_, &AlbumListModel::Click, this, &AlbumListBox::Click);
    FollowModel();
}

void AlbumListBox::SetListIndex(int index)
{
    model_.SetListIndex(index);
    // Selecting the item already selected still brings it into view.
    if (model_.ListIndex() >= 0)
        scrollTo(model_.index(model_.ListIndex()));
}

int AlbumListBox::ShownIndex() const
{
    const QModelIndexList rows = selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void AlbumListBox::FollowModel()
{
    const int index = model_.ListIndex();
    if (index == ShownIndex())
        return;
    const QScopedValueRollback following(following_, true);
    if (index < 0) {
        selectionModel()->clearSelection();
        return;
    }
    const QModelIndex item = model_.index(index);
    selectionModel()->setCurrentIndex(item, QItemSelectionModel::ClearAndSelect);
    scrollTo(item);
}

void AlbumListBox::TellModel()
{
    if (!following_)
        model_.SetListIndex(ShownIndex());
}

void AlbumListBox::rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end)
{
    // Left to itself the view would select a neighbour of a removed current
    // item and report a click nobody made, moving CurrentIndex (the setups
    // window drops the book's trailing entry this way each time it opens).
    // The model's selection after the removal is shown instead.
    const int selected = ShownIndex();
    const int current = currentIndex().row();
    if ((selected >= start && selected <= end) || (current >= start && current <= end)) {
        const QSignalBlocker quiet(selectionModel());
        selectionModel()->clear();
        viewport()->update();
    }
    QListView::rowsAboutToBeRemoved(parent, start, end);
}

}  // namespace marlowen
