// "Frühere Fassungen…" on the fakes: what the version window is given, and what
// "In den Editor laden" puts into the editor.
#include <gtest/gtest.h>

#include "context/Window.h"
#include "exchange/RecordVersions.h"
#include "fakes/TestApp.h"
#include "records/Record.h"
#include "records/Save.h"

using namespace lorvik;
using namespace lorvik::test;

namespace {

struct VersionsTest : ::testing::Test {
  TestApp t;
  FakeScreen& s = t.screen;
  App& app = t.app;
  VersionsTest() {
    t.RemoveWelcome();
    t.Put("2003-005", "Alter Titel", "Autor", "Wort", "Quelle", "Zeile 1\r\nZeile 2");
    ShowRecord(app, "2003-005");
    t.clock.now = {2004, 5, 6, 7, 8, 9};
    s.G(TitleField).text = "Neuer Titel";
    s.G(ContentEditor).text = "Zeile 1\r\nZeile 2 neu";
    SaveRecord(app, "2003-005");
    s.messages.clear();
  }
};

}  // namespace

TEST(ChangedLines, MarksTheLinesTheCurrentTextDoesNotHave) {
  struct Case {
    const char* version;
    const char* current;
    std::vector<int> changed;
  } cases[] = {
      {"a\r\nb\r\nc", "a\r\nb\r\nc", {}},
      {"a\r\nb\r\nc", "a\r\nB\r\nc", {1}},
      {"a\r\nb\r\nc", "a\r\nc", {1}},            // a line the current text lost
      {"a\r\nc", "a\r\nb\r\nc", {}},             // a line the current text gained is not in the version
      {"x\r\na\r\nb", "a\r\nb\r\ny", {0}},
      {"a", "", {0}},
  };
  for (const Case& c : cases) EXPECT_EQ(ChangedLines(c.version, c.current), c.changed) << c.version;
}

TEST_F(VersionsTest, TheWindowListsTheVersionsWithTheirSheets) {
  s.G(TitleField).text = "Dritter Titel";
  SaveRecord(app, "2003-005");
  ShowRecordVersions(app, "2003-005");
  ASSERT_EQ(s.versionWindows.size(), 1u);
  const FakeScreen::VersionWindowLog& w = s.versionWindows[0];
  EXPECT_EQ(w.caption, "Fr\xFChere Fassungen: [2003-005]");
  EXPECT_EQ(w.columns, (std::vector<std::string>{"Ersetzt am", "Anlass", "Titel", "Gr\xF6\xDF" "e"}));
  EXPECT_FALSE(w.mainEnabled);
  EXPECT_TRUE(s.windowEnabled[MainWindowId]);  // enabled again afterwards
  ASSERT_EQ(w.versions.size(), 2u);
  // Newest first; the size counts the six texts' bytes.
  EXPECT_EQ(w.versions[0].cells,
            (std::vector<std::string>{"06.05.2004 07:08:09", "Speichern", "Neuer Titel", "54 Bytes"}));
  EXPECT_EQ(w.versions[1].cells[2], "Alter Titel");
  const std::string& sheet = w.versions[1].sheet;
  EXPECT_NE(sheet.find(" Titel\t\t: Alter Titel\r\n"), std::string::npos);
  EXPECT_NE(sheet.find("Zeile 1\r\nZeile 2"), std::string::npos);
  // Line 4 is the title, the last line the second line of the text; the
  // current record has neither.
  EXPECT_EQ(w.versions[1].changedLines, (std::vector<int>{4, 14}));
  EXPECT_EQ(w.versions[0].changedLines, (std::vector<int>{4}));
  EXPECT_EQ(w.font, app.state.settings.documentFont);
}

TEST_F(VersionsTest, LoadingPutsTheVersionIntoTheEditorAndItsSaveIsARestore) {
  s.versionAnswers = {0};
  ShowRecordVersions(app, "2003-005");
  EXPECT_EQ(s.G(IdField).text, "2003-005");
  EXPECT_EQ(s.G(TitleField).text, "Alter Titel");
  EXPECT_EQ(s.G(AuthorsField).text, "Autor");
  EXPECT_EQ(s.G(KeywordsEditor).text, "Wort");
  EXPECT_EQ(s.G(SourcesEditor).text, "Quelle");
  EXPECT_EQ(s.G(ContentEditor).text, "Zeile 1\r\nZeile 2");
  EXPECT_EQ(s.G(LastChangeLabel).text, "20.06.2003 14:30:05");
  // Nothing is stored until the user saves.
  EXPECT_EQ(t.Scalar("SELECT TITLE FROM KXDATA WHERE ID = ?", {"2003-005"}), "Neuer Titel");
  SaveRecord(app, "2003-005");
  EXPECT_EQ(t.Scalar("SELECT TITLE FROM KXDATA WHERE ID = ?", {"2003-005"}), "Alter Titel");
  EXPECT_EQ(t.Scalar("SELECT REASON FROM KXHISTORY ORDER BY HIST_ID DESC LIMIT 1"), "Wiederherstellen");
  EXPECT_EQ(t.Scalar("SELECT TITLE FROM KXHISTORY ORDER BY HIST_ID DESC LIMIT 1"), "Neuer Titel");
}

TEST_F(VersionsTest, ClosingOrKeepingUnsavedWorkLeavesTheEditorAlone) {
  ShowRecordVersions(app, "2003-005");  // closed: no answer
  EXPECT_EQ(s.G(TitleField).text, "Neuer Titel");
  s.G(TitleField).text = "Ungespeichert";
  s.versionAnswers = {0};
  s.messageAnswers = {ResultNo};  // keep the unsaved work
  ShowRecordVersions(app, "2003-005");
  ASSERT_EQ(s.messages.size(), 1u);
  EXPECT_EQ(s.messages[0].text.rfind("Die \xC4nderungen an [2003-005] sind nicht gespeichert.", 0), 0u);
  EXPECT_EQ(s.G(TitleField).text, "Ungespeichert");
  EXPECT_TRUE(app.state.restoredVersionOf.empty());
}

TEST_F(VersionsTest, ARecordWithoutVersionsOpensNoWindow) {
  t.Put("2003-006", "Ohne");
  ShowRecordVersions(app, "2003-006");
  EXPECT_TRUE(s.versionWindows.empty());
}
