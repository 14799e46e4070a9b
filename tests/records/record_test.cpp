/*
 * Checks the record view: the date mask formatter, the stored and shown timestamp forms, the exact
 * load query, how ShowRecord fills the editor gadgets or clears them for a new record, and how
 * MarkLinks reports link positions. Each fixture test gets its own TestApp, whose fake screen
 * holds gadget texts, shown messages and queued answers. A test sets gadget texts or answers,
 * calls the command, then reads the screen back. FillEditor sets a known "old" state, and
 * EditorPositions computes the link positions a test expects.
 */
#include <gtest/gtest.h>

#include "context/Window.h"
#include "fakes/TestApp.h"
#include "records/Record.h"

using namespace lorvik;
using namespace lorvik::test;

namespace {
// s and app are bound into t by default member initializers, so t must stay declared before them.
struct RecordTest : ::testing::Test {
  TestApp t;
  FakeScreen& s = t.screen;
  App& app = t.app;

  // Sets every editor gadget, the last-change label included, to "old" and then the id field to
  // id, so a test can tell which gadgets a command wrote and which it left alone.
  void FillEditor(const std::string& id) {
    for (int g : {IdField, KeywordsEditor, TitleField, AuthorsField, SourcesEditor, ContentEditor, LastChangeLabel})
      s.G(g).text = "old";
    s.G(IdField).text = id;
  }
};

// Where a text occurs in an editor that keeps a line break as one character.
std::vector<std::pair<int, int>> EditorPositions(std::string text, const std::string& what) {
  // Erasing the CR of each CR LF pair makes byte offsets equal editor positions: "a\r\nb" becomes
  // "a\nb", and b sits at 2.
  for (size_t at; (at = text.find("\r\n")) != std::string::npos;) text.erase(at, 1);
  std::vector<std::pair<int, int>> out;
  // Searching again from at + 1 also finds overlapping occurrences; each hit is kept as (start,
  // length).
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
    out.emplace_back(static_cast<int>(at), static_cast<int>(what.size()));
  return out;
}
}  // namespace

// Tokens match in any case. In "%yyy" only %yy is a token, giving "03" followed by the leftover y.
// Anything that is no token, such as a lone % or %x, is copied unchanged.
TEST(DateMask, TokensInAnyCaseOthersCopied) {
  const LocalTime t{2003, 6, 20, 14, 30, 5};
  const std::pair<const char*, const char*> cases[] = {
      {"%yyyy%mm%dd-%hh%ii%ss", "20030620-143005"},
      {"%YYYY-%MM_??", "2003-06_??"},
      {"%yy/%Dd %HH:%Ii:%sS", "03/20 14:30:05"},
      {"%yyy", "03y"},
      {"100% %x %", "100% %x %"},
      {"", ""},
  };
  for (const auto& [mask, want] : cases) EXPECT_EQ(FormatDateMask(t, mask), want) << mask;
  // Single-digit month, day, hour, minute and second are padded to two digits.
  EXPECT_EQ(FormatDateMask({2004, 1, 2, 3, 4, 5}, "%yyyy%mm%dd-%hh%ii%ss"), "20040102-030405");
}

// The FakeClock starts at 2003-06-20 14:30:05, the time the other tests expect in stored and shown
// timestamps.
TEST(Timestamp, TakenFromTheInjectedClock) {
  FakeClock clock;
  EXPECT_EQ(RecordTimestamp(clock), "20030620-143005");
  clock.now = {2010, 12, 1, 0, 9, 59};
  EXPECT_EQ(RecordTimestamp(clock), "20101201-000959");
}

// Each part is read from its fixed position in the stored yyyymmdd-hhiiss form, and missing
// positions give nothing while the separators stay. So "" gives ".. ::", and in "2003062" the day
// is only "2". Characters after the seconds are ignored.
TEST(Timestamp, DisplayFormTakesFixedPositions) {
  const std::pair<const char*, const char*> cases[] = {
      {"20030620-143005", "20.06.2003 14:30:05"},
      {"", ".. ::"},
      {"2003062", "2.06.2003 ::"},
      {"20030620-14", "20.06.2003 14::"},
      {"20030620-143005xyz", "20.06.2003 14:30:05"},
  };
  for (const auto& [stored, want] : cases) EXPECT_EQ(FormatTimestamp(stored), want) << stored;
}

