#pragma once
// How the main window is used without a mouse and what a screen reader hears:
// each gadget's German name and the label that names it, the value-list
// button a field opens with F4 or Alt+Down, the keys that stand for a click,
// and the mnemonics of the menus. The adapter's own data: the shell sees only
// the events these keys make, the same a click makes.
#include <QKeyCombination>
#include <QString>
#include <span>

class QMenu;
class QMenuBar;
class QWidget;

namespace lorvik::qt {

struct GadgetAccess {
  int gadget;
  const char* name;          // UTF-8: the accessible name
  int label = -1;            // the label that names the gadget (its buddy)
  int valueListButton = -1;  // the ▼ button beside it: F4 and Alt+Down press it
};
std::span<const GadgetAccess> GadgetAccessTable();
const GadgetAccess* FindGadgetAccess(int gadget);

// A key that stands for a button's click, a menu item or the focus on a field.
enum class KeyAction { ClickButton, FocusField, MenuItem };
struct AccessKey {
  QKeyCombination key;
  KeyAction action;
  int target;  // gadget or menu item
};
std::span<const AccessKey> AccessKeys();

// The caption with a mnemonic before its first letter not in `used` (which
// gets it); a caption without a free letter keeps no mnemonic.
QString WithMnemonic(const QString& caption, QString& used);
// Every title and item of a menu bar or menu gets a mnemonic, unique within
// its menu; submenus are their own menus.
void AssignMnemonics(QMenuBar* bar);
void AssignMnemonics(QMenu* menu);

}  // namespace lorvik::qt
