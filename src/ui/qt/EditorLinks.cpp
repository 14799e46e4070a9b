#include "ui/qt/EditorLinks.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>

#include "ui/qt/QtText.h"

namespace lorvik::qt {

QString LinkAt(const QTextEdit* editor, QPoint viewportPos) {
  const QTextCursor c = editor->cursorForPosition(viewportPos);
  const QTextBlock block = c.block();
  const QString text = block.text();
  const int at = c.positionInBlock();
  for (const auto& [from, length] : FindWebAddresses(text))
    if (at >= from && at <= from + length) return text.mid(from, length);

  // A marked "@ID:" together with the ID token after it (ASCII from "-" on).
  static const QString kMark = QStringLiteral("@ID:");
  const int n = static_cast<int>(text.size());
  for (int i = static_cast<int>(text.indexOf(kMark)); i >= 0; i = static_cast<int>(text.indexOf(kMark, i + 1))) {
    int end = i + static_cast<int>(kMark.size());
    while (end < n && text[end].unicode() >= 0x2D && text[end].unicode() < 0x80) ++end;
    if (at < i || at > end) continue;
    QTextCursor probe(block);
    probe.setPosition(block.position() + i + 1);  // the format of the character before the cursor
    if (probe.charFormat().property(kLinkMarkProperty).toBool()) return text.mid(i, end - i);
  }
  return {};
}

}  // namespace lorvik::qt
