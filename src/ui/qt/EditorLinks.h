#pragma once
// Links in the editors: web addresses (found as the user types) and the
// "@ID:" marks that loading a record puts on its references.
#include <QPoint>
#include <QString>
#include <QTextFormat>

class QTextEdit;

namespace lorvik::qt {

// How every link in an editor looks, a marked reference and a web address alike.
QTextCharFormat LinkFormat();

// The link under a point of the editor's viewport: the web address, or the
// marked "@ID:" (see MarkedEditor) with the ID after it; empty when there is none.
QString LinkAt(const QTextEdit* editor, QPoint viewportPos);

}  // namespace lorvik::qt
