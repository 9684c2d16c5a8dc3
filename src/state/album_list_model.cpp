#include "state/album_list_model.h"

#include <algorithm>
#include <utility>

namespace marlowen {

AlbumListModel::AlbumListModel(Album& album, QObject* parent) : QAbstractListModel(parent), album_(album) {}

int AlbumListModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent is an item of this flat list, and items have no children.
    return parent.isValid() ? 0 : album_.Count();
}

QVariant AlbumListModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= album_.Count())
        return {};
    return QString::fromStdString(album_.names[static_cast<size_t>(index.row())]);
}

std::string AlbumListModel::List(int index) const
{
    if (index < 0 || index >= ListCount())
        return {};
    return album_.names[static_cast<size_t>(index)];
}

void AlbumListModel::SetListIndex(int index)
{
    const int before = listIndex_;
    // An index outside the list becomes -1: with 3 items, both 3 and -7 deselect.
    listIndex_ = index >= 0 && index < ListCount() ? index : -1;
    // With 2 selected, SetListIndex(2) emits nothing and SetListIndex(-1) emits
    // ListIndexChanged(-1) without a click.
    if (ReportListIndex(before) && listIndex_ >= 0)
        emit Click();
}

bool AlbumListModel::ReportListIndex(int before)
{
    if (listIndex_ == before)
        return false;
    emit ListIndexChanged(listIndex_);
    return true;
}

bool AlbumListModel::AddItem(const std::string& name, const std::string& folder)
{
    if (ListCount() >= kMaxEntries)
        return false;
    const int row = ListCount();
    beginInsertRows({}, row, row);
    album_.Append(name, folder);
    endInsertRows();
    if (!name.empty())
        Changed();
    return true;
}

bool AlbumListModel::AddItem(const std::string& name)
{
    if (ListCount() >= kMaxEntries)
        return false;
    const int row = ListCount();
    beginInsertRows({}, row, row);
    album_.names.push_back(name);
    endInsertRows();
    if (!name.empty())
        Changed();
    return true;
}

bool AlbumListModel::HasTrailingEntry() const
{
    return ListCount() > 0 && album_.names.back().empty();
}

void AlbumListModel::PutTrailingEntry()
{
    if (!HasTrailingEntry())
        AddItem(std::string());
}

void AlbumListModel::RemoveItem(int index)
{
    if (index < 0 || index >= ListCount())
        return;
    const int before = listIndex_;
    const bool picture = !album_.names[static_cast<size_t>(index)].empty();
    beginRemoveRows({}, index, index);
    album_.names.erase(album_.names.begin() + index);
    // Views that look at the selection as the rows go read the new one.
    if (index == listIndex_)
        listIndex_ = -1;
    else if (index < listIndex_)
        --listIndex_;
    endRemoveRows();
    // No click either way: nobody chose an item.
    ReportListIndex(before);
    if (picture)
        Changed();
}

template <typename Change>
void AlbumListModel::Reset(Change&& change)
{
    const int before = listIndex_;
    beginResetModel();
    std::forward<Change>(change)();
    listIndex_ = -1;
    endResetModel();
    ReportListIndex(before);
}

void AlbumListModel::Clear()
{
    // A list that held no picture is still the same album once cleared.
    const bool pictures = EntryCount() > 0;
    Reset([this] { album_.names.clear(); });
    if (pictures)
        Changed();
}

void AlbumListModel::ReplaceAlbum(Album album)
{
    Reset([this, &album] { album_ = std::move(album); });
    Changed();
}

void AlbumListModel::Reload()
{
    Reset([] {});
    Changed();
}

void AlbumListModel::Changed()
{
    if (!history_.Recording())
        history_.Clear();
    emit AlbumChanged();
}

AlbumListModel::Step::Step(AlbumListModel& model) : model_(model)
{
    model_.history_.Begin(model_.album_);
}

AlbumListModel::Step::~Step()
{
    model_.history_.End(model_.album_);
}

bool AlbumListModel::Undo()
{
    return Apply(history_.Undo(album_));
}

bool AlbumListModel::Redo()
{
    return Apply(history_.Redo(album_));
}

bool AlbumListModel::Apply(int first)
{
    if (first < 0)
        return false;
    Reset([] {});
    emit AlbumChanged();
    const int last = EntryCount() - 1;
    SetListIndex(last < 0 ? -1 : std::min(first, last));
    return true;
}

}  // namespace marlowen
