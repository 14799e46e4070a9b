// The Qt screen on the offscreen platform: the window built from the tables,
// the list, the menus, the modal pieces, the text edge and the events.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QClipboard>
#include <QFontInfo>
#include <QGuiApplication>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QTextBlock>
#include <QTextEdit>
#include <QTreeWidget>
#include <QTimer>
#include <QTreeView>

#include "QtTestSupport.h"
#include "context/Window.h"
#include "ui/qt/MarkedEditor.h"
#include "ui/qt/Pictures.h"
#include "ui/qt/QtScreen.h"
#include "ui/qt/QtText.h"
#include "ui/qt/Toolkit.h"

namespace lorvik::test {
namespace {

using qt::FromQt;
using qt::ToQt;

// The window is built but not shown; tests that need focus, painting or scroll geometry call
// ShowWindow.
class QtScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    screen.BuildMainWindow("Lorvik (Merkwerk-Datenbank) v0.9f");
    // Starts at index 1 because the list already has the table's first column. After these
    // additions it has one column per table entry, four in the column checks.
    for (size_t i = 1; i < RecordListColumns().size(); ++i)
      screen.ListAddColumn(RecordList, RecordListColumns()[i].title, RecordListColumns()[i].width);
  }
  void TearDown() override { Settle(); }