// The id is a bound parameter. The query joins KXDATA to the keyword, author and source lookup
// tables, so a record lacking any of these rows is not found. The double space before WHERE is
// part of the expected text.
TEST(RecordQuery, HasItsExactShapeWithTheIdBound) {
  EXPECT_EQ(BuildRecordQuery(),
            "SELECT ID, KEY, TITLE, AUTHOR, SOURCE, SYNOPSIS, DT FROM KXDATA, KXDATA_AUTHOR, KXDATA_KEY, "
            "KXDATA_SOURCE  WHERE ID = ? AND AUTHOR_ID = AID AND SOURCE_ID = SID AND KEY_ID = KID");
}

// Loading the welcome record fills every gadget from the database and shows no message.
TEST_F(RecordTest, LoadsTheWelcomeRecord) {
  ShowRecord(app, "2003-001");
  EXPECT_EQ(s.G(IdField).text, "2003-001");
  EXPECT_EQ(s.G(TitleField).text, kWindowTitle);
  EXPECT_EQ(s.G(KeywordsEditor).text, "Datenbank");
  EXPECT_EQ(s.G(AuthorsField).text, "Mustermann, Erika");
  EXPECT_EQ(s.G(SourcesEditor).text, kWebPage);
  EXPECT_EQ(s.G(ContentEditor).text, AboutText());
  EXPECT_EQ(s.G(LastChangeLabel).text, "20.06.2003 14:30:05");
  EXPECT_TRUE(s.messages.empty());
}

// The 1 in Put's seventh argument marks the record, and ShowRecord still loads it by its id.
TEST_F(RecordTest, ARecordMarkedDeletedLoadsByItsId) {
  t.Put("2003-002", "Gel\xF6scht", "Autor", "Wort", "Quelle", "Text", 1);
  ShowRecord(app, "2003-002");
  EXPECT_EQ(s.G(TitleField).text, "Gel\xF6scht");
  EXPECT_EQ(s.G(AuthorsField).text, "Autor");
  EXPECT_EQ(s.G(ContentEditor).text, "Text");
}

TEST_F(RecordTest, MissingIdOrMissingLookupRowLoadsNothingAndSaysNothing) {
  // AUTHOR_ID 99 has no author row, so the join in the load query yields nothing for this row.
  t.db.Exec("INSERT INTO KXDATA (ID, DEL, AUTHOR_ID, KEY_ID, SOURCE_ID, DT) VALUES (?, 0, 99, 0, 0, '')",
            {"2003-009"});
  // An unknown id, the row with the dangling author id and an empty id: in each case every gadget,
  // the id field included, keeps its text and no message appears.
  for (const char* id : {"2003-777", "2003-009", ""}) {
    FillEditor("mine");
    ShowRecord(app, id);
    for (int g : {KeywordsEditor, TitleField, AuthorsField, SourcesEditor, ContentEditor, LastChangeLabel})
      EXPECT_EQ(s.G(g).text, "old") << id;
    EXPECT_EQ(s.G(IdField).text, "mine");
  }
  EXPECT_TRUE(s.messages.empty());
}

// Only the year positions of "2003" are filled, so day and month come out empty.
TEST_F(RecordTest, ShortDateTextShowsPartially) {
  t.Put("2003-002");
  t.db.Exec("UPDATE KXDATA SET DT = ? WHERE ID = ?", {"2003", "2003-002"});
  ShowRecord(app, "2003-002");
  EXPECT_EQ(s.G(LastChangeLabel).text, "..2003 ::");
}

