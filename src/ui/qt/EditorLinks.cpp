#include "ui/qt/EditorLinks.h"

#include <QColor>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>

#include "ui/qt/MarkedEditor.h"
#include "ui/qt/QtText.h"

namespace lorvik::qt {

QTextCharFormat LinkFormat() {
  QTextCharFormat link;
  link.setForeground(QColor(0, 0, 0xEE));
  link.setFontUnderline(true);
  return link;
}

QString LinkAt(const QTextEdit* editor, QPoint viewportPos) {
  const QTextCursor c = editor->cursorForPosition(viewportPos);
  const QTextBlock block = c.block();
  const QString text = block.text();
  const int at = c.positionInBlock();
  for (const auto& [from, length] : FindWebAddresses(text))
    if (at >= from && at <= from + length) return text.mid(from, length);

  // Only the four characters of a marked "@ID:" carry the link; a double click
  // on the ID after them selects the word as anywhere else. The character
  // under the point lies after the caret position when the point is to the
  // right of the caret, else before it.
  const int under = viewportPos.x() >= editor->cursorRect(c).center().x() ? at : at - 1;
  static const QString kMark = QStringLiteral("@ID:");
  const int markLength = static_cast<int>(kMark.size());
  const int n = static_cast<int>(text.size());
  const auto* marked = dynamic_cast<const MarkedEditor*>(editor);
  if (!marked) return {};
  for (int i = static_cast<int>(text.indexOf(kMark)); i >= 0; i = static_cast<int>(text.indexOf(kMark, i + 1))) {
    if (under < i || under >= i + markLength) continue;
    if (!marked->Marks().Covers(block.position() + under)) continue;
    int end = i + markLength;  // the mark together with the ID token after it (ASCII from "-" on)
    while (end < n && text[end].unicode() >= 0x2D && text[end].unicode() < 0x80) ++end;
    return text.mid(i, end - i);
  }
  return {};
}

}  // namespace lorvik::qt
