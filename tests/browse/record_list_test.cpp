/*
 * Tests the record list: the query that fills it, how ListRecords chooses between an all-records
 * listing and a search result, and what each choice leaves on the screen (caption, colours, focus,
 * highlighted row, search text, proposal). They also cover what a failing engine leaves behind,
 * and how header clicks sort rows with CompareRowTexts. Each fixture test gets a fresh TestApp
 * whose FakeScreen records gadget state, so assertions read the screen rather than the app. A
 * fresh app already holds record 2003-001, which RemoveWelcome takes out.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <numeric>
#include <random>

#include "browse/RecordList.h"
#include "browse/Search.h"
#include "context/Window.h"
#include "fakes/TestApp.h"

using namespace lorvik;
using namespace lorvik::test;

namespace {
// s and app bind to members of t, so t must stay declared first, because members are initialised
// in declaration order.
struct ListTest : ::testing::Test {
  TestApp t;
  FakeScreen& s = t.screen;
  App& app = t.app;
  // Reads column 0 in the order the screen shows it, so results reflect any sort applied to the
  // list.
  std::vector<std::string> Ids() { return s.Column(RecordList, 0); }
};
}  // namespace

// Compared as one exact string. The join keeps only records that have a matching author row, which
// is why a record with a missing author drops out of the listing in the next test.
TEST(RecordListQuery, HasItsExactShape) {
  EXPECT_EQ(BuildListQuery(""),
            "SELECT ID, TITLE, AUTHOR, LINK_ID FROM KXDATA,KXDATA_AUTHOR WHERE DEL = 0 AND AUTHOR_ID = AID ORDER BY ID");
}

// 2003-002 is deleted (DEL 1) and 2003-009 has no author row, so only the fresh app's record and
// 2003-003 remain, ordered by ID.
TEST_F(ListTest, AllRecordsModeRowsAndImages) {
  t.Put("2003-003", "Zwei\r\nZeilen", "O'Brien", "", "", "", 0, 3);
  t.Put("2003-002", "Gel\xF6scht", "x", "", "", "", 1);
  t.db.Exec("INSERT INTO KXDATA (ID, DEL, AUTHOR_ID) VALUES (?, 0, 99)", {"2003-009"});  // author row missing
  ListRecords(app, std::nullopt, "");
  EXPECT_EQ(Ids(), (std::vector<std::string>{"2003-001", "2003-003"}));
  const FakeRow& r = s.G(RecordList).rows[1];
  // CR LF in the title shows as two blanks, and column 3 holds the running row number, 2 for the
  // second row.
  EXPECT_EQ(r.cells, (std::vector<std::string>{"2003-003", "Zwei  Zeilen", "O\xB4" "Brien", "2"}));
  EXPECT_EQ(r.image, LinkImage);
  EXPECT_EQ(s.G(RecordList).rows[0].image, BlankImage);
  EXPECT_EQ(s.G(DatabaseFrame).text, "Datenbank  [ Alle Datens\xE4tze ]");
  EXPECT_EQ(s.G(RecordList).background, kAllBackground);
  EXPECT_EQ(s.G(RecordList).foreground, kAllText);
  // Exactly one repaint for the whole fill, not one per row.
  EXPECT_EQ(s.G(RecordList).repaints, 1);
  EXPECT_TRUE(s.G(RecordList).visible);
  EXPECT_FALSE(s.G(RecordTree).visible);
  // A plain fill leaves no row current.
  EXPECT_EQ(s.ListCurrentRow(RecordList), -1);
}

// The engine may fail after some rows have come (here it is interrupted a few
// hundred steps in): the listing shows none of them, reports the failure, keeps
// the proposal and is not taken for a listing of all records.
TEST_F(ListTest, AListingThatFailsOnTheWayShowsNoRows) {
  // Sixty rows give the statement enough engine steps for the progress handler below to fire
  // before it finishes.
  for (int i = 2; i <= 60; ++i) t.Put("2003-" + std::string(i < 10 ? "00" : "0") + std::to_string(i));
  ListRecords(app, std::nullopt, "");
  ASSERT_EQ(Ids().size(), 60u);
  app.state.nextIdProposal = "keep";
  sqlite3* const handle = t.db.Engine().Handle(0);
  int steps = 0;
  // SQLite calls the callback every 100 virtual machine steps. It counts the calls and returns 1
  // on the sixth, which makes SQLite abort the running statement as interrupted, about 600 steps
  // in.
  sqlite3_progress_handler(
      handle, 100, [](void* n) { return ++*static_cast<int*>(n) > 5 ? 1 : 0; }, &steps);
  ListRecords(app, std::nullopt, "");
  // Removed before the assertions so that later queries on the same handle run normally.
  sqlite3_progress_handler(handle, 0, nullptr, nullptr);
  EXPECT_TRUE(Ids().empty());
  EXPECT_FALSE(app.state.listShowsAllRecords);
  EXPECT_EQ(app.state.nextIdProposal, "keep");
  ASSERT_EQ(s.messages.size(), 1u);
  EXPECT_NE(s.messages[0].caption.find("interrupt"), std::string::npos) << s.messages[0].caption;
}

// After RemoveWelcome no live record is left. The empty listing still sets the all-records caption
// but must not touch nextIdProposal.
TEST_F(ListTest, EmptyTableKeepsTheProposal) {
  t.RemoveWelcome();
  app.state.nextIdProposal = "keep";
  ListRecords(app, std::nullopt, "");
  EXPECT_TRUE(Ids().empty());
  EXPECT_EQ(s.G(DatabaseFrame).text, "Datenbank  [ Alle Datens\xE4tze ]");
  EXPECT_EQ(app.state.nextIdProposal, "keep");
}

// ORDER BY ID puts 2003-abc after all the numeric IDs, so with 29 added records plus 2003-001 it
// lands in the last row, index 30.
TEST_F(ListTest, AnIdTextHighlightsAndScrollsWithoutMakingItCurrent) {
  for (int i = 2; i <= 30; ++i) t.Put("2003-" + std::string(i < 10 ? "00" : "0") + std::to_string(i));
  t.Put("2003-abc");
  // Makes a row current first, so the test shows that the ID-text fill clears it.
  s.ClickRow(RecordList, 0);
  ListRecords(app, std::nullopt, "2003-ABC");  // case is ignored for the ID column
  const int row = static_cast<int>(Ids().size()) - 1;
  EXPECT_EQ(s.G(RecordList).highlightedRow, row);
  // topRow equal to the match means the list scrolls the match to the top.
  EXPECT_EQ(s.G(RecordList).topRow, row);
  EXPECT_EQ(s.ListCurrentRow(RecordList), -1);
  EXPECT_EQ(s.focus, IdField);
  // Moving focus away shows that ListRecords itself puts focus back on the ID field.
  s.Focus(TitleField);
  // An ID with no match resets the highlight to -1 and the scroll to 0.
  ListRecords(app, std::nullopt, "2099-001");
  EXPECT_EQ(s.G(RecordList).highlightedRow, -1);
  EXPECT_EQ(s.G(RecordList).topRow, 0);
  EXPECT_EQ(s.focus, IdField);
}

// & and + act as separators in search text, yet an ID given without a field is matched whole.
TEST_F(ListTest, AnIdWithSearchSeparatorsIsStillFound) {
  t.Put("A&B+C");
  ListRecords(app, std::nullopt, "A&B+C");
  ASSERT_EQ(Ids(), (std::vector<std::string>{"2003-001", "A&B+C"}));
  EXPECT_EQ(s.G(RecordList).highlightedRow, 1);
}

// Each case gives the field searched, the raw text, the AND option, the expected IDs in any order,
// and the text the search field shows afterwards. With AND off, Wein+Käse matches any of its words
// and returns three records.
TEST_F(ListTest, SearchModeConditionsAndFocus) {
  t.Put("2003-002", "Wein und K\xE4se", "Meier");
  t.Put("2003-003", "Nur Wein", "Huber");
  t.Put("2003-004", "K\xE4se allein", "Meier, Hans");
  t.Put("2003-005", "it\xB4s stored", "O\xB4" "Brien");  // a typed apostrophe, as a save stores it
  t.Put("O'2", "Quote in the ID");                     // an ID keeps its apostrophe
  s.SetState(AndOption, 1);
  struct Case {
    RecordField field;
    const char* text;
    bool andMode;
    std::vector<std::string> ids;
    const char* shown;
  } cases[] = {
      {RecordField::Title, "Wein & K\xE4se", true, {"2003-002"}, "Wein  K\xE4se"},
      {RecordField::Title, "Wein+K\xE4se", false, {"2003-002", "2003-003", "2003-004"}, "Wein K\xE4se"},
      {RecordField::Title, "wein", true, {"2003-002", "2003-003"}, "wein"},  // ASCII case is ignored
      {RecordField::Title, "Wein|K\xE4se", true, {}, "Wein|K\xE4se"},     // a bar is no separator
      {RecordField::Authors, "Meier", true, {"2003-004", "2003-002"}, "Meier"},
      {RecordField::Title, "Nur    Wein", true, {"2003-003"}, "Nur  Wein"},
      {RecordField::Title, " Wein", true, {"2003-002", "2003-003"}, " Wein"},
      {RecordField::Title, "it's", true, {"2003-005"}, "it's"},
      {RecordField::Authors, "O'Brien", true, {"2003-005"}, "O'Brien"},
      {RecordField::Id, "O'2", true, {"O'2"}, "O'2"},
      {RecordField::Keywords, "Datenbank", true, {"2003-001"}, "Datenbank"},
  };
  // Every case refills from scratch, and the proposal is set to x so that an empty result shows it
  // cleared.
  for (const Case& c : cases) {
    s.SetState(AndOption, c.andMode ? 1 : 0);
    app.state.nextIdProposal = "x";
    ListRecords(app, c.field, c.text);
    auto ids = Ids();
    std::vector<std::string> want = c.ids;
    // Both sides are sorted because only membership is checked, not the order the search returns.
    std::sort(ids.begin(), ids.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(ids, want) << FieldRow(c.field).column << " " << c.text;
    EXPECT_EQ(s.G(DatabaseFrame).text, "Datenbank  [ Such-Ergebnisse ]");
    EXPECT_EQ(s.G(RecordList).background, kSearchBackground);
    EXPECT_EQ(s.G(RecordList).foreground, kSearchText);
    EXPECT_EQ(s.G(SearchTextField).text, c.shown);
    EXPECT_EQ(s.focus, SearchTextField);
    EXPECT_EQ(s.G(SearchTextField).selTo, 255);
    // Only an empty result is required to clear the proposal.
    if (c.ids.empty()) EXPECT_EQ(app.state.nextIdProposal, "");
  }
  // The stream is evaluated only when the assertion fails, that is when messages is not empty, so
  // indexing element 0 is reached only then.
  EXPECT_TRUE(s.messages.empty()) << s.messages[0].caption;
}

// The combo is filled with column names. ListRecords selects the entry naming the searched column
// and leaves the selection alone when no entry names it.
TEST_F(ListTest, SearchShowsTheFieldInTheCombo) {
  s.ComboClear(CategoryCombo);
  for (const char* f : {"ID", "AUTHOR", "TITLE", "SYNOPSIS"}) s.ComboAdd(CategoryCombo, f);
  s.SetState(CategoryCombo, 1);
  ListRecords(app, RecordField::Title, "Lorvik");
  EXPECT_EQ(s.GetText(CategoryCombo), "TITLE");
  ListRecords(app, RecordField::Id, "2003");
  EXPECT_EQ(s.GetText(CategoryCombo), "ID");
  ListRecords(app, RecordField::Authors, "Erika");
  EXPECT_EQ(s.GetText(CategoryCombo), "AUTHOR");
  ListRecords(app, RecordField::Content, "Programm");
  EXPECT_EQ(s.GetText(CategoryCombo), "SYNOPSIS");
  // The fresh app's record is the one whose synopsis matches.
  EXPECT_EQ(Ids(), std::vector<std::string>{"2003-001"});
  ListRecords(app, RecordField::Keywords, "Datenbank");  // not an entry: the selection stays
  EXPECT_EQ(s.GetText(CategoryCombo), "SYNOPSIS");
}

TEST_F(ListTest, EmptyFieldOrTextListsAll) {
  struct Case {
    std::optional<RecordField> field;
    const char* text;
    // -1 means ListRecords must leave focus where it was.
    int focus;  // -1: left where it was
  } cases[] = {
      {std::nullopt, "x", IdField},  // an ID to highlight after a save
      {RecordField::Title, "", -1},
      {RecordField::Title, " & + ", SearchTextField},  // a search without a word stays a search
      {RecordField::Id, "   ", SearchTextField},
  };
  // Focus starts on TitleField each time, so a case expecting -1 can tell that nothing moved it.
  for (const Case& c : cases) {
    s.focus = TitleField;
    ListRecords(app, c.field, c.text);
    // Placed after the call because a scoped trace only labels the assertions that follow it.
    SCOPED_TRACE(std::string(c.field ? FieldRow(*c.field).column : "") + "|" + c.text);
    EXPECT_EQ(s.G(DatabaseFrame).text, "Datenbank  [ Alle Datens\xE4tze ]");
    EXPECT_EQ(Ids(), std::vector<std::string>{"2003-001"});
    EXPECT_EQ(s.focus, c.focus < 0 ? TitleField : c.focus);
  }
}

// & and + become blanks, which gives two blanks around a spaced &, and a run of four blanks comes
// out as two.
TEST(SearchText, Normalises) {
  EXPECT_EQ(NormaliseSearchText("Wein & K\xE4se"), "Wein  K\xE4se");
  EXPECT_EQ(NormaliseSearchText("a+b"), "a b");
  EXPECT_EQ(NormaliseSearchText("a    b"), "a  b");
}

// The result's sign is multiplied by the direction. ASCII letters fold to capitals, bytes compare
// unsigned, and a prefix sorts first, so 10 comes before 2.
TEST(CompareRowTexts, ByteOrderWithAsciiFolding) {
  struct Case {
    const char* a;
    const char* b;
    int want;
  } cases[] = {
      {"abc", "ABC", 0},     {"\xC4", "Z", 1},  {"10", "2", -1},  {"ab", "abc", -1},
      {"a", "", 1},          {"\xE4", "\xC4", 1},  // umlauts are not folded
      {"Zebra", "apfel", 1}, {"quiz", "QUIZ", 0}, {"z", "Y", 1}, {"a", "A", 0},
      // The edges of the folded range: the characters just outside it keep
      // their own bytes, beyond the capitals.
      {"z", "Z", 0},         {"{", "z", 1},     {"`", "a", 1},  {"@", "a", -1}, {"[", "z", 1},
  };
  // Each pair both ways round, so either text may hold the lower-case letter.
  for (const Case& c : cases) {
    // Backquote against a gives 1: the a folds to A (0x41), below backquote (0x60). @ (0x40) stays
    // below it, and both { and [ stay above folded letters.
    EXPECT_EQ(CompareRowTexts(c.a, c.b, 1), c.want) << c.a << " vs " << c.b;
    EXPECT_EQ(CompareRowTexts(c.a, c.b, -1), -c.want) << c.a << " vs " << c.b;
    EXPECT_EQ(CompareRowTexts(c.b, c.a, 1), -c.want) << c.b << " vs " << c.a;
    EXPECT_EQ(CompareRowTexts(c.b, c.a, -1), c.want) << c.b << " vs " << c.a;
  }
  // The texts differ only at index 127. Equality shows the comparison looks at no more than the
  // first 127 bytes.
  const std::string longA = std::string(127, 'x') + "a", longB = std::string(127, 'x') + "b";
  EXPECT_EQ(CompareRowTexts(longA, longB, 1), 0);
}

// The sort column and direction live in app.state and survive ListRecords. After an ascending sort
// on column 2 the state holds direction -1, the direction a further click on that column would
// use.
TEST_F(ListTest, HeaderClicksAlternateAcrossRefills) {
  t.Put("2003-002", "beta", "Zorn");
  t.Put("2003-003", "Alpha", "adam");
  t.RemoveWelcome();
  ListRecords(app, std::nullopt, "");
  auto titles = [&] { return s.Column(RecordList, 1); };
  SortListByColumn(app, 1);
  EXPECT_EQ(titles(), (std::vector<std::string>{"Alpha", "beta"}));
  ListRecords(app, std::nullopt, "");
  SortListByColumn(app, 1);  // the alternation goes on after a refill
  EXPECT_EQ(titles(), (std::vector<std::string>{"beta", "Alpha"}));
  SortListByColumn(app, 2);
  EXPECT_EQ(s.Column(RecordList, 2), (std::vector<std::string>{"adam", "Zorn"}));
  EXPECT_EQ(app.state.sortColumn, 2);
  EXPECT_EQ(app.state.sortDirection, -1);
  // Another column starts ascending even while the last one was descending.
  SortListByColumn(app, 1);
  EXPECT_EQ(titles(), (std::vector<std::string>{"Alpha", "beta"}));
}

// The header click sorts as std::stable_sort with CompareRowTexts would, in
// both directions: texts that differ past the first sixteen bytes, only in
// case, only beyond 127 bytes, by NUL bytes at the end, and bytes above 127.
TEST_F(ListTest, HeaderClickOrdersAsAStableSortWithTheRowComparison) {
  // A fixed seed makes every run see the same texts.
  std::mt19937 rng(5);
  const std::string pieces[] = {"a", "A", "z", "Z", "{", "`", "@", "[", "\xE4", "\xC4", "\x80", "\xFF",
                                "0", "1", " ", std::string(1, '\0'), "Titel 1", "TITEL 1", std::string(20, 'x')};
  for (int round = 0; round < 20; ++round) {
    std::vector<std::string> texts;
    for (int r = 0; r < 300; ++r) {
      std::string text;
      // Long shared beginnings put the difference past the first sixteen bytes
      // and sometimes past 127.
      if (rng() % 3 == 0) text = std::string(rng() % 2 ? 16 : 125, 'q');
      for (int n = static_cast<int>(rng() % 6); n > 0; --n) text += pieces[rng() % std::size(pieces)];
      texts.push_back(text);
    }
    // Rows are filled straight into the fake list, bypassing the database. Columns 0 and 3 hold
    // the 1-based fill number so the order can be read back.
    s.ListBeginUpdate(RecordList);
    s.ListClear(RecordList);
    for (size_t r = 0; r < texts.size(); ++r) {
      const std::string number = std::to_string(r + 1);
      const std::string_view cells[] = {number, texts[r], "", number};
      s.ListAddRow(RecordList, cells, BlankImage);
    }
    s.ListEndUpdate(RecordList);
    // Column 0 differs from the clicked column, so the first click sorts ascending and the second,
    // on the same column, descending, matching the loop's directions.
    app.state.sortColumn = 0;
    for (int direction : {1, -1}) {
      std::vector<int> want(texts.size());
      std::iota(want.begin(), want.end(), 0);
      // Sorting indices with stable_sort keeps tied rows in fill order, which the header click
      // must match.
      std::stable_sort(want.begin(), want.end(), [&](int a, int b) {
        return CompareRowTexts(texts[a], texts[b], direction) < 0;
      });
      std::vector<std::string> wantNumbers;
      for (int i : want) wantNumbers.push_back(std::to_string(i + 1));
      // The list starts from the fill order each time.
      s.ListReorder(RecordList, [&] {
        std::vector<int> back(texts.size());
        for (size_t i = 0; i < back.size(); ++i) back[std::stoul(s.ListCell(RecordList, static_cast<int>(i), 0)) - 1] = static_cast<int>(i);
        return back;
      }());
      SortListByColumn(app, 1);
      ASSERT_EQ(s.Column(RecordList, 0), wantNumbers) << "round " << round << " direction " << direction;
    }
  }
}

// Column 3 compares as text, so 1, 10, 11 and 12 all sort before 2.
TEST_F(ListTest, RunningNumbersSortAsText) {
  t.RemoveWelcome();
  for (int i = 1; i <= 12; ++i) t.Put("2003-" + std::string(i < 10 ? "00" : "0") + std::to_string(i));
  ListRecords(app, std::nullopt, "");
  SortListByColumn(app, 3);
  auto lfn = s.Column(RecordList, 3);
  EXPECT_EQ(std::vector<std::string>(lfn.begin(), lfn.begin() + 4), (std::vector<std::string>{"1", "10", "11", "12"}));
}

TEST_F(ListTest, StructureViewHidesTheListAndListViewBringsItBack) {
  ListRecords(app, std::nullopt, "");
  s.ClickRow(RecordList, 0);
  ShowStructureView(app);
  EXPECT_FALSE(s.G(RecordList).visible);
  EXPECT_TRUE(s.G(RecordTree).visible);
  EXPECT_EQ(s.GetText(RecordList), "2003-001");  // the hidden list keeps its current row
  // A listing with an ID text makes the list visible again and highlights the match.
  ListRecords(app, std::nullopt, "2003-001");
  EXPECT_TRUE(s.G(RecordList).visible);
  EXPECT_EQ(s.G(RecordList).highlightedRow, 0);
}
