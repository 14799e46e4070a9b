// The adapter's pieces for references, value lists and the editor popup, on the
// offscreen platform: window 3, the popup built at run time, the selection, and
// double clicks on links in the editors.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTextEdit>

#include "QtTestSupport.h"
#include "context/Window.h"
#include "ui/qt/MarkedEditor.h"
#include "ui/qt/QtScreen.h"
#include "ui/qt/QtText.h"

namespace lorvik::test {
namespace {

// Builds and shows the main window before each test; unlike the keyboard tests, it is not made the
// active window, and TearDown leaves it shown.
class QtReferencesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    screen.BuildMainWindow("Lorvik (Merkwerk-Datenbank) v0.9f");
    screen.ShowMainWindow();
    Settle();
  }
  void TearDown() override { Settle(); }

  // Gives null when the gadget is not a QTextEdit; callers use the result without checking.
  QTextEdit* Editor(int gadget) { return qobject_cast<QTextEdit*>(screen.GadgetWidget(gadget)); }
  // Puts a cursor at the document position and takes the centre of its caret rectangle. It shifts
  // 2 pixels right so the click lands on the character starting there rather than on the boundary
  // before it. The double click goes straight to the viewport, where QTextEdit takes its mouse
  // events; no press or release comes before it.
  void DoubleClickAt(int gadget, int position) {
    QTextEdit* e = Editor(gadget);
    QTextCursor c(e->document());
    c.setPosition(position);
    const QPoint at = e->cursorRect(c).center() + QPoint(2, 0);
    QMouseEvent dbl(QEvent::MouseButtonDblClick, at, e->viewport()->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
    QApplication::sendEvent(e->viewport(), &dbl);
    Settle();
  }

  RecordingSink sink;
  QtScreen screen{&sink};
};

TEST_F(QtReferencesTest, ValueListWindowHasItsGadgetsAndAcceptsTheEntry) {
  ValueListAnswer got;
  QRect frame;
  // The callback runs against the open value-list window w: it checks the layout, types an entry
  // and ends the window with Return.
  WhenModal([&](QWidget* w) {
    // The frame is saved here because the window is gone by the time the answer's size is checked.
    frame = w->geometry();
    auto* entry = qobject_cast<QLineEdit*>(screen.GadgetWidget(ValueEntryField));
    ASSERT_NE(entry, nullptr);
    // The field the keyboard goes to once the window is active; whether the
    // platform has activated it yet depends on how busy the machine is.
    EXPECT_EQ(entry->window()->focusWidget(), entry);
    // The layout, top to bottom: the list fills 0..197, a gap of one pixel, the entry at 198 with
    // height 23, then the button at 224 with height 25. That ends at 249, inside the
    // 250-pixel-high frame.
    EXPECT_EQ(entry->geometry(), QRect(0, 198, 200, 23));
    EXPECT_EQ(screen.GadgetWidget(ValueListView)->geometry(), QRect(0, 0, 200, 197));
    auto* accept = qobject_cast<QPushButton*>(screen.GadgetWidget(AcceptButton));
    EXPECT_EQ(accept->geometry(), QRect(0, 224, 200, 25));
    EXPECT_EQ(accept->text(), QString::fromUtf8("Übernehmen"));
    EXPECT_EQ(w->windowTitle(), "Autoren-Liste");
    // Leading and trailing blanks plus a non-ASCII letter: the answer must keep the blanks
    // untrimmed and bring the letter back as its single Windows-1252 byte.
    entry->setText(QString::fromUtf8("  Jörg "));
    SendKey(entry, Qt::Key_Return);
  });
  got = screen.RunValueListWindow("Autoren-Liste", {"Anna", "Bert"}, 120, 90);
  EXPECT_TRUE(got.accepted);
  EXPECT_EQ(got.entry, "  J\xF6rg ");
  // No row was taken, so the answer is the typed entry alone and the row is -1.
  EXPECT_EQ(got.currentRow, -1);
  EXPECT_EQ(frame.size(), QSize(200, 250));
  // Gadget lookups forget the window's gadgets once it closes, so a stale pointer cannot be
  // fetched afterwards.
  EXPECT_EQ(screen.GadgetWidget(ValueEntryField), nullptr);  // gone with the window
}

TEST_F(QtReferencesTest, ValueListWindowCancelsByEscapeAndAcceptsARowByDoubleClickOrEnter) {
  // Escape ends the window unaccepted.
  WhenModal([&](QWidget* w) { SendKey(w, Qt::Key_Escape); });
  EXPECT_FALSE(screen.RunValueListWindow("ID-Liste", {"2003-001"}, 0, 0).accepted);

  WhenModal([&](QWidget*) {
    auto* list = qobject_cast<QTableView*>(screen.GadgetWidget(ValueListView));
    const QModelIndex row = list->model()->index(1, 0);
    // The row is made current before the mouse events, so the double click finds row 1 both under
    // the mouse and as the current index.
    list->setCurrentIndex(row);
    const QPoint at = list->visualRect(row).center();
    const QPoint global = list->viewport()->mapToGlobal(at);
    // A double click arrives as press, release, double click.
    for (QEvent::Type t : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick}) {
      // At release no button is held any more, so the buttons argument is NoButton only for the
      // release.
      QMouseEvent e(t, at, global, Qt::LeftButton, t == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                    Qt::NoModifier);
      QApplication::sendEvent(list->viewport(), &e);
    }
  });
  const ValueListAnswer got = screen.RunValueListWindow("ID-Liste", {"2003-001", "2003-002"}, 0, 0);
  EXPECT_TRUE(got.accepted);
  // A row taken by double click comes with an empty entry: the answer is the row index, here 1.
  EXPECT_EQ(got.entry, "");
  EXPECT_EQ(got.currentRow, 1);

