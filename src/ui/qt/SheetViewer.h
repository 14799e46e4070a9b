#pragma once
// The record sheet viewer (window 2): a sizeable window with the sheet as
// read-only text and a print button that stays disabled (printing goes through
// the HTML sheet and the browser). Runs its own loop until closed or Escape.
#include <QDialog>
#include <functional>
#include <string>

#include "ui/Screen.h"

class QPlainTextEdit;
class QPushButton;

namespace lorvik {

class SheetViewer : public QDialog {
 public:
  SheetViewer(const std::string& caption, const std::string& text, const FontSpec& font);
  QPlainTextEdit* Text() const { return text_; }
  QPushButton* PrintButton() const { return print_; }
  // Runs the viewer's loop; `opened` sees it once it is on the screen.
  void Run(const std::function<void(SheetViewer&)>& opened = {});

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void Layout();
  QPlainTextEdit* text_;
  QPushButton* print_;
  int laidOutSum_ = 0;  // client width + height at the last layout
};

}  // namespace lorvik