// Id "-1" starts a new record. The question is asked only with warnings (hinweis) on and a filled
// id field, and Cancel leaves every gadget as it was. Clearing puts nextIdProposal into the id
// field, empties the other fields and shows the clock's time as the last change.
TEST_F(RecordTest, NewRecordAsksOnlyWithWarningsAndAFilledId) {
  struct Case {
    bool warnings;
    const char* id;
    int answer;
    bool asked, cleared;
  } cases[] = {
      {false, "2003-001", ResultOk, false, true},
      {true, "", ResultOk, false, true},
      {true, "2003-001", ResultOk, true, true},
      {true, "2003-001", ResultCancel, true, false},
  };
  for (const Case& c : cases) {
    app.state.settings.hinweis = c.warnings ? 1 : 0;
    app.state.nextIdProposal = "2003-06_13";
    s.messages.clear();
    // The fake screen closes the next message box with this queued answer.
    s.messageAnswers = {c.answer};
    FillEditor(c.id);
    ShowRecord(app, "-1");
    ASSERT_EQ(s.messages.size(), c.asked ? 1u : 0u) << c.warnings << c.id;
    if (c.asked) {
      EXPECT_EQ(s.messages[0].caption, kWindowTitle);
      EXPECT_EQ(s.messages[0].text,
                "Achtung, die Editor-Felder werden gel\xF6scht.\r\n\r\nEventuell ge\xE4nderte und noch nicht "
                "gespeicherte\r\nDaten gehen dadurch verloren.\r\n");
      EXPECT_EQ(s.messages[0].flags, MbIconWarning | MbOkCancel);
    }
    EXPECT_EQ(s.G(IdField).text, c.cleared ? "2003-06_13" : c.id);
    for (int g : {KeywordsEditor, TitleField, AuthorsField, SourcesEditor, ContentEditor})
      EXPECT_EQ(s.G(g).text, c.cleared ? "" : "old");
    EXPECT_EQ(s.G(LastChangeLabel).text, c.cleared ? "20.06.2003 14:30:05" : "old");
  }
}

TEST_F(RecordTest, NewRecordWithoutProposalGetsTheDatePatternSelected) {
  s.focus = TitleField;
  ShowRecord(app, "-1");
  EXPECT_EQ(s.G(IdField).text, "2003-06_??");
  EXPECT_EQ(app.state.nextIdProposal, "2003-06_??");
  EXPECT_EQ(s.G(IdField).selFrom, 0);
  EXPECT_EQ(s.G(IdField).selTo, 10);
  EXPECT_EQ(s.focus, IdField);
}

// Two CR LF pairs come before the first "@ID:", and the lower-case "@id:" must not count. The
// adjacent "@ID:2003-002@ID:" holds two matches, three in all.
TEST_F(RecordTest, MarkLinksUsesTheEditorsOwnPositions) {
  const std::string text = "Zeile eins\r\nZeile zwei\r\nSiehe @ID:2003-001 und @id:klein\r\n\r\n@ID:2003-002@ID:";
  s.G(ContentEditor).text = text;
  MarkLinks(app, "@ID:", ContentEditor);
  const auto want = EditorPositions(text, "@ID:");
  ASSERT_EQ(want.size(), 3u);
  EXPECT_EQ(want[0].first, 28);  // byte 30 less the two CR LF pairs before it
  EXPECT_EQ(s.G(ContentEditor).links, want);
}

// "eins\r\nzwei\r\n" is 12 bytes but 10 editor positions; "drei " adds 5, so the only upper-case
// match starts at 15 with length 4.
TEST_F(RecordTest, LoadingMarksExactlyTheReferenceOnTheThirdLine) {
  t.Put("2003-002", "T", "A", "K", "Q", "eins\r\nzwei\r\ndrei @ID:2003-001 und @id:2003-001");
  ShowRecord(app, "2003-002");
  EXPECT_EQ(s.G(ContentEditor).links, (std::vector<std::pair<int, int>>{{15, 4}}));
}

// One marking call carries all three positions. The third sits at byte 13, which is position 12
// once the CR LF counts as one.
TEST_F(RecordTest, MarkLinksHandsAllMarksToTheScreenAtOnce) {
  s.SetText(ContentEditor, "@ID:1 @ID:2\r\n@ID:3");
  MarkLinks(app, "@ID:", ContentEditor);
  EXPECT_EQ(s.G(ContentEditor).markCalls, 1);
  EXPECT_EQ(s.G(ContentEditor).links, (std::vector<std::pair<int, int>>{{0, 4}, {6, 4}, {12, 4}}));
}

// "@ID" without its colon is no match for "@ID:".
TEST_F(RecordTest, MarkLinksWithoutOccurrenceMarksNothing) {
  s.G(ContentEditor).text = "kein Verweis @ID";
  MarkLinks(app, "@ID:", ContentEditor);
  EXPECT_TRUE(s.G(ContentEditor).links.empty());
}