  // Enter in the list accepts its current row too.
  WhenModal([&](QWidget*) {
    auto* list = qobject_cast<QTableView*>(screen.GadgetWidget(ValueListView));
    // The list needs the focus so Return goes to it and not to the entry; row 0 is current, and
    // the answer reports 0.
    list->setFocus();
    list->setCurrentIndex(list->model()->index(0, 0));
    SendKey(list, Qt::Key_Return);
  });
  const ValueListAnswer enter = screen.RunValueListWindow("ID-Liste", {"2003-001", "2003-002"}, 0, 0);
  EXPECT_TRUE(enter.accepted);
  EXPECT_EQ(enter.currentRow, 0);
}

TEST_F(QtReferencesTest, ValueListScrollsSidewaysAndShowsALongValueAsItsTooltip) {
  // A title with a Windows-1252 byte, long enough to be wider than the list's column.
  const std::string longValue =
      "Ein sehr langer Titel, der weit \xFC" "ber die Spalte von vierhundert Punkten hinausreicht und weiter geht";
  WhenModal([&](QWidget* w) {
    auto* list = qobject_cast<QTableView*>(screen.GadgetWidget(ValueListView));
    ASSERT_NE(list, nullptr);
    // A horizontal maximum above zero means the column is wider than the view, so the list scrolls
    // sideways instead of cutting the value.
    EXPECT_GT(list->horizontalScrollBar()->maximum(), 0);
    list->horizontalScrollBar()->setValue(list->horizontalScrollBar()->maximum());
    // Scrolling to the end really moves the view; a range that cannot be reached would leave the
    // value at zero.
    EXPECT_GT(list->horizontalScrollBar()->value(), 0);
    const QAbstractItemModel* m = list->model();
    // The tooltip carries the whole value, converted by ToQt, so it matches the text shown.
    EXPECT_EQ(m->data(m->index(0, 0), Qt::ToolTipRole).toString(), qt::ToQt(longValue));
    // An invalid variant means the short row has no tooltip at all, not an empty one.
    EXPECT_FALSE(m->data(m->index(1, 0), Qt::ToolTipRole).isValid());  // short enough to read
    SendKey(w, Qt::Key_Escape);
  });
  screen.RunValueListWindow("Titel-Liste", {longValue, "Kurz"}, 0, 0);
}

