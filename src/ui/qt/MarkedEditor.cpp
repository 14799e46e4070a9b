#include "ui/qt/MarkedEditor.h"

#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <algorithm>

#include "ui/qt/EditorLinks.h"

namespace lorvik::qt {

namespace {
// The line of a laid-out block that holds the block position `at`.
QTextLine LineAt(const QTextLayout* layout, int at) {
  int lo = 0, hi = layout->lineCount() - 1;
  while (lo < hi) {
    const int mid = (lo + hi + 1) / 2;
    if (layout->lineAt(mid).textStart() <= at) lo = mid;
    else hi = mid - 1;
  }
  return layout->lineCount() > 0 ? layout->lineAt(lo) : QTextLine();
}
}  // namespace

MarkedEditor::MarkedEditor(QWidget* parent) : QTextEdit(parent) {
  // Every change of the text moves the marks with their characters; the
  // document has counted its undo steps by the time it tells of the change.
  connect(document(), &QTextDocument::contentsChange, this, [this](int at, int removed, int added) {
    marks_.Edit(at, removed, added, document()->availableUndoSteps());
  });
}

void MarkedEditor::ReplaceText(const QString& text, const std::vector<MarkRange>& marks) {
  // The editor's own way in: it parks its caret while the text comes in and
  // puts it at the start afterwards, where asking for the caret's old place
  // at the end would lay out the whole text at once instead of step by step.
  // It starts no undo step and gives the text the format set here: plain.
  setCurrentCharFormat(QTextCharFormat());
  setPlainText(text);
  marks_.Reset(marks, static_cast<int>(text.size()));
  viewport()->update();
}

void MarkedEditor::paintEvent(QPaintEvent* e) {
  QTextEdit::paintEvent(e);
  if (marks_.Empty()) return;
  QPainter p(viewport());
  PaintMarks(p, e->rect());
}

// Each visible mark is drawn again over what the editor drew, by the block's
// own layout with the link's look: the same glyphs at the same places, in the
// link's colour and underlined, on the background they stand on (the
// selection's where the user selected them). The caret keeps its pixels.
void MarkedEditor::PaintMarks(QPainter& p, const QRect& area) {
  QTextCursor top = cursorForPosition(QPoint(0, area.top()));
  top.movePosition(QTextCursor::StartOfLine);
  QTextCursor bottom = cursorForPosition(QPoint(viewport()->width(), area.bottom()));
  bottom.movePosition(QTextCursor::EndOfLine);
  const std::vector<MarkRange> visible = marks_.Within(top.position(), bottom.position());
  if (visible.empty()) return;

  const QTextCursor caret = textCursor();
  const int selFrom = caret.selectionStart(), selTo = caret.selectionEnd();
  // The background as the viewport fills it (disabled or not); the
  // selection in the colours the editor gives it, by whether it has the focus.
  const QPalette::ColorGroup group = hasFocus() ? QPalette::Active : QPalette::Inactive;
  QTextCharFormat plainLook = LinkFormat();
  plainLook.setBackground(viewport()->palette().brush(viewport()->backgroundRole()));
  QTextCharFormat selectedLook = LinkFormat();
  selectedLook.setForeground(palette().brush(group, QPalette::HighlightedText));
  selectedLook.setBackground(palette().brush(group, QPalette::Highlight));
  QRegion keep;  // the caret, drawn by the editor
  if (hasFocus() && !caret.hasSelection()) keep = QRegion(cursorRect());

  const QPointF scroll(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
  // A layout drops its shaped text after each drawing; every position asked
  // of it after that would analyse the whole paragraph again. Keep it while
  // the marks are drawn.
  std::vector<std::pair<QTextLayout*, bool>> cached;
  for (const MarkRange& mark : visible) {
    int at = mark.from;
    while (at < mark.to) {
      const QTextBlock block = document()->findBlock(at);
      QTextLayout* layout = block.layout();
      if (!block.isValid() || !layout) break;
      if (cached.empty() || cached.back().first != layout) {
        cached.emplace_back(layout, layout->cacheEnabled());
        layout->setCacheEnabled(true);
      }
      const int blockAt = block.position();
      const QTextLine line = LineAt(layout, at - blockAt);
      if (!line.isValid()) break;
      const int lineEnd = blockAt + line.textStart() + line.textLength();
      int end = std::min(mark.to, std::max(lineEnd, at + 1));
      end = std::min(end, blockAt + block.length() - 1);
      if (end <= at) {  // a mark on the block's end: on to the next block
        at = blockAt + block.length();
        continue;
      }
      const QPointF origin = layout->position() + scroll;  // where the editor drew the block's lines
      // The piece splits where the selection begins or ends.
      int cuts[4] = {at, std::clamp(selFrom, at, end), std::clamp(selTo, at, end), end};
      for (int k = 0; k < 3; ++k) {
        const int from = cuts[k], to = cuts[k + 1];
        if (to <= from) continue;
        const qreal x1 = line.cursorToX(from - blockAt), x2 = line.cursorToX(to - blockAt);
        const QRectF piece(origin.x() + std::min(x1, x2), origin.y() + line.y(), std::abs(x2 - x1), line.height());
        if (!piece.intersects(area)) continue;
        QTextLayout::FormatRange look;
        look.start = from - blockAt;
        look.length = to - from;
        look.format = (k == 1 && selFrom < selTo) ? selectedLook : plainLook;
        p.save();
        p.setClipRegion(QRegion(piece.toAlignedRect()).subtracted(keep), Qt::IntersectClip);
        layout->draw(&p, scroll, {look}, piece);
        p.restore();
      }
      at = end;
    }
  }
  for (auto it = cached.rbegin(); it != cached.rend(); ++it) it->first->setCacheEnabled(it->second);
}

}  // namespace lorvik::qt
