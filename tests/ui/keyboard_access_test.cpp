// The main window without a mouse, on the offscreen platform: the keys that
// stand for clicks make the events the clicks make, F10 opens the menus, every
// menu title and item has a mnemonic, the value-list buttons are out of the Tab
// order, and a screen reader hears each gadget's German name.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <set>

#include "QtTestSupport.h"
#include "context/Window.h"
#include "ui/qt/QtScreen.h"
#include "ui/qt/QtText.h"

namespace lorvik::test {
namespace {

class KeyboardAccessTest : public ::testing::Test {
 protected:
  // The window is made the active window because QApplication::focusWidget and window-wide
  // shortcuts answer only for the active window. Without it, After would find no focus widget, and
  // the key cases would fail before any key is sent.
  void SetUp() override {
    screen.BuildMainWindow("Lorvik");
    screen.ShowMainWindow();
    QApplication::setActiveWindow(screen.MainWindow());
    Settle();
  }
  // The window is hidden after each test, so the next test's SetUp starts from a freshly built and
  // shown window.
  void TearDown() override {
    screen.MainWindow()->hide();
    Settle();
  }
  // The events that reached the program after a key in a focused gadget.
  std::vector<Event> After(int focus, QKeyCombination key) {
    // Focus comes first and clearing comes after Settle, so events the focus change itself records
    // are thrown away and only what the key causes is returned.
    screen.Focus(focus);
    Settle();
    sink.events.clear();
    QWidget* w = QApplication::focusWidget();
    // The key goes to the application's focus widget, not straight to the gadget. This check shows
    // the focus really landed on the case's gadget, so a miss is reported here and not as a wrong
    // event count.
    EXPECT_EQ(w, screen.GadgetWidget(focus));
    // The combination is split into key and modifiers for SendKey; a key with no modifiers passes
    // Qt::NoModifier.
    SendKey(w, key.key(), key.keyboardModifiers());
    Settle();
    return sink.Significant();
  }
  // Asks Qt's accessibility layer for the widget's interface and reads its Name text, which is
  // what a screen reader announces. With no interface the result is an empty string, which the
  // unnamed-gadget check then reports.
  QString NameOf(int gadget) {
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(screen.GadgetWidget(gadget));
    return a ? a->text(QAccessible::Name) : QString();
  }