TEST_F(QtReferencesTest, ShiftTabIntoTheValueListShowsTheRowThatEnterTakes) {
  bool selected = false;
  // Starts at -2, a value the answer never reports, so a callback that never ran cannot match an
  // answer of -1.
  int current = -2;
  WhenModal([&](QWidget*) {
    auto* entry = qobject_cast<QLineEdit*>(screen.GadgetWidget(ValueEntryField));
    auto* list = qobject_cast<QTableView*>(screen.GadgetWidget(ValueListView));
    // The entry's window is made active first, so Shift+Tab moves focus inside it and the list's
    // focus can be checked.
    QApplication::setActiveWindow(entry->window());  // as the desktop gives it the keyboard
    entry->setFocus();
    SendKey(entry, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(list->hasFocus());
    current = list->selectionModel()->currentIndex().row();
    // Counts as selected only when a current row exists and the selection model shows that whole
    // row selected.
    selected = current >= 0 && list->selectionModel()->isRowSelected(current, QModelIndex());
    SendKey(list, Qt::Key_Return);
  });
  const ValueListAnswer got = screen.RunValueListWindow("ID-Liste", {"2003-001", "2003-002"}, 0, 0);
  // Enter takes the current row only when it was shown selected.
  EXPECT_TRUE(got.accepted);
  // Whatever row the focus change made current must be the one the answer reports; an answer of -1
  // with no current row also passes.
  EXPECT_EQ(got.currentRow, current);
  if (got.currentRow >= 0) EXPECT_TRUE(selected) << "row " << got.currentRow << " taken unseen";
}

TEST_F(QtReferencesTest, ThePopupIsBuiltFromTheEntriesAndItsItemsAreMenuEvents) {
  // Item entries carry an event number, a caption and an enabled flag. SubmenuBegin opens a
  // submenu under its caption, and the items up to SubmenuEnd go into it. These seven entries
  // therefore give five top-level actions: heading, separator, Kopieren, the submenu, and Verweis.
  screen.ShowBuiltPopupMenu({
      {PopupEntryKind::Item, EditorHeading, "[Datenbank..]", false},
      {PopupEntryKind::Separator, 0, "", true},
      {PopupEntryKind::Item, EditorCopy, "Kopieren", true},
      {PopupEntryKind::SubmenuBegin, 0, "Suchen in", true},
      {PopupEntryKind::Item, EditorSearchTitle, "Titel", true},
      {PopupEntryKind::SubmenuEnd, 0, "", true},
      {PopupEntryKind::Item, EditorShowSheet, "Verweis", false},
  });
  QMenu* popup = screen.PopupMenu(EditorPopupMenu);
  ASSERT_NE(popup, nullptr);
  EXPECT_TRUE(popup->isVisible());
  const auto actions = popup->actions();
  ASSERT_EQ(actions.size(), 5);
  // The captions carry mnemonics ("&Kopieren"); the words are the entries'.
  EXPECT_EQ(actions[0]->text().remove(u'&'), "[Datenbank..]");
  EXPECT_FALSE(actions[0]->isEnabled());
  EXPECT_TRUE(actions[1]->isSeparator());
  // Plain captions get the mnemonic on their first letter.
  EXPECT_EQ(actions[2]->text(), "&Kopieren");
  EXPECT_EQ(actions[3]->text(), "&Suchen in");
  ASSERT_NE(actions[3]->menu(), nullptr);
  EXPECT_EQ(actions[4]->text(), "&Verweis");
  EXPECT_FALSE(actions[4]->isEnabled());
  sink.events.clear();
  // Triggering the item inside the submenu gives a Menu event carrying that entry's own number,
  // EditorSearchTitle.
  actions[3]->menu()->actions()[0]->trigger();
  Settle();
  const auto got = sink.Significant();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].kind, EventKind::Menu);
  EXPECT_EQ(got[0].number, EditorSearchTitle);
  popup->hide();

  // The next right click builds a new menu.
  screen.ShowBuiltPopupMenu({{PopupEntryKind::Item, EditorPaste, "Einf\xFCgen", true}});
  ASSERT_EQ(screen.PopupMenu(EditorPopupMenu)->actions().size(), 1);
  EXPECT_EQ(screen.PopupMenu(EditorPopupMenu)->actions()[0]->text(), QString::fromUtf8("&Einfügen"));
  screen.PopupMenu(EditorPopupMenu)->hide();
}

