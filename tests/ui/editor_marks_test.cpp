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
#include <QTextEdit>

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

}  // namespace
}  // namespace lorvik::test
