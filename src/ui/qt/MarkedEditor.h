#pragma once
// The program's multi-line editor: a text edit that shows the link marks of
// its text. The marks live in LinkMarks beside the document and are painted
// over the visible lines, so a text with thousands of marks lays out as fast
// as the same text without them.
#include <QTextCharFormat>
#include <QTextEdit>
#include <vector>

#include "ui/qt/LinkMarks.h"

namespace lorvik::qt {

class MarkedEditor : public QTextEdit {
 public:
  explicit MarkedEditor(QWidget* parent = nullptr);

  // A new text with `marks` on it as one change of the document: one layout
  // and one run of the address highlighter. No undo step leads back to the
  // old text.
  void ReplaceText(const QString& text, const std::vector<MarkRange>& marks);

  const LinkMarks& Marks() const { return marks_; }

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  void PaintMarks(QPainter& p, const QRect& area);
  LinkMarks marks_;
};

}  // namespace lorvik::qt
