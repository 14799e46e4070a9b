// "@ID:" references: the token rule, the ID scan and the way back.
#include <gtest/gtest.h>

#include "browse/RecordList.h"
#include "browse/References.h"
#include "context/Window.h"
#include "fakes/ExpectMessage.h"
#include "fakes/TestApp.h"

using namespace lorvik;
using namespace lorvik::test;

namespace {
using Ids = std::vector<std::string>;

// The warnings flag goes to TestApp, and QuietReferenceTest passes false. 2003-004 is deleted, and
// 2003-0012 begins with the fresh app's ID 2003-001, so a longer token must not count as a
// reference to the shorter one.
struct ReferenceTest : ::testing::Test {
  explicit ReferenceTest(bool warnings = true) : t(true, warnings) {
    t.Put("2003-002", "Zweiter", "Berta");
    t.Put("2003-003", "Dritter", "Carl");
    t.Put("2003-004", "Vierter (gel\xF6scht)", "Dora", "", "", "", 1);
    t.Put("2003-0012", "Zw\xF6lfter", "Emil");
  }
  Ids Listed() { return s.Column(RecordList, 0); }
  // Column 3 holds running numbers, 1 for the first row.
  Ids Numbers() { return s.Column(RecordList, 3); }
  // The list as an earlier fill left it: all records, all-records title.
  void FillList() { ListRecords(app, std::nullopt, ""); }

  TestApp t;
  FakeScreen& s = t.screen;
  App& app = t.app;
};
struct QuietReferenceTest : ReferenceTest {
  QuietReferenceTest() : ReferenceTest(false) {}
};
}  // namespace

// The exact, case-sensitive @ID: marker starts a token, which ends at a blank, tab, CR, ! " , ) or
// a byte above 127. Dots, colons and @ stay inside it. A marker followed by nothing or a blank
// still yields an empty token.
TEST(ReferenceToken, IdsInTextOrderByTheByteRule) {
  const struct {
    const char* text;
    Ids ids;
  } cases[] = {
      {"siehe @ID:2003-001 und @ID:2003-002", {"2003-001", "2003-002"}},
      {"(@ID:2003-06_12)", {"2003-06_12"}},
      {"@ID:2003-001, weiter", {"2003-001"}},
      {"@ID:2003-001.", {"2003-001."}},
      {"@id:2003-001 @Id:x", {}},
      {"am Ende @ID:", {""}},
      {"@ID: 2003-001", {""}},
      {"@ID:2003\xE4" "001", {"2003"}},           // an umlaut ends the token
      {"@ID:a!b @ID:c\"d @ID:e\tf", {"a", "c", "e"}},  // so do ! " and tab
      {"@ID:x:y;<=>?@[\\]^_`{|}~z", {"x:y;<=>?@[\\]^_`{|}~z"}},
      {"@ID:@ID:2003-001", {"@ID:2003-001"}},     // "@" and ":" belong to a token
      {"@ID:A\r\n@ID:B", {"A", "B"}},
  };
  for (const auto& c : cases) EXPECT_EQ(ReferencedIds(c.text), c.ids) << c.text;
}

// Only tokens naming a live record count, and repeats are kept in text order. A trailing dot, the
// lower-case marker, the deleted record and empty tokens are all left out.
TEST_F(ReferenceTest, ScanListsEachValidReferenceInTextOrder) {
  FillList();
  // A current row and a visible tree beforehand show that the scan clears the row and swaps the
  // list back in.
  s.ClickRow(RecordList, 1);
  s.SetText(ContentEditor,
            "Vgl. @ID:2003-003, dazu @ID:2003-002. und @id:2003-002 sowie @ID:2003-004 (gel\xF6scht), "
            "@ID: leer, @ID:2003-002\r\nund noch einmal @ID:2003-003 @ID:");
  s.Show(RecordTree, true);
  s.Show(RecordList, false);
  ScanReferences(app, ContentEditor);
  EXPECT_EQ(Listed(), (Ids{"2003-003", "2003-002", "2003-003"}));
  EXPECT_EQ(Numbers(), (Ids{"1", "2", "3"}));
  EXPECT_EQ(s.G(RecordList).rows[1].cells[1], "Zweiter");
  EXPECT_EQ(s.G(DatabaseFrame).text, "Datenbank  [ Dokument Referenzen ]");
  EXPECT_EQ(s.G(RecordList).background, MakeRgb(255, 255, 240));
  EXPECT_EQ(s.G(RecordList).foreground, MakeRgb(0, 175, 0));
  EXPECT_TRUE(s.G(RecordList).visible);
  EXPECT_FALSE(s.G(RecordTree).visible);
  EXPECT_EQ(s.ListCurrentRow(RecordList), -1);
  EXPECT_TRUE(s.messages.empty());
}

