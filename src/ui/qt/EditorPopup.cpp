// The editor popup: built from the program's entries at each right click.
#include <QCursor>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QTextCursor>
#include <QTextEdit>

#include "ui/qt/KeyboardAccess.h"
#include "ui/qt/QtScreen.h"
#include "ui/qt/QtText.h"

namespace lorvik {
using namespace lorvik::qt;

// A gadget that is neither a line field nor a text editor has no selection and gives an empty
// text.
std::string QtScreen::SelectedText(int gadget) {
  QWidget* w = GadgetWidget(gadget);
  if (auto* e = qobject_cast<QLineEdit*>(w)) return FromQt(e->selectedText());
  if (auto* e = qobject_cast<QTextEdit*>(w)) return FromQt(e->textCursor().selectedText());  // U+2029: CR LF
  return {};
}

void QtScreen::ShowBuiltPopupMenu(const std::vector<PopupEntry>& entries) {
  // Only one built popup is kept: the previous one is handed to deleteLater before the new one
  // takes its place in builtPopup_.
  if (builtPopup_) builtPopup_->deleteLater();
  auto* menu = new QMenu(main_);
  menu->setObjectName("EditorPopupMenu");
  // New entries go into the menu on top of the stack. SubmenuBegin pushes a submenu and SubmenuEnd
  // pops it. The top-level menu is never popped, so an unmatched end is ignored and an unclosed
  // submenu takes all the remaining entries.
  std::vector<QMenu*> stack{menu};
  for (const PopupEntry& e : entries) {
    switch (e.kind) {
      case PopupEntryKind::Item: {
        QAction* a = stack.back()->addAction(ToQt(e.text));
        a->setData(e.item);
        a->setEnabled(e.enabled);
        const int item = e.item;
        // The item number is captured by value, and triggering posts a Menu event with it, so the
        // choice reaches the program later through its event queue.
        connect(a, &QAction::triggered, this, [this, item] { Post({EventKind::Menu, item, PlainClick, {}}); });
        break;
      }
      case PopupEntryKind::Separator: stack.back()->addSeparator(); break;
      case PopupEntryKind::SubmenuBegin: {
        QMenu* sub = stack.back()->addMenu(ToQt(e.text));
        sub->setEnabled(e.enabled);
        stack.push_back(sub);
        break;
      }
      case PopupEntryKind::SubmenuEnd:
        if (stack.size() > 1) stack.pop_back();
        break;
    }
  }
  qt::AssignMnemonics(menu);  // reachable by letter, like the menu bar
  builtPopup_ = menu;
  // popup returns at once. The menu stays alive as builtPopup_ until the next call replaces it.
  menu->popup(QCursor::pos() - QPoint(1, 1));
}

}  // namespace lorvik