  void ShowWindow() {
    screen.ShowMainWindow();
    Settle();
  }
  // Refills the list inside a begin/end pair. Row i gets the ID 2003-(100+i), the title "Titel i",
  // an author and the number i+1; row 3, for example, is "2003-103", "Titel 3", "Autor", "4". Odd
  // rows show LinkImage, even rows BlankImage.
  void FillRows(int n) {
    screen.ListBeginUpdate(RecordList);
    screen.ListClear(RecordList);
    for (int i = 0; i < n; ++i) {
      const std::string id = "2003-" + std::to_string(100 + i), title = "Titel " + std::to_string(i),
                        number = std::to_string(i + 1);
      const std::string_view cells[] = {id, title, "Autor", number};
      screen.ListAddRow(RecordList, cells, i % 2 ? LinkImage : BlankImage);
    }
    screen.ListEndUpdate(RecordList);
  }
  // The cast assumes the record list is a QTreeView.
  QTreeView* ListView() { return static_cast<QTreeView*>(screen.GadgetWidget(RecordList)); }
  // What a user's click on a row does to the list.
  void ClickRow(int row) {
    // Setting the current index with ClearAndSelect and Rows makes the row both current and
    // selected, as a click does. ListHighlightRow, by contrast, moves only the selection.
    QTreeView* v = ListView();
    v->selectionModel()->setCurrentIndex(v->model()->index(row, 0),
                                         QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  }

  RecordingSink sink;
  QtScreen screen{&sink};
};

TEST_F(QtScreenTest, ClientAreaIsFixedAt780By570AndTheWindowCannotBeResized) {
  QWidget* client = screen.MainWindow()->centralWidget();
  // Equal minimum and maximum sizes fix the client area. Without a maximize hint and with the
  // minimize hint kept, the window can only be minimized.
  EXPECT_EQ(client->size(), QSize(780, 570));
  EXPECT_EQ(client->minimumSize(), client->maximumSize());
  EXPECT_FALSE(screen.MainWindow()->windowFlags() & Qt::WindowMaximizeButtonHint);
  EXPECT_TRUE(screen.MainWindow()->windowFlags() & Qt::WindowMinimizeButtonHint);
  EXPECT_EQ(screen.MainWindow()->windowTitle(), QString("Lorvik (Merkwerk-Datenbank) v0.9f"));
  EXPECT_FALSE(screen.MainWindow()->isVisible());  // built hidden
}

TEST_F(QtScreenTest, EveryGadgetStandsWhereTheTableSaysWithItsName) {
  // Every gadget in the table must exist, carry the table's name as its object name and stand at
  // the table's position and size.
  for (const GadgetRow& g : MainGadgets()) {
    QWidget* w = screen.GadgetWidget(g.number);
    ASSERT_NE(w, nullptr) << g.name;
    EXPECT_EQ(w->objectName(), QString(g.name));
    const QRect r = w->geometry();
    EXPECT_EQ(r.x(), g.x) << g.name;
    EXPECT_EQ(r.y(), g.y) << g.name;
    EXPECT_EQ(r.width(), g.width) << g.name;
    if (g.kind == GadgetKind::ComboBox)
      EXPECT_LE(r.height(), g.height) << g.name;  // the table's height includes the drop-down list
    else
      EXPECT_EQ(r.height(), g.height) << g.name;
  }
  // The structure tree shares the list's rectangle. Only the list is visible at first; the tree
  // replaces it when shown.
  EXPECT_EQ(screen.GadgetWidget(RecordTree)->geometry(), screen.GadgetWidget(RecordList)->geometry());
  EXPECT_FALSE(screen.IsVisible(RecordTree));
  EXPECT_TRUE(screen.IsVisible(RecordList));
  // Captions are read back through GetText, so the umlauts come as Windows-1252 bytes.
  EXPECT_EQ(screen.GetText(EditorFrame), "Editor");
  EXPECT_EQ(screen.GetText(LastChangeFrame), "Letzte \xC4nderung");
  EXPECT_EQ(screen.GetText(DeleteButton), "L\xF6schen");
}

TEST_F(QtScreenTest, EditorsNeverTakeTabAndContentEditorHasItsBackground) {
  // In all three rich editors Tab moves focus, pasted text is taken as plain text only, and lines
  // wrap at the widget's width.
  for (int g : {KeywordsEditor, SourcesEditor, ContentEditor}) {
    auto* e = qobject_cast<QTextEdit*>(screen.GadgetWidget(g));
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(e->tabChangesFocus());
    EXPECT_FALSE(e->acceptRichText());
    EXPECT_EQ(e->lineWrapMode(), QTextEdit::WidgetWidth);
  }
  auto* content = qobject_cast<QTextEdit*>(screen.GadgetWidget(ContentEditor));
  // Only the content editor has this light background; the check reads the palette's Base colour.
  EXPECT_EQ(content->palette().color(QPalette::Base), QColor(255, 255, 240));
  auto* combo = qobject_cast<QComboBox*>(screen.GadgetWidget(CategoryCombo));
  // The category combo offers only its own entries; no free text can be typed into it.
  EXPECT_FALSE(combo->isEditable());
}

TEST_F(QtScreenTest, TabFollowsTheTableSkippingDisabledGadgets) {
  ShowWindow();
  screen.Focus(IdField);
  EXPECT_EQ(screen.FocusedGadget(), IdField);
  // Tab goes to the application's focus widget, or to the main window's own focus widget when the
  // application reports none.
  auto tab = [&] { SendKey(QApplication::focusWidget() ? QApplication::focusWidget()
                                                      : screen.MainWindow()->focusWidget(),
                           Qt::Key_Tab); };
  tab();
  EXPECT_EQ(screen.FocusedGadget(), TitleField);
  tab();  // the value-list button beside the title is no stop: F4 opens its list
  EXPECT_EQ(screen.FocusedGadget(), AuthorsField);

  // With the authors field disabled, Tab from the title skips it and reaches the keywords editor.
  screen.Enable(AuthorsField, false);
  screen.Focus(TitleField);
  tab();
  EXPECT_EQ(screen.FocusedGadget(), KeywordsEditor);
  // Tab leaves a rich editor instead of inserting a tab character.
  screen.Focus(KeywordsEditor);
  tab();
  EXPECT_NE(screen.FocusedGadget(), KeywordsEditor);
  // The keywords editor stays empty after Tab, so no tab character was inserted.
  EXPECT_EQ(screen.GetText(KeywordsEditor), "");
}

TEST_F(QtScreenTest, MenuItemsAreAddressedByNumberForChecksAndEnabling) {
  // Every number in this list must have an action; the same numbers serve popup items as well as
  // menu-bar items.
  for (int item : {1, 2, 3, 5, 6, 7, 8, 9, 10, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 25, 60, 61, 62, 50, 51, 52, 53})
    EXPECT_NE(screen.MenuAction(item), nullptr) << item;
  EXPECT_EQ(screen.MainWindow()->menuBar()->actions().size(), 4);
  // Only these item numbers are required to be checkable.
  for (int item : {1, 25, 20, 21, 22}) EXPECT_TRUE(screen.MenuAction(item)->isCheckable()) << item;

  screen.SetMenuCheck(MenuWarnings, true);
  EXPECT_TRUE(screen.IsMenuChecked(MenuWarnings));
  EXPECT_TRUE(screen.MenuAction(MenuWarnings)->isChecked());
  screen.SetMenuCheck(MenuWarnings, false);
  EXPECT_FALSE(screen.IsMenuChecked(MenuWarnings));

  // Checking MenuHtml leaves MenuViewer unchecked.
  screen.SetMenuCheck(MenuHtml, true);
  EXPECT_TRUE(screen.IsMenuChecked(MenuHtml));
  EXPECT_FALSE(screen.IsMenuChecked(MenuViewer));

  // The popup item starts enabled. Disabling it by number reaches the same QAction that sits in
  // the record popup menu.
  EXPECT_TRUE(screen.IsMenuItemEnabled(PopupOpenLink));
  screen.EnableMenuItem(PopupOpenLink, false);
  EXPECT_FALSE(screen.IsMenuItemEnabled(PopupOpenLink));
  EXPECT_FALSE(screen.MenuAction(PopupOpenLink)->isEnabled());
  EXPECT_TRUE(screen.PopupMenu(RecordPopupMenu)->actions().contains(screen.MenuAction(PopupOpenLink)));
  // The caption is compared without its '&', so the check does not depend on where its mnemonic
  // goes.
  EXPECT_EQ(screen.MenuAction(PopupOpenLink)->text().remove(u'&'), QString::fromUtf8("Dokument-Link öffnen"));
}

TEST_F(QtScreenTest, ListColoursFollowTheDisplayModeAndNegativeKeepsAColour) {
  QTreeView* v = ListView();
  // -1 for either colour leaves that colour as it was. Here the text colour stays 0,0,175 when
  // only the background changes, and the background stays when only the text colour changes.
  screen.ListSetColours(RecordList, MakeRgb(240, 240, 240), MakeRgb(0, 0, 175));
  EXPECT_EQ(v->palette().color(QPalette::Base), QColor(240, 240, 240));
  EXPECT_EQ(v->palette().color(QPalette::Text), QColor(0, 0, 175));
  screen.ListSetColours(RecordList, MakeRgb(255, 255, 240), -1);
  EXPECT_EQ(v->palette().color(QPalette::Base), QColor(255, 255, 240));
  EXPECT_EQ(v->palette().color(QPalette::Text), QColor(0, 0, 175));
  screen.ListSetColours(RecordList, -1, MakeRgb(0, 175, 0));
  EXPECT_EQ(v->palette().color(QPalette::Base), QColor(255, 255, 240));
  EXPECT_EQ(v->palette().color(QPalette::Text), QColor(0, 175, 0));
}

TEST_F(QtScreenTest, ListHasItsColumnsAndRowImages) {
  FillRows(3);
  QTreeView* v = ListView();
  ASSERT_EQ(v->model()->columnCount(), 4);
  // The header texts and the widths of the first two columns come from the column table and the
  // build; sections can be dragged into a new order, and only one whole row can be selected at a
  // time.
  EXPECT_EQ(v->model()->headerData(0, Qt::Horizontal).toString(), "ID");
  EXPECT_EQ(v->model()->headerData(3, Qt::Horizontal).toString(), "Lfn");
  EXPECT_EQ(v->header()->sectionSize(0), 90);
  EXPECT_EQ(v->header()->sectionSize(1), 260);
  EXPECT_TRUE(v->header()->sectionsMovable());
  EXPECT_EQ(v->selectionMode(), QAbstractItemView::SingleSelection);
  EXPECT_EQ(v->selectionBehavior(), QAbstractItemView::SelectRows);
  EXPECT_EQ(screen.ListCount(RecordList), 3);
  EXPECT_EQ(screen.ListCell(RecordList, 1, 1), "Titel 1");
  // A row past the end gives an empty cell instead of failing.
  EXPECT_EQ(screen.ListCell(RecordList, 5, 1), "");
  // Row 1 is odd, so FillRows gave it LinkImage, and its first cell must carry an icon.
  const QIcon icon = v->model()->index(1, 0).data(Qt::DecorationRole).value<QIcon>();
  EXPECT_FALSE(icon.isNull());
}

TEST_F(QtScreenTest, ScrollingPutsTheRowAtTheTop) {
  ShowWindow();
  FillRows(60);
  Settle();
  // With 60 rows there are enough below row 40 for it to reach the top.
  screen.ListScrollRowToTop(RecordList, 40);
  Settle();
  QTreeView* v = ListView();
  // A point 2 pixels below the viewport's top edge lies in the top row, which must now be row 40.
  EXPECT_EQ(v->indexAt(QPoint(5, 2)).row(), 40);
}

TEST_F(QtScreenTest, HighlightIsNotTheCurrentRowAndClearForgetsBoth) {
  FillRows(5);
  EXPECT_EQ(screen.ListCurrentRow(RecordList), -1);
  // The list's text is the current row's ID, and empty while no row is current.
  EXPECT_EQ(screen.GetText(RecordList), "");
  // Highlighting selects row 2 but leaves the current row unset, so the program still sees no
  // chosen row.
  screen.ListHighlightRow(RecordList, 2);
  EXPECT_EQ(screen.ListSelectedRow(RecordList), 2);
  EXPECT_EQ(screen.ListCurrentRow(RecordList), -1);

  ClickRow(3);
  EXPECT_EQ(screen.ListCurrentRow(RecordList), 3);
  EXPECT_EQ(screen.ListSelectedRow(RecordList), 3);
  EXPECT_EQ(screen.GetText(RecordList), "2003-103");
  // Moving the highlight to row 1 leaves the current row at 3, and highlighting -1 clears only the
  // selection.
  screen.ListHighlightRow(RecordList, 1);
  EXPECT_EQ(screen.ListCurrentRow(RecordList), 3);
  EXPECT_EQ(screen.ListSelectedRow(RecordList), 1);
  screen.ListHighlightRow(RecordList, -1);
  EXPECT_EQ(screen.ListSelectedRow(RecordList), -1);

  // Clearing the list resets the current row, the selection and the row count together.
  screen.ListClear(RecordList);
  EXPECT_EQ(screen.ListCurrentRow(RecordList), -1);
  EXPECT_EQ(screen.ListSelectedRow(RecordList), -1);
  EXPECT_EQ(screen.ListCount(RecordList), 0);

  // A refill inside an update pair also leaves no current row.
  FillRows(5);
  ClickRow(2);
  // The second FillRows clears the list, so the row chosen by ClickRow(2) does not survive the
  // refill, though the new rows are identical.
  FillRows(5);
  EXPECT_EQ(screen.ListCurrentRow(RecordList), -1);
  EXPECT_EQ(screen.GetText(RecordList), "");
}

TEST_F(QtScreenTest, TabbingIntoTheListDoesNotMakeARowCurrent) {
  ShowWindow();
  FillRows(3);
  screen.Focus(RecordList);
  Settle();
  EXPECT_EQ(screen.FocusedGadget(), RecordList);
  // Focus alone leaves the current row at -1, so GetText and the events still see no chosen row.
  EXPECT_EQ(screen.ListCurrentRow(RecordList), -1);
}

TEST_F(QtScreenTest, ReorderMovesRowsWithTheirCurrentAndHighlightMarks) {
  FillRows(4);  // IDs 2003-100 .. 2003-103
  ClickRow(1);
  screen.ListHighlightRow(RecordList, 1);
  // New row k takes old row order[k]: {3, 1, 0, 2} puts old row 3 ("2003-103") first and old row 0
  // ("2003-100") at 2. Old row 1 stays at 1, so the current row stays 1.
  screen.ListReorder(RecordList, {3, 1, 0, 2});
  EXPECT_EQ(screen.ListCell(RecordList, 0, 0), "2003-103");
  EXPECT_EQ(screen.ListCell(RecordList, 2, 0), "2003-100");
  // Every cell moves with its row.
  EXPECT_EQ(screen.ListCell(RecordList, 0, 1), "Titel 3");
  EXPECT_EQ(screen.ListCell(RecordList, 2, 3), "1");
  // ListCellView reads a row's cell as shown. Row 3 is now old row 2, and a column past the last
  // cell gives an empty string.
  EXPECT_EQ(screen.ListCellView(RecordList, 3, 1), "Titel 2");
  EXPECT_EQ(screen.ListCellView(RecordList, 3, 4), "");  // past the last cell
  EXPECT_EQ(screen.ListCurrentRow(RecordList), 1);
  ClickRow(0);
  screen.ListHighlightRow(RecordList, 0);
  // Row 0 (old "2003-103") is current and highlighted; {1, 2, 3, 0} sends it to position 3, and
  // both marks follow it there.
  screen.ListReorder(RecordList, {1, 2, 3, 0});
  EXPECT_EQ(screen.ListCurrentRow(RecordList), 3);
  EXPECT_EQ(screen.ListSelectedRow(RecordList), 3);
  EXPECT_EQ(screen.GetText(RecordList), "2003-103");
  // Not a permutation: nothing moves.
  screen.ListReorder(RecordList, {0, 0, 1, 2});
  EXPECT_EQ(screen.ListCell(RecordList, 3, 0), "2003-103");
}

TEST_F(QtScreenTest, ARowSetInPlaceKeepsItsMarksUntilTheyAreCleared) {
  FillRows(4);
  ClickRow(2);
  screen.ListHighlightRow(RecordList, 2);
  const std::string_view cells[] = {"2003-102", "Neu", "Autor", "3"};
  // Replaces row 2's cells and image in place; the rows beside it keep their cells.
  screen.ListSetRow(RecordList, 2, cells, LinkImage);
  // Row 9 is past the end of four rows, so the call changes neither the count nor any cell.
  screen.ListSetRow(RecordList, 9, cells, LinkImage);  // no such row: nothing happens
  EXPECT_EQ(screen.ListCount(RecordList), 4);
  EXPECT_EQ(screen.ListCell(RecordList, 2, 1), "Neu");
  EXPECT_EQ(screen.ListCell(RecordList, 1, 1), "Titel 1");
  EXPECT_EQ(screen.ListCell(RecordList, 3, 1), "Titel 3");
  EXPECT_FALSE(ListView()->model()->index(2, 0).data(Qt::DecorationRole).isNull());
  // The current row and the highlight survive setting the row in place.
  EXPECT_EQ(screen.ListCurrentRow(RecordList), 2);
  EXPECT_EQ(screen.ListSelectedRow(RecordList), 2);
  // Clearing the marks resets the current row and the selection, but leaves the rows themselves.
  screen.ListClearMarks(RecordList);
  EXPECT_EQ(screen.ListCurrentRow(RecordList), -1);
  EXPECT_EQ(screen.ListSelectedRow(RecordList), -1);
  // Rows set again and again leave their old texts behind, until the block is
  // rebuilt; the cells stay right throughout.
  for (int i = 0; i < 50; ++i) {
    const std::string title = "Titel neu " + std::to_string(i);
    const std::string_view again[] = {"2003-101", title, "Autor", "2"};
    screen.ListSetRow(RecordList, 1, again, BlankImage);
  }
  // After fifty replacements the last title is the one shown, and the rows around it keep theirs.
  EXPECT_EQ(screen.ListCell(RecordList, 1, 1), "Titel neu 49");
  EXPECT_EQ(screen.ListCell(RecordList, 0, 0), "2003-100");
  EXPECT_EQ(screen.ListCell(RecordList, 3, 3), "4");
}

TEST_F(QtScreenTest, AFillBetweenBeginAndEndRepaintsTheListOnce) {
  ShowWindow();
  FillRows(10);  // the fill also brings the scroll bar
  Settle();
  // The count is read after the first fill has settled, so the measured fill is not charged for
  // the scroll bar's first appearance.
  const int before = screen.ListPaintCount(RecordList);
  FillRows(2000);
  Settle();
  // Exactly one repaint for 2000 rows: the begin/end pair holds back painting until the end.
  EXPECT_EQ(screen.ListPaintCount(RecordList) - before, 1);
}

TEST_F(QtScreenTest, TextCrossesTheEdgeAsWindows1252WithCrLf) {
  // Both bytes are Windows-1252: 0xE4 becomes 'ä' and 0x80 becomes the euro sign. GetText turns
  // them back into the same bytes.
  screen.SetText(TitleField, "M\xE4rchen \x80");
  auto* title = qobject_cast<QLineEdit*>(screen.GadgetWidget(TitleField));
  EXPECT_EQ(title->text(), QString::fromUtf8("Märchen €"));
  EXPECT_EQ(screen.GetText(TitleField), "M\xE4rchen \x80");
  EXPECT_TRUE(screen.UnstorableCharacters(TitleField).empty());

  // CRLF pairs, the empty line included, become single line breaks inside the editor and come back
  // as CRLF from GetText.
  screen.SetText(ContentEditor, "Zeile 1\r\nZeile \xE4\r\n\r\nEnde");
  auto* content = qobject_cast<QTextEdit*>(screen.GadgetWidget(ContentEditor));
  EXPECT_EQ(content->toPlainText(), QString::fromUtf8("Zeile 1\nZeile ä\n\nEnde"));
  EXPECT_EQ(screen.GetText(ContentEditor), "Zeile 1\r\nZeile \xE4\r\n\r\nEnde");

  // Characters outside Windows-1252 come back from GetText as '?'. UnstorableCharacters lists each
  // of them once, in order of first appearance: two Ω and one ≠ give "Ω≠".
  title->setText(QString::fromUtf8("Ωmega ä Ω ≠"));
  EXPECT_EQ(screen.GetText(TitleField), "?mega \xE4 ? ?");
  EXPECT_EQ(screen.UnstorableCharacters(TitleField), std::u32string(U"Ω≠"));

  // The frame gadget's text is its group box title.
  screen.SetText(DatabaseFrame, "Datenbank  [ Alle Datens\xE4tze ]");
  EXPECT_EQ(qobject_cast<QGroupBox*>(screen.GadgetWidget(DatabaseFrame))->title(),
            QString::fromUtf8("Datenbank  [ Alle Datensätze ]"));
}

TEST_F(QtScreenTest, SelectionPositionsCountALineBreakAsOne) {
  screen.SetText(ContentEditor, "ab\r\ncd");
  // "ab", CRLF, "cd" is "ab\ncd" in the editor, so position 3 is 'c'. A length of -1 selects to
  // the end, giving "cd".
  screen.SelectText(ContentEditor, 3, -1);
  auto* content = qobject_cast<QTextEdit*>(screen.GadgetWidget(ContentEditor));
  EXPECT_EQ(content->textCursor().selectedText(), "cd");
  EXPECT_EQ(screen.SelectionStart(ContentEditor), 3);

  screen.SetText(IdField, "2003-0");
  // The same rule applies in a line edit: from 5 to the end of "2003-0" selects "0".
  screen.SelectText(IdField, 5, -1);
  EXPECT_EQ(screen.SelectionStart(IdField), 5);
  EXPECT_EQ(qobject_cast<QLineEdit*>(screen.GadgetWidget(IdField))->selectedText(), "0");
}

TEST_F(QtScreenTest, LinkedTextIsMarkedWithoutChangingTheTextAndSetTextClearsIt) {
  // {4, 12} covers positions 4 to 15, the whole reference; position 2 lies in "see".
  screen.SetLinkedText(ContentEditor, "see @ID:2003-001\r\nnext", {{4, 12}});
  auto* content = dynamic_cast<qt::MarkedEditor*>(screen.GadgetWidget(ContentEditor));
  ASSERT_NE(content, nullptr);
  EXPECT_TRUE(content->Marks().Covers(6));
  EXPECT_FALSE(content->Marks().Covers(2));
  EXPECT_EQ(screen.GetText(ContentEditor), "see @ID:2003-001\r\nnext");
  // Marking adds no undo step, so the user cannot undo the marks away.
  EXPECT_FALSE(content->document()->isUndoAvailable());
  // Setting the same text again still drops every mark.
  screen.SetText(ContentEditor, "see @ID:2003-001\r\nnext");
  EXPECT_TRUE(content->Marks().Empty());
}

TEST_F(QtScreenTest, LinkMarksNeverSpreadToNewTextOrTyping) {
  auto* content = dynamic_cast<qt::MarkedEditor*>(screen.GadgetWidget(ContentEditor));
  ASSERT_NE(content, nullptr);
  auto markedAt = [&](int pos) { return content->Marks().Covers(pos); };
  screen.SetLinkedText(ContentEditor, "see @ID:2003-001 here", {{4, 4}});
  QTextCursor caret(content->document());
  caret.setPosition(6);  // the caret inside the mark
  content->setTextCursor(caret);
  // Position 6 is inside the mark, where a cursor would take the link format for new text. The
  // next text still comes without marks.
  screen.SetText(ContentEditor, "the next record");  // loading another record
  EXPECT_FALSE(markedAt(1));
  EXPECT_FALSE(markedAt(14));
  screen.SetText(ContentEditor, "");  // "Neu"
  content->insertPlainText("typed");
  EXPECT_FALSE(markedAt(3));

  screen.SetLinkedText(ContentEditor, "see @ID:2003-001 here", {{4, 4}});
  caret.setPosition(8);  // right after "@ID:"
  content->setTextCursor(caret);
  // "x" typed at 8, right after the mark 4..7, is plain; the mark keeps 4..7.
  content->insertPlainText("x");
  EXPECT_EQ(screen.GetText(ContentEditor), "see @ID:x2003-001 here");
  EXPECT_TRUE(markedAt(7));   // the mark keeps its characters
  EXPECT_FALSE(markedAt(8));  // what was typed after it is plain
  caret.setPosition(4);  // right before it
  content->setTextCursor(caret);
  // "y" typed at 4, right before the mark, is plain too, and the mark moves one place right to
  // 5..8.
  content->insertPlainText("y");
  EXPECT_FALSE(markedAt(4));
  EXPECT_TRUE(markedAt(5));
}

// One case: the message flags, the icon they must give and the number of buttons the box must
// show.
struct BoxCase {
  int flags;
  QMessageBox::Icon icon;
  int buttons;
};

TEST_F(QtScreenTest, MessageBoxFlagsGiveIconAndButtonsAndEscapeMeansCancelWhenThereIsOne) {
  // Per the table, 48 and 64 give one button, 49, 65 and 33 give two; 48 and 49 warn, 64 and 65
  // inform, 33 asks.
  const BoxCase cases[] = {{48, QMessageBox::Warning, 1},
                           {49, QMessageBox::Warning, 2},
                           {64, QMessageBox::Information, 1},
                           {65, QMessageBox::Information, 2},
                           {33, QMessageBox::Question, 2}};
  for (const BoxCase& k : cases) {
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    int buttons = 0;
    QString caption, text;
    WhenModal([&](QWidget* w) {
      auto* box = qobject_cast<QMessageBox*>(w);
      ASSERT_NE(box, nullptr);
      icon = box->icon();
      buttons = static_cast<int>(box->buttons().size());
      caption = box->windowTitle();
      text = box->text();
      // Escape on every box: with two buttons it must answer Cancel, with one it answers OK.
      SendKey(box, Qt::Key_Escape);
    });
    const int result = screen.DisplayMessage("Lorvik", "Zeile eins\r\nZeile zwei", k.flags);
    EXPECT_EQ(icon, k.icon) << k.flags;
    EXPECT_EQ(buttons, k.buttons) << k.flags;
    EXPECT_EQ(caption, "Lorvik");
    // The text's CRLF reaches the box as a single line break.
    EXPECT_EQ(text, "Zeile eins\nZeile zwei");
    EXPECT_EQ(result, k.buttons == 2 ? ResultCancel : ResultOk) << k.flags;
  }
  // Enter presses the default button, OK.
  WhenModal([](QWidget* w) { SendKey(w, Qt::Key_Return); });
  // Return presses the default button, so even the two-button box gives OK.
  EXPECT_EQ(screen.DisplayMessage("Lorvik", "Frage", 33), ResultOk);
  WhenModal([](QWidget* w) {
    // The cancel button is found by its German caption "Abbrechen".
    for (QAbstractButton* b : qobject_cast<QMessageBox*>(w)->buttons())
      if (b->text() == "Abbrechen") b->click();
  });
  EXPECT_EQ(screen.DisplayMessage("Lorvik", "Frage", 49), ResultCancel);
}

TEST_F(QtScreenTest, InputRequesterGivesTheEntryOnEnterAndNothingWhenDismissed) {
  QString title, prompt;
  WhenModal([&](QWidget* w) {
    title = w->windowTitle();
    prompt = w->findChild<QLabel*>()->text();
    auto* entry = w->findChild<QLineEdit*>("InputEntry");
    // The caret stands at 4, the end of the default "2003", with nothing selected, so typing
    // extends the default.
    EXPECT_EQ(entry->cursorPosition(), 4);
    EXPECT_FALSE(entry->hasSelectedText());  // typing adds to the default text
    SendKey(entry, Qt::Key_Return);
  });
  EXPECT_EQ(screen.InputRequester("ID-Nummer Formatierung", "Prefix", "2003"), "2003");
  EXPECT_EQ(title, "ID-Nummer Formatierung");
  EXPECT_EQ(prompt, "Prefix");

  // Escape, the cancel button and the close box each give nullopt: no answer.
  WhenModal([](QWidget* w) { SendKey(w, Qt::Key_Escape); });
  EXPECT_EQ(screen.InputRequester("T", "P", "2003"), std::nullopt);
  WhenModal([](QWidget* w) { w->findChild<QPushButton*>("InputCancel")->click(); });
  EXPECT_EQ(screen.InputRequester("T", "P", "2003"), std::nullopt);
  WhenModal([](QWidget* w) { w->close(); });  // the close box
  EXPECT_EQ(screen.InputRequester("T", "P", "2003"), std::nullopt);
  // An emptied entry is an answer, not a cancel.
  WhenModal([](QWidget* w) {
    w->findChild<QLineEdit*>("InputEntry")->clear();
    SendKey(w->findChild<QLineEdit*>("InputEntry"), Qt::Key_Return);
  });
  // An emptied entry confirmed with Return gives an empty string, not nullopt.
  EXPECT_EQ(screen.InputRequester("T", "P", "2003"), std::string());

  WhenModal([](QWidget* w) {
    w->findChild<QLineEdit*>("InputEntry")->setText(QString::fromUtf8("Käse"));
    w->findChild<QPushButton*>("InputOk")->click();
  });
  // The UTF-8 entry comes back as Windows-1252 bytes.
  EXPECT_EQ(screen.InputRequester("T", "P", ""), "K\xE4se");
}

TEST_F(QtScreenTest, IdFormatDialogReportsWidthAndChoiceOrCancel) {
  QString sample, title;
  WhenModal([&](QWidget* w) {
    title = w->windowTitle();
    EXPECT_EQ(w->findChild<QLabel*>("FormatSample")->text(), "Format: XYZ-001");
    auto* slider = w->findChild<QSlider*>("DigitsSlider");
    EXPECT_EQ(slider->minimum(), 2);
    EXPECT_EQ(slider->maximum(), 5);
    EXPECT_EQ(slider->value(), 3);
    // Moving the slider calls the sample function again with the new width; the label then shows
    // its text.
    slider->setValue(5);
    sample = w->findChild<QLabel*>("FormatSample")->text();
    w->findChild<QCheckBox*>("NewNumbersBox")->setChecked(true);
    w->findChild<QPushButton*>("StartFormattingButton")->click();
  });
  // The sample function appends the last w characters of "000001". The slider starts at width 3
  // ("XYZ-001") and gives "XYZ-00001" at width 5.
  IdFormatChoice c = screen.RunIdFormatDialog([](int w) { return "Format: XYZ-" + std::string("000001").substr(6 - w); });
  EXPECT_EQ(title, "ID Formatierung");
  EXPECT_EQ(sample, "Format: XYZ-00001");
  EXPECT_TRUE(c.started);
  EXPECT_EQ(c.width, 5);
  EXPECT_TRUE(c.newNumbers);

  // Escape ends the dialog without starting.
  WhenModal([](QWidget* w) { SendKey(w, Qt::Key_Escape); });
  c = screen.RunIdFormatDialog([](int) { return std::string("x"); });
  EXPECT_FALSE(c.started);
}

TEST_F(QtScreenTest, ProgressWindowLocksTheMainWindowAndWaitsForItsButton) {
  ShowWindow();
  // Opened with 0 as its step count; the checks show an empty, non-busy bar.
  screen.OpenProgressWindow("ID-Formatierung", 0);
  QWidget* w = screen.ProgressWindowWidget();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->windowTitle(), "Operation in progress...");
  EXPECT_EQ(w->size(), QSize(300, 141));
  EXPECT_TRUE(w->windowFlags() & Qt::WindowStaysOnTopHint);
  // The main window is disabled while the progress window is open and enabled again once it
  // closes.
  EXPECT_FALSE(screen.MainWindow()->isEnabled());
  auto* bar = w->findChild<QProgressBar*>("ProgressBar");
  EXPECT_EQ(bar->value(), 0);
  EXPECT_GT(bar->maximum(), bar->minimum());  // an empty bar, not a busy one
  EXPECT_EQ(screen.GetText(ProgressTextGadget), "Bitte warten...");
  EXPECT_EQ(screen.GetText(ProgressFrame), "ID-Formatierung");
  EXPECT_FALSE(screen.IsEnabled(ProgressCloseButton));
  // 5 is beyond the window's 0 steps, which gives a full bar.
  screen.SetProgressBar(5);
  EXPECT_EQ(bar->value(), bar->maximum());  // beyond the steps: a full bar
  screen.SetProgressText("Formatiere 12 IDs...");