TEST_F(QtReferencesTest, TheSelectionComesWithCrLfLineBreaks) {
  // The editor holds the line break as one character, so positions 2..8 of "eins", break, "zwei"
  // cover "ns", the break and "zwe". The break comes back as CRLF.
  screen.SetText(ContentEditor, "eins\r\nzwei drei");
  screen.SelectText(ContentEditor, 2, 8);
  EXPECT_EQ(screen.SelectedText(ContentEditor), "ns\r\nzwe");
  // Start and end at the same position select nothing and give an empty string.
  screen.SelectText(ContentEditor, 3, 3);
  EXPECT_EQ(screen.SelectedText(ContentEditor), "");
}

TEST_F(QtReferencesTest, OnlyTheFourCharactersOfAMarkedReferenceCarryTheLink) {
  // Only the first is marked.
  screen.SetLinkedText(ContentEditor, "Siehe @ID:2003-001, und @ID:2003-002 ohne Marke", {{6, 4}});
  Settle();
  // "@" at 6, ":" at 9: each gives the mark with its ID.
  for (int at : {6, 9}) {
    sink.events.clear();
    DoubleClickAt(ContentEditor, at);
    const auto got = sink.Significant();
    ASSERT_EQ(got.size(), 1u) << at;
    // The event names the whole reference, ID included, although only its four characters are
    // marked.
    EXPECT_EQ(got[0].kind, EventKind::LinkActivated);
    EXPECT_EQ(got[0].text, "@ID:2003-001");
  }
  // The ID after the mark, the blank before it and the unmarked reference: no
  // link; a double click on the ID selects the word as anywhere else.
  for (int at : {5, 10, 12, 17, 24, 30}) {
    sink.events.clear();
    DoubleClickAt(ContentEditor, at);
    EXPECT_TRUE(sink.Significant().empty()) << at;
  }
  DoubleClickAt(ContentEditor, 12);
  EXPECT_TRUE(Editor(ContentEditor)->textCursor().selectedText().contains("2003")) <<
      Editor(ContentEditor)->textCursor().selectedText().toStdString();
}

TEST_F(QtReferencesTest, ANewTextNeverTakesTheLinkFormatUnderTheCaret) {
  // The mark covers positions 0 to 3 ("@ID:") at the start of the text.
  screen.SetLinkedText(ContentEditor, "@ID:2003-001 weiter", {{0, 4}});
  screen.SelectText(ContentEditor, 1, 3);  // the caret inside the mark, as a double click leaves it
  screen.SetText(ContentEditor, "Ganz neuer Text");
  QTextCursor c(Editor(ContentEditor)->document());
  // A cursor's charFormat is that of the character before it, so positions 1 to 15 test every
  // character of the fifteen-character new text. None may be underlined as a link.
  for (int at = 1; at <= 15; ++at) {
    c.setPosition(at);
    EXPECT_FALSE(c.charFormat().fontUnderline()) << at;
  }
  // The cast assumes the content editor is a MarkedEditor; after SetText its mark list is empty
  // too.
  EXPECT_TRUE(dynamic_cast<qt::MarkedEditor*>(Editor(ContentEditor))->Marks().Empty());
}

TEST_F(QtReferencesTest, DoubleClickOnAWebAddressInTheSourcesEditor) {
  // Inside the editor the CRLF is one character, so the address fills 0..16, the break is 17 and
  // "file:" starts at 18. Position 4 lies in the address and 22 in the local file name.
  screen.SetText(SourcesEditor, "www.example.org/x\r\nfile:///etc/passwd");
  Settle();
  sink.events.clear();
  DoubleClickAt(SourcesEditor, 4);
  DoubleClickAt(SourcesEditor, 22);  // a local file is no link
  const auto got = sink.Significant();
  // Only the web address answers; the event carries the address as typed, without the line break.
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].text, "www.example.org/x");
}

}  // namespace
}  // namespace lorvik::test
