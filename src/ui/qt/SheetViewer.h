#pragma once
// The record sheet viewer (window 2): a sizeable window with the sheet as
// read-only text, wrapped at the window's width, and a print button that prints
// it through the toolkit's print dialog (a printer or a PDF file). Runs its own
// loop until closed or Escape.
#include <QDialog>
#include <functional>
#include <string>

#include "ui/Screen.h"

class QPlainTextEdit;
class QPrinter;
class QPushButton;

namespace lorvik {

// A record sheet's text as the viewer shows it: `font` (the document font) with
// tab stops every eight characters, on which the sheet's labels line up.
void SetSheetFont(QPlainTextEdit* text, const FontChoice& font);

class SheetViewer : public QDialog {
 public:
  SheetViewer(const std::string& caption, const std::string& text, const FontChoice& font);
  QPlainTextEdit* Text() const { return text_; }
  QPushButton* PrintButton() const { return print_; }
  // Runs the viewer's loop; `opened` sees it once it is on the screen.
  void Run(const std::function<void(SheetViewer&)>& opened = {});
  // Prints the sheet on a printer the user has chosen (what the print button
  // does once the print dialog is accepted).
  void PrintOn(QPrinter& printer) const;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void Layout();
  void AskAndPrint();
  QPlainTextEdit* text_;
  QPushButton* print_;
  int laidOutSum_ = 0;  // client width + height at the last layout
};

}  // namespace lorvik