  bool enabledWhileWaiting = false;
  QString textWhileWaiting;
  // The timer fires while CloseProgressWindow waits. The close button is disabled before the wait
  // and must be enabled during it; clicking it ends the wait.
  QTimer::singleShot(20, [&] {
    auto* button = w->findChild<QPushButton*>("ProgressCloseButton");
    enabledWhileWaiting = button->isEnabled();
    textWhileWaiting = w->findChild<QLabel*>("ProgressText")->text();
    button->click();
  });
  // With true the call returns only after the close button is clicked; afterwards the window is
  // gone.
  screen.CloseProgressWindow(ProgressWindowId, true);
  EXPECT_TRUE(enabledWhileWaiting);
  EXPECT_EQ(textWhileWaiting, "Formatiere 12 IDs...");  // a short text as it is
  EXPECT_EQ(screen.ProgressWindowWidget(), nullptr);
  EXPECT_TRUE(screen.MainWindow()->isEnabled());
}

// "Abbrechen" is offered while the work runs: a click or Escape there is
// what the work hears at its next step; at the final wait only the close
// button is left.
TEST_F(QtScreenTest, TheProgressWindowsAbbrechenStopsTheWork) {
  ShowWindow();
  // Runs twice, cancelling once by click and once by Escape. Each pass opens and closes its own
  // window.
  for (const bool byKey : {false, true}) {
    SCOPED_TRACE(byKey ? "Escape" : "click");
    screen.OpenProgressWindow("Daten-Import (LVX)", 100);
    QWidget* w = screen.ProgressWindowWidget();
    auto* cancel = w->findChild<QPushButton*>("ProgressCancelButton");
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(cancel->text(), "Abbrechen");
    EXPECT_TRUE(cancel->isEnabled());
    EXPECT_TRUE(cancel->isVisible());
    EXPECT_FALSE(screen.ProgressCancelled());
    // Handling events alone does not count as cancelling.
    screen.PumpEvents();
    EXPECT_FALSE(screen.ProgressCancelled());
    if (byKey) SendKey(w, Qt::Key_Escape);
    else cancel->click();
    // The cancel takes effect at once, without a further event pass.
    EXPECT_TRUE(screen.ProgressCancelled());
    EXPECT_FALSE(cancel->isEnabled());  // once is enough

    // Both flags start opposite to what the checks expect, so a timer that never fired fails them.
    bool cancelWhileWaiting = true, closeWhileWaiting = false;
    QTimer::singleShot(20, [&] {
      cancelWhileWaiting = cancel->isEnabled();
      auto* close = w->findChild<QPushButton*>("ProgressCloseButton");
      closeWhileWaiting = close->isEnabled();
      close->click();
    });
    screen.CloseProgressWindow(ProgressWindowId, true);
    EXPECT_FALSE(cancelWhileWaiting);
    EXPECT_TRUE(closeWhileWaiting);
    // Closing the window resets the cancelled answer.
    EXPECT_FALSE(screen.ProgressCancelled());  // the window is gone, and its answer with it
  }
  // A new window starts afresh, and its final wait offers no "Abbrechen".
  screen.OpenProgressWindow("Daten-Export", 3);
  EXPECT_FALSE(screen.ProgressCancelled());
  QWidget* w = screen.ProgressWindowWidget();
  bool cancelWhileWaiting = true;
  QTimer::singleShot(20, [&] {
    cancelWhileWaiting = w->findChild<QPushButton*>("ProgressCancelButton")->isEnabled();
    w->findChild<QPushButton*>("ProgressCloseButton")->click();
  });
  screen.CloseProgressWindow(ProgressWindowId, true);
  EXPECT_FALSE(cancelWhileWaiting);
}

