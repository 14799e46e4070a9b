/*
 * A flat list model that keeps all cell text in one byte block: each Row names a run of CellRefs,
 * each CellRef an offset and length in text_. Bulk mode wraps a whole fill in one model reset, so
 * columns and rows added inside it send no per-row signals. Replaced rows leave dead text that is
 * counted and, past half the block, squeezed out by Rebuild, which also serves Reorder by copying
 * rows in the new order into spare buffers that are then swapped in. Cells stay Windows-1252 and
 * become QString only when the view asks.
 */
#include "ui/qt/RecordListModel.h"

#include <algorithm>
#include <cstring>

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

// A second BeginBulk is ignored, so beginResetModel and endResetModel stay paired.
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

// Inside bulk mode the surrounding reset already covers the clear.
void RecordListModel::Clear() {
  // The block keeps its capacity: the next fill is as large, as a rule.
  if (!bulk_) beginResetModel();
  rows_.clear();
  cells_.clear();
  text_.clear();
  unusedText_ = 0;
  if (!bulk_) endResetModel();
}

RecordListModel::Row RecordListModel::AddCells(std::span<const std::string_view> cells, ListImage image) {
  // A row's CellRefs and its text are appended one after the other; Rebuild depends on this to
  // copy a row in one piece.
  const Row row{cells_.size(), static_cast<uint32_t>(cells.size()), image};
  for (std::string_view c : cells) {
    cells_.push_back({text_.size(), c.size()});
    text_.append(c);
  }
  return row;
}

void RecordListModel::Append(std::span<const std::string_view> cells, ListImage image) {
  if (bulk_) {
    rows_.push_back(AddCells(cells, image));
    return;
  }
  const int r = Count();
  beginInsertRows({}, r, r);
  rows_.push_back(AddCells(cells, image));
  endInsertRows();
}

void RecordListModel::SetRow(int row, std::span<const std::string_view> cells, ListImage image) {
  if (row < 0 || row >= Count()) return;
  Row& r = rows_[row];
  // The old cells' text stays in text_ as dead bytes and is only counted here.
  for (uint32_t c = 0; c < r.cellCount; ++c) unusedText_ += cells_[r.firstCell + c].length;
  r = AddCells(cells, image);
  // Compacts once more than half the block is dead, keeping the row order: 1000 bytes with 501
  // dead triggers it, 500 does not.
  if (unusedText_ > text_.size() / 2) {
    std::vector<int> same(rows_.size());
    for (size_t i = 0; i < same.size(); ++i) same[i] = static_cast<int>(i);
    Rebuild(same);
  }
  if (bulk_) return;
  // With no columns the last index is clamped to 0.
  const int last = std::max(0, columnCount() - 1);
  emit dataChanged(index(row, 0), index(row, last), {Qt::DisplayRole, Qt::DecorationRole});
}

void RecordListModel::Rebuild(const std::vector<int>& order) {
  // Into the spare block, whose memory stays from one sort to the next: fresh
  // memory of this size costs more in page faults than the copy itself.
  spareRows_.clear();
  spareCells_.clear();
  // The spare block is sized for the whole text up front, then trimmed to what was copied.
  spareText_.resize(text_.size());
  size_t at = 0;
  const size_t n = order.size();
  for (size_t k = 0; k < n; ++k) {
    // After a sort the rows are read in an order unrelated to where they lie:
    // each step asks for the memory a few steps ahead of it will need.
    if (k + 16 < n) __builtin_prefetch(&rows_[order[k + 16]]);
    if (k + 8 < n) __builtin_prefetch(cells_.data() + rows_[order[k + 8]].firstCell);
    if (k + 4 < n) {
      const Row& ahead = rows_[order[k + 4]];
      if (ahead.cellCount > 0) __builtin_prefetch(text_.data() + cells_[ahead.firstCell].offset);
    }
    const Row& from = rows_[order[k]];
    spareRows_.push_back({spareCells_.size(), from.cellCount, from.image});
    if (from.cellCount == 0) continue;
    // A row's cells lie one after the other, in cells_ and in text_.
    const CellRef* const refs = cells_.data() + from.firstCell;
    const size_t start = refs[0].offset;
    // The span from the first cell's start to the last cell's end is copied at once and each
    // offset shifted by at - start: cells at 40 (length 3) and 43 (length 5) with at 10 copy 8
    // bytes and become offsets 10 and 13.
    const size_t bytes = refs[from.cellCount - 1].offset + refs[from.cellCount - 1].length - start;
    if (bytes > 0) std::memcpy(spareText_.data() + at, text_.data() + start, bytes);
    for (uint32_t c = 0; c < from.cellCount; ++c) spareCells_.push_back({refs[c].offset - start + at, refs[c].length});
    at += bytes;
  }
  spareText_.resize(at);
  // The old buffers, swapped out, become the spare ones for the next rebuild.
  unusedText_ = 0;
  rows_.swap(spareRows_);
  cells_.swap(spareCells_);
  text_.swap(spareText_);
}

// order[i] is the old row that goes to position i, and newIndexOf is its inverse. Anything but a
// permutation of all rows is ignored: {0,0,2} leaves row 1 unmapped and returns.
void RecordListModel::Reorder(const std::vector<int>& order) {
  const int n = Count();
  if (static_cast<int>(order.size()) != n) return;
  std::vector<int> newIndexOf(n, -1);
  for (int i = 0; i < n; ++i)
    if (order[i] >= 0 && order[i] < n) newIndexOf[order[i]] = i;
  for (int v : newIndexOf)
    if (v < 0) return;  // not a permutation

  if (!bulk_) emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  Rebuild(order);
  if (bulk_) return;
  // Persistent indexes, which hold the view's current and selected rows, move to their row's new
  // position, so the selection follows the record.
  const QModelIndexList from = persistentIndexList();
  QModelIndexList to;
  to.reserve(from.size());
  for (const QModelIndex& idx : from)
    to << (idx.row() >= 0 && idx.row() < n ? createIndex(newIndexOf[idx.row()], idx.column()) : QModelIndex());
  changePersistentIndexList(from, to);
  emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

std::string_view RecordListModel::Cell(int row, int column) const {
  if (row < 0 || row >= Count()) return {};
  const Row& r = rows_[row];
  if (column < 0 || static_cast<uint32_t>(column) >= r.cellCount) return {};
  const CellRef& ref = cells_[r.firstCell + column];
  // The view points into text_ and stays valid only until text_ is changed or swapped by a
  // rebuild.
  return std::string_view(text_).substr(ref.offset, ref.length);
}

QModelIndex RecordListModel::index(int row, int column, const QModelIndex& parent) const {
  // The view asks for every row's index after each reset and sort: no virtual
  // call in here.
  if (parent.isValid() || row < 0 || row >= Count() || column < 0 || column >= columns_.size()) return {};
  return createIndex(row, column);
}

int RecordListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : Count(); }

int RecordListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant RecordListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= Count()) return {};
  switch (role) {
    case Qt::DisplayRole:
      // Converted from Windows-1252 on every request; nothing is cached.
      return ToQt(Cell(index.row(), index.column()));
    case Qt::DecorationRole:
      // Only the first column shows the row's picture.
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
  // Valid items can be selected but not edited.
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

}  // namespace lorvik::qt
