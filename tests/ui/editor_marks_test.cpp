// The "@ID:" marks of the content editor on the offscreen platform, with the
// program's own commands: a mark is a property of the text, so selecting,
// copying, "Einfügen" and the "ID-Liste" pick leave the text marked exactly as
// loading it marks it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QMouseEvent>
#include <QTextBlock>
#include <QImage>
#include <QTextEdit>
#include <QTextLayout>

#include "QtTestSupport.h"
#include "context/Window.h"
#include "fakes/TestApp.h"
#include "records/Record.h"
#include "shell/Shell.h"
#include "ui/qt/EditorLinks.h"
#include "ui/qt/MarkedEditor.h"
#include "ui/qt/QtScreen.h"

namespace lorvik::test {
namespace {

// "a " then the mark at 2..5; the line break at 16; the second mark at 17..20.
const char kText[] = "a @ID:2003-001 b\r\n@ID:2003-002 c";
const std::vector<int> kLoadedMarks = {2, 3, 4, 5, 17, 18, 19, 20};
// The same with " @ID:2003-001" appended: its mark at 32..35.
const std::vector<int> kAppendedMarks = {2, 3, 4, 5, 17, 18, 19, 20, 32, 33, 34, 35};

class EditorMarksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    screen.BuildMainWindow(kWindowTitle);
    screen.ShowMainWindow();
    Settle();
    t.Put("2003-002", "Zweiter", "Bea", "", "", kText);
    ShowRecord(app, "2003-002");
  }
  void TearDown() override { Settle(); }