TEST_F(QtScreenTest, ALongProgressTextKeepsItsStartAndEnd) {
  screen.OpenProgressWindow("Export", 3);
  // The text is too long for the label's width.
  const std::string text = " 100000 Datens\xE4tze exportiert nach /home/anna/Dokumente/Sicherungen/Lorvik-Backup.LVX";
  screen.SetProgressText(text);
  auto* label = screen.ProgressWindowWidget()->findChild<QLabel*>("ProgressText");
  // The label is shortened in the middle so it fits its contents rectangle; the full text stays
  // readable as the tooltip.
  EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->contentsRect().width());
  EXPECT_TRUE(label->text().startsWith(" 100000 Datens"));
  EXPECT_TRUE(label->text().endsWith("Backup.LVX"));
  EXPECT_EQ(label->toolTip(), ToQt(text));
  // false closes at once, without waiting for the close button.
  screen.CloseProgressWindow(ProgressWindowId, false);
}

TEST_F(QtScreenTest, ButtonsMenusCloseAndHeaderClicksReachTheProgram) {
  ShowWindow();
  FillRows(3);
  Settle();
  sink.events.clear();
  // Five inputs in this order: a button click, a menu-bar item, a popup item, the window's close
  // request, and a click on header section 1.
  qobject_cast<QAbstractButton*>(screen.GadgetWidget(SaveButton))->click();
  screen.MenuAction(MenuEnd)->trigger();
  screen.MenuAction(PopupEdit)->trigger();
  screen.MainWindow()->close();
  QHeaderView* h = ListView()->header();
  // The click lands 10 pixels into section 1, halfway down the header.
  const QPoint at(h->sectionViewportPosition(1) + 10, h->height() / 2);
  QMouseEvent press(QEvent::MouseButtonPress, at, h->viewport()->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(h->viewport(), &press);
  QMouseEvent release(QEvent::MouseButtonRelease, at, h->viewport()->mapToGlobal(at), Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(h->viewport(), &release);
  Settle();
  const auto got = sink.Significant();
  // The events arrive in the order of the inputs; the header click carries its section number, 1.
  ASSERT_EQ(got.size(), 5u);
  EXPECT_EQ(got[0].kind, EventKind::Gadget);
  EXPECT_EQ(got[0].number, SaveButton);
  EXPECT_EQ(got[1].kind, EventKind::Menu);
  EXPECT_EQ(got[1].number, MenuEnd);
  EXPECT_EQ(got[2].kind, EventKind::Menu);
  EXPECT_EQ(got[2].number, PopupEdit);
  EXPECT_EQ(got[3].kind, EventKind::Close);
  EXPECT_EQ(got[4].kind, EventKind::HeaderClick);
  EXPECT_EQ(got[4].number, 1);
  EXPECT_TRUE(screen.MainWindow()->isVisible());  // the program decides about closing
}

TEST_F(QtScreenTest, ARightClickInTheEmptyStructureTreeAsksForThePopup) {
  ShowWindow();
  // The list is hidden, the tree is shown and then emptied, so the right click hits no item.
  screen.Show(RecordList, false);
  screen.Show(RecordTree, true);
  screen.TreeClear(RecordTree);
  Settle();
  sink.events.clear();
  auto* t = static_cast<QTreeWidget*>(screen.GadgetWidget(RecordTree));
  const QPoint at(20, 20);
  // The context menu event goes straight to the tree's viewport, where a right click arrives.
  QContextMenuEvent menu(QContextMenuEvent::Mouse, at, t->viewport()->mapToGlobal(at));
  QApplication::sendEvent(t->viewport(), &menu);
  Settle();
  auto got = sink.Significant();
  // Only the first event is checked: a Gadget RightClick event naming the tree.
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got[0].kind, EventKind::Gadget);
  EXPECT_EQ(got[0].number, RecordTree);
  EXPECT_EQ(got[0].type, RightClick);
}

TEST_F(QtScreenTest, ListRowsAnswerDoubleClickEnterAndRightClick) {
  ShowWindow();
  FillRows(3);
  Settle();
  sink.events.clear();
  QTreeView* v = ListView();
  // The right click lands in row 1, column 1.
  const QRect r = v->visualRect(v->model()->index(1, 1));
  const QPoint at = r.center();
  QMouseEvent press(QEvent::MouseButtonPress, at, v->viewport()->mapToGlobal(at), Qt::RightButton,
                    Qt::RightButton, Qt::NoModifier);
  QApplication::sendEvent(v->viewport(), &press);
  QContextMenuEvent menu(QContextMenuEvent::Mouse, at, v->viewport()->mapToGlobal(at));
  QApplication::sendEvent(v->viewport(), &menu);
  QMouseEvent release(QEvent::MouseButtonRelease, at, v->viewport()->mapToGlobal(at), Qt::RightButton,
                      Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(v->viewport(), &release);
  Settle();
  // The right click makes row 1 current before the program hears it, so the popup acts on that
  // row.
  EXPECT_EQ(screen.ListCurrentRow(RecordList), 1);
  auto got = sink.Significant();
  // The program hears a RightClick on the list and then a separate RightRelease.
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].kind, EventKind::Gadget);
  EXPECT_EQ(got[0].number, RecordList);
  EXPECT_EQ(got[0].type, RightClick);
  EXPECT_EQ(got[1].kind, EventKind::RightRelease);

  sink.events.clear();
  // The signal is emitted directly rather than built from mouse events. Return on the focused list
  // must then give the same DoubleClick event.
  emit v->doubleClicked(v->model()->index(1, 0));
  v->setFocus();
  SendKey(v, Qt::Key_Return);
  Settle();
  got = sink.Significant();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].number, RecordList);
  EXPECT_EQ(got[0].type, DoubleClick);
  EXPECT_EQ(got[1].number, RecordList);
  EXPECT_EQ(got[1].type, DoubleClick);
}

