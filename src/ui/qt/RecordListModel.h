#pragma once
// The rows of a report list, kept as the program's own Windows-1252 texts in
// one block: filling costs a copy of the bytes per row and no allocation, a
// refill drops the old rows at once, and only the rows on screen are ever
// converted for display.
#include <QAbstractItemModel>
#include <QStringList>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ui/Screen.h"

namespace lorvik::qt {

class RecordListModel : public QAbstractItemModel {
  Q_OBJECT
 public:
  using QAbstractItemModel::QAbstractItemModel;

  void AddColumn(const QString& title);
  // Between BeginBulk and EndBulk the model is being reset: rows are appended
  // without a signal each, and the view learns of them once.
  void BeginBulk();
  void EndBulk();
  bool InBulk() const { return bulk_; }
  void Clear();
  void Append(std::span<const std::string_view> cells, ListImage image);
  // The row's new cells go to the end of the block; the old ones are left
  // behind until the block is next rebuilt.
  void SetRow(int row, std::span<const std::string_view> cells, ListImage image);
  // order[i] is the old index of the row that moves to i; persistent indexes
  // (the current row, the selection) move with their rows.
  void Reorder(const std::vector<int>& order);
  int Count() const { return static_cast<int>(rows_.size()); }
  std::string_view Cell(int row, int column) const;

  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
  QModelIndex parent(const QModelIndex&) const override { return {}; }
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  bool hasChildren(const QModelIndex& parent = {}) const override { return !parent.isValid(); }
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 private:
  struct CellRef {
    size_t offset;
    size_t length;
  };
  struct Row {
    size_t firstCell;  // into cells_
    uint32_t cellCount;
    ListImage image;
  };
  Row AddCells(std::span<const std::string_view> cells, ListImage image);
  // Rebuilds the block with the rows in the given order (old indexes), so that
  // reading the rows in order after a sort walks the memory in order too.
  void Rebuild(const std::vector<int>& order);

  // Every row's cells lie one after the other in cells_, and their texts one
  // after the other in text_, in the order of the cells.
  std::vector<Row> rows_;
  std::vector<CellRef> cells_;
  std::string text_;
  size_t unusedText_ = 0;  // bytes of text_ no row refers to any more
  std::vector<Row> spareRows_;
  std::vector<CellRef> spareCells_;
  std::string spareText_;
  QStringList columns_;
  bool bulk_ = false;
};

}  // namespace lorvik::qt
