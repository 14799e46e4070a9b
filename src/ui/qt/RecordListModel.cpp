#include "ui/qt/RecordListModel.h"

#include "ui/qt/Pictures.h"
#include "ui/qt/QtText.h"

namespace lorvik::qt {

void RecordListModel::AddColumn(const QString& title) {
  const int c = static_cast<int>(columns_.size());
  if (bulk_) {
    columns_ << title;
    return;
  }
  beginInsertColumns({}, c, c);
  columns_ << title;
  endInsertColumns();
}

void RecordListModel::BeginBulk() {
  if (bulk_) return;
  beginResetModel();
  bulk_ = true;
}

void RecordListModel::EndBulk() {
  if (!bulk_) return;
  bulk_ = false;
  endResetModel();
}

void RecordListModel::Clear() {
  if (bulk_) {
    rows_.clear();
    return;
  }
  beginResetModel();
  rows_.clear();
  endResetModel();
}

void RecordListModel::Append(std::vector<std::string> cells, ListImage image) {
  if (bulk_) {
    rows_.push_back({std::move(cells), image});
    return;
  }
  const int r = Count();
  beginInsertRows({}, r, r);
  rows_.push_back({std::move(cells), image});
  endInsertRows();
}

void RecordListModel::Reorder(const std::vector<int>& order) {
  const int n = Count();
  if (static_cast<int>(order.size()) != n) return;
  std::vector<int> newIndexOf(n, -1);
  for (int i = 0; i < n; ++i)
    if (order[i] >= 0 && order[i] < n) newIndexOf[order[i]] = i;
  for (int v : newIndexOf)
    if (v < 0) return;  // not a permutation

  if (!bulk_) emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  std::vector<Row> moved;
  moved.reserve(rows_.size());
  for (int i : order) moved.push_back(std::move(rows_[i]));
  rows_ = std::move(moved);
  if (bulk_) return;
  const QModelIndexList from = persistentIndexList();
  QModelIndexList to;
  to.reserve(from.size());
  for (const QModelIndex& idx : from)
    to << (idx.row() >= 0 && idx.row() < n ? createIndex(newIndexOf[idx.row()], idx.column()) : QModelIndex());
  changePersistentIndexList(from, to);
  emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

const std::string& RecordListModel::Cell(int row, int column) const {
  static const std::string empty;
  if (row < 0 || row >= Count()) return empty;
  const auto& cells = rows_[row].cells;
  return column >= 0 && column < static_cast<int>(cells.size()) ? cells[column] : empty;
}

QModelIndex RecordListModel::index(int row, int column, const QModelIndex& parent) const {
  if (parent.isValid() || row < 0 || row >= Count() || column < 0 || column >= columnCount()) return {};
  return createIndex(row, column);
}

int RecordListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : Count(); }

int RecordListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant RecordListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= Count()) return {};
  switch (role) {
    case Qt::DisplayRole: {
      const auto& cells = rows_[index.row()].cells;
      if (index.column() >= static_cast<int>(cells.size())) return QString();
      return ToQt(cells[index.column()]);
    }
    case Qt::DecorationRole:
      if (index.column() == 0) return ListImageIcon(rows_[index.row()].image);
      return {};
    default:
      return {};
  }
}

QVariant RecordListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < columns_.size())
    return columns_[section];
  return QAbstractItemModel::headerData(section, orientation, role);
}

Qt::ItemFlags RecordListModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

}  // namespace lorvik::qt