TEST_F(QtScreenTest, KeysEnterAndMainMinusArriveAfterTheFieldHasTheCharacter) {
  ShowWindow();
  std::string idAtMinus;
  // Reads the ID field at the moment event 189 is delivered, to show the field's text is already
  // updated.
  sink.onDeliver = [&](const Event& e) {
    if (e.kind == EventKind::Key && e.number == 189) idAtMinus = screen.GetText(IdField);
  };
  screen.Focus(IdField);
  QWidget* id = screen.GadgetWidget(IdField);
  // Four keys, each with its character: '2', the main minus, the keypad minus, then Return.
  SendKey(id, Qt::Key_2, Qt::NoModifier, "2");
  SendKey(id, Qt::Key_Minus, Qt::NoModifier, "-");
  SendKey(id, Qt::Key_Minus, Qt::KeypadModifier, "-");
  SendKey(id, Qt::Key_Return);
  Settle();
  const auto got = sink.Significant();
  // Only two Key events come, 189 and then 13; the digit and the keypad minus make none, though
  // both minus signs are typed.
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].kind, EventKind::Key);
  EXPECT_EQ(got[0].number, 189);
  EXPECT_EQ(got[1].kind, EventKind::Key);
  EXPECT_EQ(got[1].number, 13);
  EXPECT_EQ(idAtMinus, "2--");  // by then both minus signs stand in the field
  EXPECT_EQ(screen.GetText(IdField), "2--");
}

