// The main window without a mouse: accessible names, label buddies, the
// value-list buttons out of the Tab order, menu mnemonics and the keys that
// stand for clicks. Every key makes the event the click would make.
#include <QAbstractButton>
#include <QAction>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

#include "ui/qt/KeyboardAccess.h"
#include "ui/qt/QtScreen.h"

namespace lorvik {
using namespace lorvik::qt;

void QtScreen::ApplyKeyboardAccess() {
  for (const GadgetAccess& a : GadgetAccessTable()) {
    QWidget* w = GadgetWidget(a.gadget);
    if (!w) continue;
    w->setAccessibleName(QString::fromUtf8(a.name));
    if (auto* label = qobject_cast<QLabel*>(GadgetWidget(a.label))) label->setBuddy(w);
    // The field itself opens its value list (F4, Alt+Down); Tab skips the button.
    if (QWidget* button = GadgetWidget(a.valueListButton)) button->setFocusPolicy(Qt::NoFocus);
  }
  for (const AccessKey& k : AccessKeys())
    if (k.action == KeyAction::MenuItem)
      if (QAction* a = MenuAction(k.target)) a->setShortcut(QKeySequence(k.key));
  AssignMnemonics(main_->menuBar());
  if (recordPopup_) AssignMnemonics(recordPopup_);
}

bool QtScreen::HandleAccessKey(QWidget* focus, const QKeyEvent& key) {
  const QKeyCombination combination = key.keyCombination();
  if (combination == QKeyCombination(Qt::Key_F10)) {
    // Opens the first menu; the arrow keys go on from there.
    const QList<QAction*> menus = main_->menuBar()->actions();
    if (!menus.isEmpty()) main_->menuBar()->setActiveAction(menus.front());
    return true;
  }
  if (combination == QKeyCombination(Qt::Key_F4) || combination == QKeyCombination(Qt::AltModifier, Qt::Key_Down)) {
    const GadgetAccess* a = FindGadgetAccess(GadgetOf(focus));
    auto* button = a ? qobject_cast<QAbstractButton*>(GadgetWidget(a->valueListButton)) : nullptr;
    if (!button) return false;
    button->click();  // nothing when the button is disabled, as for a mouse click
    return true;
  }
  for (const AccessKey& k : AccessKeys()) {
    if (k.key != combination) continue;
    switch (k.action) {
      case KeyAction::ClickButton:
        if (auto* b = qobject_cast<QAbstractButton*>(GadgetWidget(k.target)); b && b->isVisible()) b->click();
        return true;
      case KeyAction::FocusField:
        if (QWidget* w = GadgetWidget(k.target)) {
          w->setFocus(Qt::ShortcutFocusReason);
          if (auto* e = qobject_cast<QLineEdit*>(w)) e->selectAll();
        }
        return true;
      case KeyAction::MenuItem: return false;  // the menu item's own shortcut
    }
  }
  return false;
}

}  // namespace lorvik