// When nothing valid is found, a warning appears and the list keeps its rows, caption and colours.
TEST_F(ReferenceTest, NothingValidWarnsAndLeavesTheList) {
  FillList();
  const auto before = Listed();
  s.SetText(ContentEditor, "@ID:2003-001. @id:2003-002 @ID:2003-004 @ID:");
  ScanReferences(app, ContentEditor);
  EXPECT_EQ(ExpectOnlyMessage(s, "Keine g\xFCltige ID gefunden", MbIconWarning | MbOk).caption, kWindowTitle);
  EXPECT_EQ(Listed(), before);
  EXPECT_EQ(s.G(DatabaseFrame).text, "Datenbank  [ Alle Datens\xE4tze ]");
  EXPECT_EQ(s.G(RecordList).background, kAllBackground);
}

// With warnings off the same case shows no message at all.
TEST_F(QuietReferenceTest, NothingValidWithWarningsOffShowsNothing) {
  FillList();
  s.SetText(ContentEditor, "kein Verweis");
  const Ids before = Listed();
  ScanReferences(app, ContentEditor);
  EXPECT_TRUE(s.messages.empty());
  EXPECT_EQ(Listed(), before);
}

// Matches need a whole token equal to the ID. 2004-002 names it twice but is listed once, 2004-007
// matches inside parentheses after a longer token, and the dotted, lower-case, deleted and
// unmarked records do not match.
TEST_F(ReferenceTest, TheWayBackListsRecordsReferringToTheIdByTheTokenRule) {
  t.Put("2004-001", "Nennt ihn", "A", "", "", "Siehe @ID:2003-001, danach mehr");
  t.Put("2004-002", "Nennt ihn zweimal", "A", "", "", "@ID:2003-001\r\n@ID:2003-001");
  t.Put("2004-003", "L\xE4ngere ID", "A", "", "", "@ID:2003-0012 ist ein anderer");
  t.Put("2004-004", "Mit Punkt", "A", "", "", "@ID:2003-001. ist keiner");
  t.Put("2004-005", "Klein", "A", "", "", "@id:2003-001 ist keiner");
  t.Put("2004-006", "Gel\xF6scht", "A", "", "", "@ID:2003-001", 1);
  t.Put("2004-007", "Am Ende", "A", "", "", "zuletzt @ID:2003-0012 und (@ID:2003-001)");
  t.Put("2004-008", "Ohne Marke", "A", "", "", "2003-001");
  FillList();
  ListReferencesTo(app, "2003-001");
  EXPECT_EQ(Listed(), (Ids{"2004-001", "2004-002", "2004-007"}));
  EXPECT_EQ(Numbers(), (Ids{"1", "2", "3"}));
  EXPECT_EQ(s.G(DatabaseFrame).text, "Datenbank  [ Verweise auf 2003-001 ]");
  EXPECT_EQ(s.G(RecordList).background, kReferenceBackground);
  EXPECT_EQ(s.G(RecordList).foreground, kReferenceText);

  // A second call replaces the list with the new result.
  ListReferencesTo(app, "2003-0012");
  EXPECT_EQ(Listed(), (Ids{"2004-003", "2004-007"}));
}

TEST_F(ReferenceTest, TheWayBackTreatsLikeWildcardsAndItsEscapeInTheIdLiterally) {
  t.Put("2003_1\\", "Sonderbar", "A");
  t.Put("2004-001", "", "A", "", "", "@ID:2003x1\\ @ID:2003_1\\zz");
  t.Put("2004-002", "", "A", "", "", "am Ende @ID:2003_1\\");
  ListReferencesTo(app, "2003_1\\");
  EXPECT_EQ(Listed(), (Ids{"2004-002"}));
}

// The warning names the ID in brackets, and the list stays as it was.
TEST_F(ReferenceTest, NoWayBackWarnsWithTheIdAndLeavesTheList) {
  FillList();
  const Ids before = Listed();
  ListReferencesTo(app, "2003-002");
  ExpectOnlyMessage(s, "Keine Verweise auf [2003-002] gefunden", MbIconWarning | MbOk);
  EXPECT_EQ(Listed(), before);
  EXPECT_EQ(s.G(DatabaseFrame).text, "Datenbank  [ Alle Datens\xE4tze ]");
}

TEST_F(QuietReferenceTest, NoWayBackWithWarningsOffShowsNothing) {
  FillList();
  const Ids before = Listed();
  ListReferencesTo(app, "2003-002");
  EXPECT_TRUE(s.messages.empty());
  EXPECT_EQ(Listed(), before);
}
