#include "setup/album_list_box.h"

#include <QItemSelectionModel>
#include <QSignalBlocker>
#include <functional>

namespace marlowen {

class AlbumListBox::Model : public QAbstractListModel {
public:
    explicit Model(ProgramState& state) : state_(state) {}

    int rowCount(const QModelIndex& parent) const override
    {
        return parent.isValid() ? 0 : state_.album.Count();
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DisplayRole || !index.isValid() || index.row() >= state_.album.Count())
            return {};
        return QString::fromStdString(state_.album.names[static_cast<size_t>(index.row())]);
    }

    void Append(const std::string& name)
    {
        const int row = state_.album.Count();
        beginInsertRows({}, row, row);
        state_.album.names.push_back(name);
        endInsertRows();
    }

    void Remove(int row)
    {
        beginRemoveRows({}, row, row);
        state_.album.names.erase(state_.album.names.begin() + row);
        endRemoveRows();
    }

    void Reset(const std::function<void()>& change)
    {
        beginResetModel();
        change();
        endResetModel();
    }

private:
    ProgramState& state_;
};

AlbumListBox::AlbumListBox(ProgramState& state, QWidget* parent)
    : QListView(parent), state_(state), model_(new Model(state))
{
    model_->setParent(this);
    setModel(model_);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { ReportSelection(); });
}

std::string AlbumListBox::List(int index) const
{
    if (index < 0 || index >= ListCount())
        return {};
    return state_.album.names[static_cast<size_t>(index)];
}

int AlbumListBox::ListIndex() const
{
    const QModelIndexList rows = selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void AlbumListBox::SetListIndex(int index)
{
    if (index < 0 || index >= ListCount()) {
        selectionModel()->clearSelection();
        return;
    }
    const QModelIndex item = model_->index(index);
    selectionModel()->setCurrentIndex(item, QItemSelectionModel::ClearAndSelect);
    scrollTo(item);
}

bool AlbumListBox::AddItem(const std::string& name, const std::string& folder)
{
    if (ListCount() >= kMaxEntries)
        return false;
    model_->Append(name);
    state_.album.EntryFolders(ListCount() - 1) = folder;
    return true;
}

bool AlbumListBox::AddItem(const std::string& name)
{
    if (ListCount() >= kMaxEntries)
        return false;
    model_->Append(name);
    return true;
}

void AlbumListBox::RemoveItem(int index)
{
    if (index < 0 || index >= ListCount())
        return;
    // Removing the selected item leaves nothing selected. Left to itself the
    // view would select a neighbour and report a click nobody made, moving
    // CurrentIndex (the setups window drops the book's trailing entry this
    // way each time it opens). Callers that want a new selection set it.
    if (selectionModel()->isRowSelected(index, QModelIndex()) || currentIndex().row() == index) {
        const QSignalBlocker quiet(selectionModel());
        selectionModel()->clear();
        viewport()->update();
    }
    model_->Remove(index);
}

void AlbumListBox::Clear()
{
    model_->Reset([this] { state_.album.names.clear(); });
}

void AlbumListBox::ReplaceAlbum(Album album)
{
    model_->Reset([this, &album] { state_.album = std::move(album); });
}

void AlbumListBox::Reload()
{
    model_->Reset([] {});
}

void AlbumListBox::ReportSelection()
{
    const int index = ListIndex();
    if (index >= 0)
        emit Click();
}

}  // namespace marlowen
