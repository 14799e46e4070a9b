#pragma once
// The rows of a report list, kept as the program's own Windows-1252 texts in
// one vector: filling costs a move per row, and only the rows on screen are ever
// converted for display.
#include <QAbstractItemModel>
#include <QStringList>
#include <string>
#include <vector>

#include "ui/Screen.h"

namespace lorvik::qt {

class RecordListModel : public QAbstractItemModel {
  Q_OBJECT
 public:
  struct Row {
    std::vector<std::string> cells;
    ListImage image = BlankImage;
  };

  using QAbstractItemModel::QAbstractItemModel;

  void AddColumn(const QString& title);
  // Between BeginBulk and EndBulk the model is being reset: rows are appended
  // without a signal each, and the view learns of them once.
  void BeginBulk();
  void EndBulk();
  bool InBulk() const { return bulk_; }
  void Clear();
  void Append(std::vector<std::string> cells, ListImage image);
  // order[i] is the old index of the row that moves to i; persistent indexes
  // (the current row, the selection) move with their rows.
  void Reorder(const std::vector<int>& order);
  int Count() const { return static_cast<int>(rows_.size()); }
  const std::string& Cell(int row, int column) const;

  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
  QModelIndex parent(const QModelIndex&) const override { return {}; }
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  bool hasChildren(const QModelIndex& parent = {}) const override { return !parent.isValid(); }
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 private:
  std::vector<Row> rows_;
  QStringList columns_;
  bool bulk_ = false;
};

}  // namespace lorvik::qt
