/*
 * Holds the main window's keyboard tables and assigns menu mnemonics. kAccess pairs each gadget
 * with its spoken name, its naming label and its value-list button, and FindGadgetAccess looks
 * entries up there. kKeys maps shortcuts to a button click, a field focus or a menu item.
 * WithMnemonic marks a caption's first free letter, and MnemonicsFor applies it across a menu's
 * actions.
 */
#include "ui/qt/KeyboardAccess.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include "context/Window.h"

namespace lorvik::qt {
namespace {

// Names as the labels say them, without a colon; the ▼ buttons say which
// field's value list they open.
const GadgetAccess kAccess[] = {
    {IdField, "ID", IdLabel},
    {TitleField, "Titel", TitleLabel, TitleListButton},
    {AuthorsField, "Autoren", AuthorsLabel, AuthorListButton},
    {KeywordsEditor, "Schlagworte", KeywordsLabel, KeywordListButton},
    {SourcesEditor, "Quellen", SourcesLabel, SourceListButton},
    {ContentEditor, "Inhalt", ContentLabel},
    {CategoryCombo, "Kategorie", CategoryLabel},
    {SearchTextField, "Suchtext", SearchTextLabel, ValueListButton},
    {RecordList, "Datens\u00E4tze"},
    {RecordTree, "Datensatz-Struktur"},
    {LastChangeLabel, "Letzte \u00C4nderung"},
    {TitleListButton, "Werteliste Titel"},
    {AuthorListButton, "Werteliste Autoren"},
    {KeywordListButton, "Werteliste Schlagworte"},
    {SourceListButton, "Werteliste Quellen"},
    {ValueListButton, "Werteliste Suchtext"},
    {StructureButton, "Struktur-Ansicht"},
    {IdScanButton, "ID-Scan"},
};

// Each key's target is read by its action: a gadget for ClickButton and FocusField, a menu item
// number for MenuItem.
const AccessKey kKeys[] = {
    {Qt::CTRL | Qt::Key_N, KeyAction::ClickButton, NewButton},
    {Qt::CTRL | Qt::Key_S, KeyAction::ClickButton, SaveButton},
    {Qt::CTRL | Qt::Key_E, KeyAction::ClickButton, OpenButton},
    {Qt::CTRL | Qt::Key_F, KeyAction::FocusField, SearchTextField},
    {Qt::CTRL | Qt::Key_Q, KeyAction::MenuItem, MenuEnd},
};

void MnemonicsFor(const QList<QAction*>& actions) {
  // used is local to this call, so letters may repeat across menus but not within one. The
  // recursive call for a submenu starts with an empty set.
  QString used;
  for (QAction* a : actions) {
    if (a->isSeparator()) continue;
    a->setText(WithMnemonic(a->text(), used));
    if (QMenu* sub = a->menu()) MnemonicsFor(sub->actions());
  }
}

}  // namespace

std::span<const GadgetAccess> GadgetAccessTable() { return kAccess; }

const GadgetAccess* FindGadgetAccess(int gadget) {
  // A linear search over the table; a gadget without an entry gives nullptr.
  for (const GadgetAccess& a : kAccess)
    if (a.gadget == gadget) return &a;
  return nullptr;
}

std::span<const AccessKey> AccessKeys() { return kKeys; }

QString WithMnemonic(const QString& caption, QString& used) {
  QString text = caption;
  // Existing ampersands are doubled so they show as text, and the loop steps over each pair.
  // Example: "Drag & Drop" with used "d" becomes "D&rag && Drop", and "r" is added to used.
  text.replace(u'&', QStringLiteral("&&"));
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c == u'&') {
      ++i;  // an escaped ampersand is no letter
      continue;
    }
    // Letters are compared in lower case, so "S" and "s" claim the same slot.
    if (!c.isLetter() || used.contains(c.toLower())) continue;
    used.append(c.toLower());
    text.insert(i, u'&');
    return text;
  }
  return text;
}

void AssignMnemonics(QMenuBar* bar) { MnemonicsFor(bar->actions()); }
void AssignMnemonics(QMenu* menu) { MnemonicsFor(menu->actions()); }

}  // namespace lorvik::qt