  QTextEdit* Content() { return qobject_cast<QTextEdit*>(screen.GadgetWidget(ContentEditor)); }
  // The positions of the characters that carry the link mark.
  std::vector<int> Marked() {
    std::vector<int> out;
    for (const qt::MarkRange& r : dynamic_cast<qt::MarkedEditor*>(Content())->Marks().All())
      for (int at = r.from; at < r.to; ++at) out.push_back(at);
    return out;
  }
  QPoint PointOf(int position) {
    QTextCursor c(Content()->document());
    c.setPosition(position);
    return Content()->cursorRect(c).center();
  }
  void Mouse(QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
    QWidget* v = Content()->viewport();
    QMouseEvent e(type, at, v->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(v, &e);
  }

  RecordingSink sink;
  QtScreen screen{&sink};
  TestApp t;
  App app{screen, t.platform, t.db, t.clock, {}};
};

TEST_F(EditorMarksTest, LoadingMarksTheFourCharactersOfEveryReference) {
  EXPECT_EQ(screen.GetText(ContentEditor), kText);
  EXPECT_EQ(Marked(), kLoadedMarks);
}

TEST_F(EditorMarksTest, AllMarksOfATextAreOneChangeOfTheDocument) {
  // One change: one layout of the paragraph and one run of the address
  // highlighter, however many references the text holds.
  int changes = 0;  // the changes that bring characters (emptying the editor brings none)
  QObject::connect(Content()->document(), &QTextDocument::contentsChange,
                   [&](int, int, int added) { changes += added > 0 ? 1 : 0; });
  SetMarkedText(app, ContentEditor, "@ID:1 @ID:2\r\n@ID:3 @ID:4 @ID:5");
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(Marked(), (std::vector<int>{0, 1, 2, 3, 6, 7, 8, 9, 12, 13, 14, 15, 18, 19, 20, 21, 24, 25, 26, 27}));
}

TEST_F(EditorMarksTest, SelectingByKeyboardOrMouseAndCopyingLeaveEveryMark) {
  QTextEdit* e = Content();
  e->setFocus();
  QTextCursor start(e->document());
  e->setTextCursor(start);
  for (int i = 0; i < 30; ++i) SendKey(e, Qt::Key_Right, Qt::ShiftModifier);
  EXPECT_EQ(e->textCursor().selectionEnd(), 30);
  EXPECT_EQ(Marked(), kLoadedMarks);
  // Backwards over the second mark, starting inside it.
  QTextCursor inside(e->document());
  inside.setPosition(19);
  e->setTextCursor(inside);
  for (int i = 0; i < 10; ++i) SendKey(e, Qt::Key_Left, Qt::ShiftModifier);
  EXPECT_EQ(Marked(), kLoadedMarks);

  // Dragging from the first character over both marks.
  Mouse(QEvent::MouseButtonPress, PointOf(0), Qt::LeftButton);
  for (int at : {3, 5, 8, 18, 25}) Mouse(QEvent::MouseMove, PointOf(at), Qt::LeftButton);
  Mouse(QEvent::MouseButtonRelease, PointOf(25), Qt::NoButton);
  EXPECT_TRUE(e->textCursor().hasSelection());
  EXPECT_EQ(Marked(), kLoadedMarks);

  e->copy();
  EXPECT_EQ(Marked(), kLoadedMarks);
  EXPECT_EQ(screen.GetText(ContentEditor), kText);
}

TEST_F(EditorMarksTest, EinfuegenMarksTheWholeTextAsALoadDoes) {
  t.platform.clipboard = " @ID:2003-001";
  Turn(app, Event{EventKind::Menu, EditorPaste, PlainClick, {}});
  EXPECT_EQ(screen.GetText(ContentEditor), std::string(kText) + " @ID:2003-001");
  EXPECT_EQ(Marked(), kAppendedMarks);
}

TEST_F(EditorMarksTest, TheIdListPickMarksTheWholeTextAsALoadDoes) {
  WhenModal([&](QWidget*) {
    auto* entry = qobject_cast<QLineEdit*>(screen.GadgetWidget(ValueEntryField));
    ASSERT_NE(entry, nullptr);
    entry->setText("2003-001");
    SendKey(entry, Qt::Key_Return);
  });
  Turn(app, Event{EventKind::Gadget, IdListButton, PlainClick, {}});
  EXPECT_EQ(screen.GetText(ContentEditor), std::string(kText) + " @ID:2003-001");
  EXPECT_EQ(Marked(), kAppendedMarks);
}

TEST_F(EditorMarksTest, MarksAddNoPiecesToTheParagraphTheyStandIn) {
  // A mark as a format of its own would cut the paragraph into pieces that
  // are each laid out and shaped alone: with thousands of marks on a line,
  // opening the record took minutes.
  SetMarkedText(app, ContentEditor, "@ID:1 @ID:2 @ID:3 und www.example.org");
  Settle();
  const QTextBlock block = Content()->document()->begin();
  int fragments = 0;
  for (auto it = block.begin(); !it.atEnd(); ++it) ++fragments;
  EXPECT_EQ(fragments, 1);
  // The address highlighter still finds its address, and leaves the marks.
  ASSERT_EQ(block.layout()->formats().size(), 1);
  EXPECT_EQ(block.layout()->formats()[0].start, 22);
  EXPECT_EQ(Marked(), (std::vector<int>{0, 1, 2, 3, 6, 7, 8, 9, 12, 13, 14, 15}));
}

TEST_F(EditorMarksTest, MarksFollowTheTextThroughTypingDeletingUndoAndRedo) {
  QTextEdit* e = Content();
  e->setFocus();
  QTextCursor c(e->document());
  e->setTextCursor(c);
  SendKey(e, Qt::Key_X, Qt::NoModifier, "x");  // before everything: the marks move on
  EXPECT_EQ(Marked(), (std::vector<int>{3, 4, 5, 6, 18, 19, 20, 21}));
  c.setPosition(18);
  c.setPosition(22, QTextCursor::KeepAnchor);  // the second "@ID:"
  e->setTextCursor(c);
  SendKey(e, Qt::Key_Delete);
  EXPECT_EQ(Marked(), (std::vector<int>{3, 4, 5, 6}));
  c.setPosition(5);  // inside the first mark: what is typed there is plain
  e->setTextCursor(c);
  SendKey(e, Qt::Key_Y, Qt::NoModifier, "y");
  EXPECT_EQ(Marked(), (std::vector<int>{3, 4, 6, 7}));
  SendKey(e, Qt::Key_Z, Qt::ControlModifier);  // the "y" undone
  EXPECT_EQ(Marked(), (std::vector<int>{3, 4, 5, 6}));
  SendKey(e, Qt::Key_Z, Qt::ControlModifier);  // the deletion undone: its mark is back
  EXPECT_EQ(Marked(), (std::vector<int>{3, 4, 5, 6, 18, 19, 20, 21}));
  SendKey(e, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);  // redone
  EXPECT_EQ(Marked(), (std::vector<int>{3, 4, 5, 6}));
  SendKey(e, Qt::Key_Z, Qt::ControlModifier);
  SendKey(e, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(screen.GetText(ContentEditor), kText);
  EXPECT_EQ(Marked(), kLoadedMarks);
}

TEST_F(EditorMarksTest, MarksAreDrawnInTheLinkColourAndUnderlined) {
  // "a @ID:2003-001 b": the mark at 2..5 is drawn like a link, the ID after
  // it like the rest of the text; selected, the mark keeps its underline in
  // the selection's colours.
  QTextEdit* e = Content();
  e->clearFocus();
  Settle();
  auto span = [&](int from, int to) {
    const QRect line = e->cursorRect(QTextCursor(e->document()));  // the first line's top and height
    QTextCursor c(e->document());
    c.setPosition(from);
    const int x1 = e->cursorRect(c).center().x();
    c.setPosition(to);
    const int x2 = e->cursorRect(c).center().x();
    return QRect(x1 + 1, line.top(), x2 - x1 - 1, line.height());
  };
  auto look = [&](QRect r, QColor ink) {
    const QImage shot = e->viewport()->grab().toImage();
    int inked = 0, fullRows = 0;
    for (int y = r.top(); y <= r.bottom(); ++y) {
      int row = 0;
      for (int x = r.left(); x <= r.right(); ++x) {
        const QColor p = shot.pixelColor(x, y);
        const bool near = std::abs(p.red() - ink.red()) < 40 && std::abs(p.green() - ink.green()) < 40 &&
                          std::abs(p.blue() - ink.blue()) < 40;
        inked += near;
        row += near;
      }
      fullRows += row == r.width();
    }
    return std::pair{inked, fullRows};
  };
  const QColor link(0, 0, 0xEE), plain = e->palette().color(QPalette::Text);
  const auto [markInk, markLines] = look(span(2, 6), link);
  EXPECT_GT(markInk, 10);
  EXPECT_GE(markLines, 1);  // the underline
  EXPECT_EQ(look(span(2, 6), plain).first, 0);
  EXPECT_EQ(look(span(6, 14), link).first, 0);
  EXPECT_GT(look(span(6, 14), plain).first, 10);

  screen.SelectText(ContentEditor, 0, 8);
  Settle();
  const QColor selected = e->palette().color(QPalette::Inactive, QPalette::HighlightedText);
  EXPECT_EQ(look(span(2, 6), link).first, 0);
  EXPECT_GE(look(span(2, 6), selected).second, 1);
}

}  // namespace
}  // namespace lorvik::test