TEST_F(QtScreenTest, DoubleClickOnAWebAddressInTheContentEditorIsALinkEvent) {
  ShowWindow();
  screen.SetText(ContentEditor, "Siehe https://example.org/a_b, dann mehr");
  Settle();
  sink.events.clear();
  auto* e = qobject_cast<QTextEdit*>(screen.GadgetWidget(ContentEditor));
  QTextCursor c(e->document());
  // Position 12 lies inside the address, which starts at 6.
  c.setPosition(12);
  const QPoint at = e->cursorRect(c).center();
  QMouseEvent dbl(QEvent::MouseButtonDblClick, at, e->viewport()->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                  Qt::NoModifier);
  QApplication::sendEvent(e->viewport(), &dbl);
  Settle();
  const auto got = sink.Significant();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].kind, EventKind::LinkActivated);
  // The event's text is the address without the comma after it.
  EXPECT_EQ(got[0].text, "https://example.org/a_b");
}

TEST_F(QtScreenTest, NothingReachesTheProgramWhileAModalPieceRuns) {
  ShowWindow();
  Settle();
  sink.events.clear();
  WhenModal([&](QWidget* w) {
    // A button clicked while the box is open must not reach the program, neither then nor after
    // the box closes.
    qobject_cast<QAbstractButton*>(screen.GadgetWidget(SaveButton))->click();
    Settle();
    SendKey(w, Qt::Key_Return);
  });
  screen.DisplayMessage("Lorvik", "Hinweis", 64);
  Settle();
  EXPECT_TRUE(sink.Significant().empty());
}