  // Declared before screen on purpose: members are built in declaration order, so sink exists when
  // screen is handed its address.
  RecordingSink sink;
  QtScreen screen{&sink};
};

// One row of the key table: the gadget that holds focus, the key pressed there, and the button
// whose click the key must stand for.
struct KeyCase {
  int focus;
  QKeyCombination key;
  int button;  // the gadget whose click event comes; -1: none
};

TEST_F(KeyboardAccessTest, KeysMakeTheEventsTheirButtonsClicksMake) {
  // Shortcuts that stand for a button are tried from more than one field (Ctrl+E from the list and
  // from the ID field). List keys alternate between F4 and Alt+Down across the fields. The two -1
  // rows show the list keys do nothing where no value-list button belongs to the field.
  const KeyCase cases[] = {
      {TitleField, Qt::CTRL | Qt::Key_N, NewButton},
      {ContentEditor, Qt::CTRL | Qt::Key_S, SaveButton},
      {RecordList, Qt::CTRL | Qt::Key_E, OpenButton},
      {IdField, Qt::CTRL | Qt::Key_E, OpenButton},
      {TitleField, QKeyCombination(Qt::Key_F4), TitleListButton},
      {AuthorsField, Qt::ALT | Qt::Key_Down, AuthorListButton},
      {KeywordsEditor, QKeyCombination(Qt::Key_F4), KeywordListButton},
      {SourcesEditor, Qt::ALT | Qt::Key_Down, SourceListButton},
      {SearchTextField, QKeyCombination(Qt::Key_F4), ValueListButton},
      {IdField, QKeyCombination(Qt::Key_F4), -1},  // no value list beside it
      {ContentEditor, Qt::ALT | Qt::Key_Down, -1},
  };
  for (const KeyCase& c : cases) {
    const std::vector<Event> events = After(c.focus, c.key);
    // Names the failing row by the focus gadget's number and the key in Qt's text form, for
    // example "2 Ctrl+E", because the table holds repeated keys.
    const std::string context = std::to_string(c.focus) + " " + QKeySequence(c.key).toString().toStdString();
    if (c.button < 0) {
      // A -1 row allows no event at all, not even one of another kind.
      EXPECT_TRUE(events.empty()) << context;
      continue;
    }
    // Exactly one event: a key that also produced a key event, or fired its action twice, fails
    // here.
    ASSERT_EQ(events.size(), 1u) << context;
    EXPECT_EQ(events[0].kind, EventKind::Gadget) << context;
    EXPECT_EQ(events[0].number, c.button) << context;
    // The event must be the same PlainClick a mouse click on the button delivers, so the program
    // cannot tell key from click.
    EXPECT_EQ(events[0].type, PlainClick) << context;
  }
  // A disabled button's key does what a click on it does: nothing.
  for (int g : {OpenButton, TitleListButton}) screen.Enable(g, false);
  // The same two keys that produced events in the table now produce none, because OpenButton and
  // TitleListButton were just disabled.
  EXPECT_TRUE(After(RecordList, Qt::CTRL | Qt::Key_E).empty());
  EXPECT_TRUE(After(TitleField, QKeyCombination(Qt::Key_F4)).empty());
}

TEST_F(KeyboardAccessTest, CtrlFGoesToTheSearchTextAndCtrlQEndsThroughTheMenuItem) {
  // The search field gets text beforehand so the selection check after Ctrl+F has something to
  // find selected; a fully selected text is replaced by the next typing.
  static_cast<QLineEdit*>(screen.GadgetWidget(SearchTextField))->setText("Rose");
  // Ctrl+F itself reaches the program as no event; it only moves the focus, which the next two
  // checks confirm.
  EXPECT_TRUE(After(ContentEditor, Qt::CTRL | Qt::Key_F).empty());
  EXPECT_EQ(screen.FocusedGadget(), SearchTextField);
  EXPECT_EQ(static_cast<QLineEdit*>(screen.GadgetWidget(SearchTextField))->selectedText(), "Rose");

  // The shortcut belongs to the End menu action, so it works from whichever gadget has focus; the
  // title field is used here.
  EXPECT_EQ(screen.MenuAction(MenuEnd)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
  screen.Focus(TitleField);
  Settle();
  sink.events.clear();
  // The key goes to the application's focus widget; the event it yields is a Menu event for
  // MenuEnd, not a gadget event.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Q, Qt::ControlModifier);
  Settle();
  const std::vector<Event> events = sink.Significant();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].kind, EventKind::Menu);
  EXPECT_EQ(events[0].number, MenuEnd);
}

TEST_F(KeyboardAccessTest, F10OpensTheFirstMenu) {
  // The returned events are ignored; F10 is judged only by the menu bar's state afterwards.
  After(TitleField, QKeyCombination(Qt::Key_F10));
  QMenuBar* bar = screen.MainWindow()->menuBar();
  ASSERT_NE(bar->activeAction(), nullptr);
  EXPECT_EQ(bar->activeAction(), bar->actions().front());
  QWidget* popup = QApplication::activePopupWidget();
  ASSERT_NE(popup, nullptr);
  // The open popup must be the QMenu of the first menu-bar action, so F10 has both highlighted the
  // first title and dropped its menu down.
  EXPECT_EQ(popup, bar->actions().front()->menu());
  // Closed so the open popup does not linger into TearDown.
  popup->close();
}

// The letters of a menu's mnemonics, checked to be unique and each the first
// free letter of its caption; the captions stay the tables' words.
void ExpectMnemonics(const QList<QAction*>& actions, const std::string& menu) {
  // Collects, in menu order, the lower-cased mnemonic letters taken so far. For example, once
  // "&Exportieren" has taken 'e', a later "E&xportieren" must put its '&' on 'x', because the
  // check on earlier letters finds 'e' already in the set.
  std::set<QChar> letters;
  for (QAction* a : actions) {
    // Separators carry no caption and take no letter.
    if (a->isSeparator()) continue;
    const QString text = a->text();
    // Only the first '&' counts, and every caption except a separator's must have one.
    const qsizetype at = text.indexOf(u'&');
    ASSERT_GE(at, 0) << menu << ": " << text.toStdString();
    // An '&' as the last character would mark no letter, so that case stops the check for this
    // item.
    ASSERT_LT(at + 1, text.size());
    const QChar letter = text[at + 1].toLower();
    EXPECT_TRUE(letters.insert(letter).second) << menu << ": " << text.toStdString();
    QString plain = text;
    // The caption without its '&' is used for the earlier-letter scan and as the submenu's name in
    // failure messages.
    plain.remove(at, 1);
    for (qsizetype i = 0; i < at; ++i)  // no earlier letter was free
      if (plain[i].isLetter()) EXPECT_TRUE(letters.count(plain[i].toLower())) << text.toStdString();
    // A submenu is checked with a fresh letter set, so letters need only be unique within one
    // menu, not across the whole menu bar.
    if (QMenu* sub = a->menu()) ExpectMnemonics(sub->actions(), plain.toStdString());
  }
}

TEST_F(KeyboardAccessTest, EveryMenuTitleAndItemHasAMnemonicUniqueInItsMenu) {
  QMenuBar* bar = screen.MainWindow()->menuBar();
  QStringList titles;
  for (QAction* a : bar->actions()) titles << a->text();
  // The menu-bar titles are fixed in both wording and order; the mnemonic check below then covers
  // them and, through recursion, every item beneath them.
  EXPECT_EQ(titles, QStringList({"&Konfiguration", "&Daten", "&Ansicht", "&Info"}));
  ExpectMnemonics(bar->actions(), "menu bar");
  ExpectMnemonics(screen.PopupMenu(RecordPopupMenu)->actions(), "record popup");
  // Written out by hand: a letter taken earlier in the same menu moves on.
  const std::pair<int, const char*> items[] = {
      {MenuWarnings, "&Warnhinweise"},     {MenuPbMode, "&PB Modus"},
      {MenuDefaults, "S&tandard-Einstellungen"}, {MenuEnd, "&Ende"},
      {MenuExport, "&Exportieren"},        {MenuImport, "&Importieren"},
      {MenuExportOther, "E&xportieren f\u00FCr andere Programme\u2026"},
      {MenuImportTable, "&Tabelle importieren\u2026"},
      {MenuCompress, "&Komprimieren"},     {MenuUndelete, "&Undelete"},
      {MenuFormat, "&Formatieren"},        {MenuDeleteAll, "&Alle l\u00F6schen"},
      {PopupShow, "&Anzeigen"},            {PopupEdit, "&Editieren"},
      {PopupDelete, "&L\u00F6schen"},      {PopupOpenLink, "&Dokument-Link \u00F6ffnen"},
      {PopupReferencesHere, "&Verweise hierher"},
  };
  for (const auto& [item, text] : items) EXPECT_EQ(screen.MenuAction(item)->text(), QString::fromUtf8(text)) << item;
}

TEST_F(KeyboardAccessTest, TheValueListButtonsLeaveTheTabOrder) {
  // All five value-list buttons have NoFocus, so neither Tab nor a click can give them the
  // keyboard; F4 and Alt+Down reach them instead.
  for (int g : {TitleListButton, AuthorListButton, KeywordListButton, SourceListButton, ValueListButton})
    EXPECT_EQ(screen.GadgetWidget(g)->focusPolicy(), Qt::NoFocus) << g;
  // Tab from the title goes straight on to the authors.
  screen.Focus(TitleField);
  Settle();
  // A single Tab must skip TitleListButton, which sits between the title and the authors.
  SendKey(screen.GadgetWidget(TitleField), Qt::Key_Tab);
  Settle();
  EXPECT_EQ(screen.FocusedGadget(), AuthorsField);
}

TEST_F(KeyboardAccessTest, AScreenReaderHearsEachGadgetsGermanName) {
  const std::pair<int, const char*> names[] = {
      {IdField, "ID"},
      {TitleField, "Titel"},
      {AuthorsField, "Autoren"},
      {KeywordsEditor, "Schlagworte"},
      {SourcesEditor, "Quellen"},
      {ContentEditor, "Inhalt"},
      {CategoryCombo, "Kategorie"},
      {SearchTextField, "Suchtext"},
      {RecordList, "Datens\u00E4tze"},
      {RecordTree, "Datensatz-Struktur"},
      {TitleListButton, "Werteliste Titel"},
      {AuthorListButton, "Werteliste Autoren"},
      {KeywordListButton, "Werteliste Schlagworte"},
      {SourceListButton, "Werteliste Quellen"},
      {ValueListButton, "Werteliste Suchtext"},
      {StructureButton, "Struktur-Ansicht"},
      {NewButton, "Neu"},
      {SaveButton, "Speichern"},
      {OpenButton, "Editieren"},
      {DeleteButton, "L\u00F6schen"},
      {IdScanButton, "ID-Scan"},
      {AndOption, "UND"},
      {LastChangeLabel, "Letzte \u00C4nderung"},
  };
  // Each listed gadget's accessible name must be exactly the German word, compared as UTF-8.
  for (const auto& [gadget, name] : names) EXPECT_EQ(NameOf(gadget), QString::fromUtf8(name)) << gadget;
  // No gadget is left unnamed or named by its internal object name.
  for (const GadgetRow& g : MainGadgets()) {
    const QString name = NameOf(g.number);
    EXPECT_FALSE(name.isEmpty()) << g.name;
    EXPECT_NE(name, QString::fromLatin1(g.name)) << g.name;
  }
  // Pairs each caption label with its field. A QLabel buddy is the widget that gets focus when the
  // label's mnemonic is pressed, and it ties label and field together for accessibility.
  const std::pair<int, int> buddies[] = {{IdLabel, IdField},           {TitleLabel, TitleField},
                                         {AuthorsLabel, AuthorsField}, {KeywordsLabel, KeywordsEditor},
                                         {SourcesLabel, SourcesEditor}, {ContentLabel, ContentEditor},
                                         {CategoryLabel, CategoryCombo}, {SearchTextLabel, SearchTextField}};
  // The cast assumes every label gadget in the pairs is a QLabel.
  for (const auto& [label, field] : buddies)
    EXPECT_EQ(static_cast<QLabel*>(screen.GadgetWidget(label))->buddy(), screen.GadgetWidget(field)) << label;
}

}  // namespace
}  // namespace lorvik::test
