// The version window on the offscreen platform: the list, the chosen version's
// sheet with its changed lines marked, and what its two buttons answer.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTreeWidget>

#include "QtTestSupport.h"
#include "ui/qt/QtScreen.h"
#include "ui/qt/Toolkit.h"
#include "ui/qt/VersionWindow.h"

namespace lorvik::test {
namespace {

const std::vector<std::string> kColumns{"Ersetzt am", "Anlass", "Titel", "Gr\xF6\xDF" "e"};
const std::vector<VersionEntry> kVersions{
    {{"06.05.2004 07:08:09", "Speichern", "Neuer Titel", "54 Bytes"}, "Kopf\r\nNeuer Titel\r\nText", {1}},
    {{"20.06.2003 14:30:05", "Import", "Alter Titel", "40 Bytes"}, "Kopf\r\nAlter Titel\r\nAlter Text", {1, 2}},
};

struct VersionWindowTest : ::testing::Test {
  void SetUp() override { qt::PrepareToolkit(); }
  void TearDown() override { Settle(); }
  // Reads back which lines are marked by taking the block number of each extra selection's cursor.
  static std::vector<int> MarkedLines(QPlainTextEdit* sheet) {
    std::vector<int> lines;
    for (const QTextEdit::ExtraSelection& s : sheet->extraSelections()) lines.push_back(s.cursor.blockNumber());
    return lines;
  }
};

TEST_F(VersionWindowTest, ListsTheVersionsAndShowsTheChosenOnesSheetWithItsMarks) {
  VersionWindow w(nullptr, "Fr\xFChere Fassungen: [2003-005]", kColumns, kVersions, {"Courier New", 9},
                  QFont("Tahoma", 8));
  EXPECT_EQ(w.windowTitle(), QStringLiteral("Fr\u00FChere Fassungen: [2003-005]"));
  QTreeWidget* list = w.List();
  ASSERT_EQ(list->topLevelItemCount(), 2);
  EXPECT_EQ(list->headerItem()->text(3), QStringLiteral("Gr\u00F6\u00DFe"));
  EXPECT_EQ(list->topLevelItem(1)->text(1), QStringLiteral("Import"));
  EXPECT_EQ(list->currentItem(), list->topLevelItem(0));  // the newest is shown first
  EXPECT_EQ(w.Sheet()->toPlainText(), QStringLiteral("Kopf\nNeuer Titel\nText"));
  EXPECT_EQ(MarkedLines(w.Sheet()), std::vector<int>{1});
  EXPECT_TRUE(w.Sheet()->isReadOnly());
  list->setCurrentItem(list->topLevelItem(1));
  EXPECT_EQ(w.Sheet()->toPlainText(), QStringLiteral("Kopf\nAlter Titel\nAlter Text"));
  EXPECT_EQ(MarkedLines(w.Sheet()), (std::vector<int>{1, 2}));
  EXPECT_EQ(w.LoadButton()->text(), QStringLiteral("In den Editor laden"));
  EXPECT_EQ(w.CloseButton()->text(), QStringLiteral("Schlie\u00DFen"));
}

TEST_F(VersionWindowTest, TheButtonsAnswerTheChosenVersionOrNone) {
  // The load button answers the chosen row's index and close answers -1, whatever row is chosen.
  struct Case {
    int row;          // the version chosen in the list
    const char* button;
    int answer;
  } cases[] = {{1, "LoadVersionButton", 1}, {0, "LoadVersionButton", 0}, {1, "CloseVersionsButton", -1}};
  for (const Case& c : cases) {
    RecordingSink sink;
    QtScreen screen{&sink};
    screen.BuildMainWindow("Lorvik");
    // The handler is set up before RunVersionWindow so it acts on the window that call opens,
    // choosing the row before clicking.
    WhenModal([&](QWidget* w) {
      auto* list = w->findChild<QTreeWidget*>("VersionList");
      list->setCurrentItem(list->topLevelItem(c.row));
      w->findChild<QPushButton*>(c.button)->click();
    });
    // The streamed button name and row identify which case failed.
    EXPECT_EQ(screen.RunVersionWindow("Fr\xFChere Fassungen: [2003-005]", kColumns, kVersions, {"Courier New", 9}),
              c.answer)
        << c.button << " " << c.row;
  }
}

}  // namespace
}  // namespace lorvik::test