TEST_F(QtScreenTest, TheLoopEndsWhenTheProgramAsksForIt) {
  ShowWindow();
  // Tells the sink to ask for the end after the next event it receives; the timer supplies that
  // event by clicking the New button once the loop runs.
  sink.exitAfterNext = true;
  QTimer::singleShot(0, [&] { qobject_cast<QAbstractButton*>(screen.GadgetWidget(NewButton))->click(); });
  EXPECT_EQ(screen.Run(), 0);
  ASSERT_FALSE(sink.events.empty());
  EXPECT_EQ(sink.Significant().back().number, NewButton);
  // A second Run returns 0 at once, without waiting for another event.
  EXPECT_EQ(screen.Run(), 0);  // already decided: returns at once
}

TEST_F(QtScreenTest, FontsComboOptionsAndStates) {
  screen.SetFont(ContentEditor, {"Courier New", 9});
  EXPECT_EQ(screen.GadgetWidget(ContentEditor)->font().pointSize(), 9);
  // The face that actually draws: a monospace stand-in, not a proportional fallback.
  EXPECT_TRUE(QFontInfo(screen.GadgetWidget(ContentEditor)->font()).fixedPitch());
  for (const char* f : {"ID", "AUTHOR", "TITLE", "SYNOPSIS"}) screen.ComboAdd(CategoryCombo, f);
  // States index the combo's entries from 0, so state 1 is "AUTHOR".
  screen.SetState(CategoryCombo, 1);
  EXPECT_EQ(screen.GetState(CategoryCombo), 1);
  EXPECT_EQ(screen.GetText(CategoryCombo), "AUTHOR");
  screen.SetState(AndOption, 1);
  EXPECT_EQ(screen.GetState(AndOption), 1);
  // Setting OrOption clears AndOption, so at most one of the two is set.
  screen.SetState(OrOption, 1);
  EXPECT_EQ(screen.GetState(AndOption), 0);
  EXPECT_EQ(screen.GetState(OrOption), 1);
  // A gadget with no state answers -1.
  EXPECT_EQ(screen.GetState(RecordTree), -1);
  screen.Enable(OpenButton, false);
  EXPECT_FALSE(screen.IsEnabled(OpenButton));
  screen.Show(RecordTree, true);
  EXPECT_TRUE(screen.IsVisible(RecordTree));
}

