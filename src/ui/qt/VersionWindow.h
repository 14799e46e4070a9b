#pragma once
// The earlier versions of a record (window 6): the list of versions beside the
// chosen one's text sheet, its changed lines marked, and the buttons to load
// it into the editor or to close. Drawn in pixels for the default general font
// and grown with a larger one, like the other small windows.
#include <QDialog>
#include <string>
#include <vector>

#include "ui/Screen.h"

class QPlainTextEdit;
class QPushButton;
class QTreeWidget;

namespace lorvik {

class VersionWindow : public QDialog {
 public:
  VersionWindow(QWidget* parent, const std::string& caption, const std::vector<std::string>& columns,
                const std::vector<VersionEntry>& versions, const FontChoice& sheetFont, const QFont& generalFont);
  QTreeWidget* List() const { return list_; }
  QPlainTextEdit* Sheet() const { return sheet_; }
  QPushButton* LoadButton() const { return load_; }
  QPushButton* CloseButton() const { return close_; }
  // The version the user chose to load; -1 when the window was closed.
  int Chosen() const { return chosen_; }

 private:
  void ShowVersion(int row);
  const std::vector<VersionEntry>& versions_;
  QTreeWidget* list_;
  QPlainTextEdit* sheet_;
  QPushButton* load_;
  QPushButton* close_;
  int chosen_ = -1;
};

}  // namespace lorvik