TEST(QtPictures, PicturesHaveTheirTableSizesAndTheRowImagesLookRight) {
  // Every picture in the table renders at the table's width and height.
  for (const PictureRow& p : Pictures()) {
    const QPixmap pm = qt::RenderPicture(p.picture);
    EXPECT_EQ(pm.size(), QSize(p.width, p.height)) << p.picture;
  }
  const QImage link = qt::RenderPicture(PictureLink).toImage();
  // One pixel on the link picture's rim must be clearly blue.
  const QColor rim = link.pixelColor(8, 14);
  EXPECT_GT(rim.blue(), 150);
  EXPECT_LT(rim.red(), 100);
  const QImage blank = qt::RenderPicture(PictureBlank).toImage();
  // Every pixel of the blank picture is fully transparent.
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) ASSERT_EQ(blank.pixelColor(x, y).alpha(), 0);
  // A word picture carries ink on its right half: the word is there.
  const QImage save = qt::RenderPicture(PictureSave).toImage();
  int ink = 0;
  for (int y = 0; y < save.height(); ++y)
    for (int x = 40; x < save.width(); ++x) ink += save.pixelColor(x, y).alpha() > 128;
  EXPECT_GT(ink, 20);
}

TEST(QtText, WebAddressesAreFoundWithoutClosingPunctuation) {
  const QString t = "a http://x.org/p?q=1. www.lorvik.de, (mailto:me@x.org) ftp://f.org/a b https:// file:///etc/x";
  const auto found = qt::FindWebAddresses(t);
  ASSERT_EQ(found.size(), 4u);  // local files are no web addresses
  EXPECT_EQ(t.mid(found[0].first, found[0].second), "http://x.org/p?q=1");
  EXPECT_EQ(t.mid(found[1].first, found[1].second), "www.lorvik.de");
  EXPECT_EQ(t.mid(found[2].first, found[2].second), "mailto:me@x.org");
  EXPECT_EQ(t.mid(found[3].first, found[3].second), "ftp://f.org/a");
  // "www" counts only where it starts a word.
  EXPECT_TRUE(qt::FindWebAddresses("awww.x nowww").empty());
}

TEST(QtText, FilePatternsBecomeQtFilters) {
  // Each description is paired with its patterns. Patterns joined by ';' are shown space-separated
  // in parentheses, and "*.*" becomes "*". A description that already ends in its parentheses gets
  // no second pair.
  EXPECT_EQ(qt::QtFileFilter("Lorvik Backup (*.lvx)|*.lvx|CSV|*.csv;*.txt|Alle Dateien|*.*"),
            "Lorvik Backup (*.lvx);;CSV (*.csv *.txt);;Alle Dateien (*)");
}

TEST(QtText, RoundTripKeepsEveryByte) {
  std::string all;
  // Every byte from 1 to 255 except CR and LF must survive ToQt and FromQt unchanged. The line
  // break is checked on its own as a CRLF pair.
  for (int b = 1; b < 256; ++b)
    if (b != '\r' && b != '\n') all.push_back(static_cast<char>(b));
  EXPECT_EQ(FromQt(ToQt(all)), all);
  EXPECT_EQ(FromQt(ToQt("a\r\nb")), "a\r\nb");
}

}  // namespace
}  // namespace lorvik::test

#include "ui/qt/QtPlatform.h"

namespace lorvik::test {
namespace {
TEST(QtPlatformTest, ClipboardCarriesWindows1252TextWithCrLf) {
  QtPlatform platform;
  // The platform takes Windows-1252 with CRLF; the system clipboard holds the Unicode text with a
  // single line break, and reading it back restores the bytes and the CRLF.
  ASSERT_TRUE(platform.SetClipboardText("Zeile \xE4\r\nzwei"));
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromUtf8("Zeile ä\nzwei"));
  EXPECT_EQ(platform.ClipboardText(), "Zeile \xE4\r\nzwei");
  // Opening with empty arguments fails.
  EXPECT_FALSE(platform.ShellOpen("", ""));
}
}  // namespace
}  // namespace lorvik::test

namespace lorvik::test {
namespace {

// The question for a name the export completes is the requester's own, in the
// toolkit's German, under the requester's title; only Yes replaces.
TEST_F(QtScreenTest, ReplaceQuestionIsTheRequestersOwnInGermanAndOnlyYesReplaces) {
  // The German texts must be installed first, so the box's question comes in German.
  ASSERT_TRUE(qt::InstallGermanTexts());
  // Runs once answering No and once answering Yes; ConfirmReplace must return the answer given.
  for (const bool yes : {false, true}) {
    QString caption, text;
    WhenModal([&](QWidget* w) {
      auto* box = qobject_cast<QMessageBox*>(w);
      ASSERT_NE(box, nullptr);
      caption = box->windowTitle();
      text = box->text();
      box->button(yes ? QMessageBox::Yes : QMessageBox::No)->click();
    });
    EXPECT_EQ(screen.ConfirmReplace("Datenbank Export", "/tmp/Sicherung/b.LVX"), yes);
    EXPECT_EQ(caption, "Datenbank Export");
    // Only the file name is named in the question, not its folder.
    EXPECT_EQ(text, QString::fromUtf8("Die Datei b.LVX existiert bereits.\nSoll sie \xC3\xBC" "berschrieben werden?"));
  }
  // Escape is no.
  WhenModal([](QWidget* w) { SendKey(w, Qt::Key_Escape); });
  // Escape answers no.
  EXPECT_FALSE(screen.ConfirmReplace("Datenbank Export", "/tmp/b.LVX"));
}

}  // namespace
}  // namespace lorvik::test
