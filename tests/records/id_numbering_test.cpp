/*
 * Covers how record IDs are numbered: splitting an ID into prefix and trailing number, raising
 * that number at the same width, proposing the next free ID after a list fill or from typed text,
 * the Enter and minus keys in the ID field, and the ID formatting run. Formatting rewrites IDs at
 * a chosen width, can give new numbers under a prefix, and points @ID: references in texts at the
 * new IDs. The tests drive the app through the fake screen: queued idFormatAnswers, inputAnswers
 * and messageAnswers supply the user's replies, and the recorded messages, progress logs, prompts,
 * repaints and stored IDs are checked afterwards.
 */
#include <gtest/gtest.h>

#include "browse/RecordList.h"
#include "context/Window.h"
#include "fakes/TestApp.h"
#include "records/IdNumbering.h"
#include "records/Record.h"

using namespace lorvik;
using namespace lorvik::test;

namespace {
// Unlike the history tests, this fixture keeps the welcome record, which holds 2003-001, unless a
// test removes it.
struct IdTest : ::testing::Test {
  TestApp t;
  FakeScreen& s = t.screen;
  App& app = t.app;

  // All the rows go in through one Batch, and `del` marks every one of them. A failed commit stops
  // only this helper, as a gtest ASSERT does in a void function; the test goes on.
  void PutMany(const std::vector<std::string>& ids, int del = 0) {
    Database::Batch tx(t.db);
    for (const auto& id : ids) t.Put(id, "", "a", "k", "q", "", del);
    ASSERT_TRUE(tx.Commit());
  }
  std::vector<std::string> StoredIds() {
    std::vector<std::string> out;
    // rowid order is insertion order. An UPDATE of ID keeps a row's rowid, so a renamed record
    // stays in its place in this list.
    const int n = t.db.Query("SELECT ID FROM KXDATA ORDER BY rowid");
    for (int r = 1; r <= n; ++r) out.push_back(t.db.Cell(r, 0));
    return out;
  }
  void Type(const std::string& text, int caret) {
    s.G(IdField).text = text;
    // The selection is collapsed to the caret, the state the key handlers read.
    s.G(IdField).selFrom = s.G(IdField).selTo = caret;
  }
};

// Left-pads with zeros to `width` and never cuts: Id("Q-", 7, 3) gives "Q-007", while Id("A-",
// 12345, 3) gives "A-12345". The comparison is made before subtracting, so the unsigned result
// cannot wrap.
std::string Id(const std::string& prefix, int n, int width) {
  std::string d = std::to_string(n);
  return prefix + std::string(width > static_cast<int>(d.size()) ? width - d.size() : 0, '0') + d;
}
}  // namespace

// The cases show the rules. Outer blanks are trimmed, and the number is the trailing digit run.
// The one character before that run is dropped from the prefix even when it is a letter: "A5"
// gives an empty prefix. Without digits the last character is dropped, so "ABC" gives "AB".
TEST(SplitIdNumber, PrefixAndNumber) {
  struct Case {
    const char *id, *prefix, *number;
  } cases[] = {
      {"2003-06_12", "2003-06", "12"}, {"2003-001", "2003", "001"}, {"2003-", "2003", ""},
      {"ABC", "AB", ""},               {"123", "", "123"},          {"  2003-001  ", "2003", "001"},
      {"", "", ""},                    {"-5", "", "5"},             {"A5", "", "5"},
      {"2003-06_7", "2003-06", "7"},   {"x 12", "x", "12"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SplitIdNumber(c.id, IdPart::Prefix), c.prefix) << c.id;
    EXPECT_EQ(SplitIdNumber(c.id, IdPart::Number), c.number) << c.id;
  }
}

// The width is kept and a carry past the leftmost digit is lost: 999 becomes 000, while 099
// becomes 100. Text with no number gives an empty result, and the 25-digit cases show that long
// numbers are counted up as text.
TEST(IncrementIdNumber, SameWidthOverflowDigitLost) {
  const std::pair<std::string, std::string> cases[] = {
      {"2003-06_12", "2003-06_13"},
      {"2003-099", "2003-100"},
      {"2003-999", "2003-000"},
      {"2003-06_09", "2003-06_10"},
      {"7", "8"},
      {" 2003-001  ", "2003-002"},  // outer blanks are not part of the number
      {"ABC", ""},
      {"2003-", ""},
      {"X-" + std::string(25, '9'), "X-" + std::string(25, '0')},  // no integer to overflow
      {"X-" + std::string(24, '0') + "1", "X-" + std::string(24, '0') + "2"},
  };
  for (const auto& [id, want] : cases) EXPECT_EQ(IncrementIdNumber(id), want) << id;
}

// Each case leaves `last` as the only record, so the proposal comes from it alone. "2003-zz" has
// no number, so the earlier proposal is left as it stood.
TEST_F(IdTest, ListFillsDeriveTheNextProposal) {
  const std::pair<const char*, const char*> cases[] = {
      {"2003-06_12", "2003-06_13"}, {"2003-099", "2003-100"}, {"2003-999", "2003-000"}, {"2003-zz", "unchanged"}};
  for (const auto& [last, want] : cases) {
    t.RemoveWelcome();
    t.db.Exec("DELETE FROM KXDATA");
    t.Put(last);
    app.state.nextIdProposal = "unchanged";
    ListRecords(app, std::nullopt, "");
    EXPECT_EQ(app.state.nextIdProposal, want) << last;
  }
}

TEST_F(IdTest, AfterAnEmptySearchANewRecordGetsTheDatePattern) {
  t.Put("2003-06_09");
  ListRecords(app, std::nullopt, "");
  EXPECT_EQ(app.state.nextIdProposal, "2003-06_10");
  ListRecords(app, RecordField::Title, "nirgends");
  ShowRecord(app, "-1");
  EXPECT_EQ(s.G(IdField).text, "2003-06_??");
}

// The typed number is ignored and the first free three-digit number under the typed prefix is
// given. Only IDs of the form prefix-NNN take numbers, so the "_" forms leave 2003-06-001 free.
// Marked rows do not block a number. A typed "123" has an empty prefix, so "-001", being taken,
// yields "-002".
TEST_F(IdTest, ProposeNextIdFindsTheFirstGap) {
  struct Case {
    std::vector<std::string> live, marked;
    const char *typed, *want;
  } cases[] = {
      {{"2003-001", "2003-002"}, {}, "2003-", "2003-003"},
      {{"2003-001", "2003-003"}, {}, "2003-", "2003-002"},
      {{}, {}, "2003-06_12", "2003-06-001"},
      {{"2003-06_01", "2003-06_02", "2003-06_12"}, {}, "2003-06_12", "2003-06-001"},
      {{"2003-06-001"}, {}, "2003-06_12", "2003-06-002"},
      {{"2003-002"}, {"2003-001"}, "2003-", "2003-001"},  // marked IDs may be proposed
      {{"abc-001"}, {}, "ABC-", "ABC-001"},                // compared case-sensitively
      {{"2003-001", "2003-002"}, {}, "2003-017", "2003-003"},
      {{"2003-001"}, {}, "20%3-", "20%3-001"},             // LIKE wildcards only narrow
      {{"O'B-001"}, {}, "O'B-", "O'B-002"},
      {{"-001"}, {}, "123", "-002"},
  };
  for (const Case& c : cases) {
    t.db.Exec("DELETE FROM KXDATA");
    PutMany(c.live);
    PutMany(c.marked, 1);
    EXPECT_EQ(ProposeNextId(app, c.typed), c.want) << c.typed;
  }
  // No case reports a failed query, not even with the apostrophe or the % in the prefix.
  EXPECT_TRUE(s.messages.empty());
}

// Once all 999 numbers are taken, counting goes past 999 and only the last three digits are kept.
// When every form is taken the last try is returned anyway: 99,999 keeps 999.
TEST_F(IdTest, ProposeNextIdWrapsAtAThousandAndGivesUpAtTheLastTry) {
  std::vector<std::string> ids;
  for (int k = 1; k <= 999; ++k) ids.push_back(Id("Q-", k, 3));
  PutMany(ids);
  EXPECT_EQ(ProposeNextId(app, "Q-"), "Q-000");  // k = 1000
  PutMany({"Q-000"});
  EXPECT_EQ(ProposeNextId(app, "Q-"), "Q-999");  // all taken: the 99,999th try
}

// Without the table the query fails, its layer shows one message, and the proposal falls back to
// number 001.
TEST_F(IdTest, ProposeNextIdAfterAFailedQueryGivesTheFirstNumber) {
  t.db.Exec("DROP TABLE KXDATA");
  EXPECT_EQ(ProposeNextId(app, "2003-"), "2003-001");
  EXPECT_EQ(s.messages.size(), 1u);  // the query layer's report
}

// Enter on an ID that exists, live or marked, asks the OK/Cancel question only when warnings are
// on. OK keeps the ID and moves focus to the title. Cancel puts the proposal in, keeps focus, and
// selects the whole field. A new ID goes to the title without a question.
TEST_F(IdTest, EnterInTheIdField) {
  t.Put("2003-002");
  t.Put("2003-009", "", "", "", "", "", 1);
  t.Put("O'Brien-1");
  struct Case {
    const char* typed;
    bool warnings;
    int answer;
    bool asked;
    int focus;
    const char* fieldAfter;
  } cases[] = {
      {"2003-777", true, ResultOk, false, TitleField, "2003-777"},
      {"2003-002", false, ResultOk, false, TitleField, "2003-002"},
      {"2003-002", true, ResultOk, true, TitleField, "2003-002"},
      {"2003-002", true, ResultCancel, true, IdField, "2003-003"},
      {"2003-009", true, ResultOk, true, TitleField, "2003-009"},  // marked records count here
      {"2003-009", false, ResultOk, false, TitleField, "2003-009"},
      {"O'Brien-1", true, ResultCancel, true, IdField, "O'Brien-001"},
  };
  for (const Case& c : cases) {
    app.state.settings.hinweis = c.warnings;
    s.messages.clear();
    s.messageAnswers = {c.answer};
    s.focus = IdField;
    // The caret at 3 is arbitrary here; Enter handling does not depend on where it stands.
    Type(c.typed, 3);
    CheckIdField(app);
    ASSERT_EQ(s.messages.size(), c.asked ? 1u : 0u) << c.typed;
    if (c.asked) {
      EXPECT_EQ(s.messages[0].text,
                "Warnhinweis:\r\n\r\nDie ID: " + std::string(c.typed) +
                    " ist bereits\r\nvorhanden. Wenn Sie Daten unter\r\ndieser ID speichern, werden bereits\r\n"
                    "vorhandene Daten \xFC" "berschrieben.\r\n\r\nKlicken Sie auf [Okay] um die ID\r\nbeizuhalten oder "
                    "[Abbrechen] um\r\neine neue ID einzugeben.");
      EXPECT_EQ(s.messages[0].flags, MbIconInformation | MbOkCancel);
    }
    EXPECT_EQ(s.focus, c.focus) << c.typed;
    EXPECT_EQ(s.G(IdField).text, c.fieldAfter);
    if (c.answer == ResultCancel) {
      EXPECT_EQ(s.G(IdField).selFrom, 0);
      EXPECT_EQ(s.G(IdField).selTo, static_cast<int>(std::string(c.fieldAfter).size()));
    }
  }
  // A refused statement is copied to the clipboard, as the refusal test further down shows.
  EXPECT_TRUE(t.platform.clipboard.empty());  // the apostrophe broke no statement
}

// The minus key fills in a proposal only when nothing but blanks follows the caret. The blanks are
// trimmed, the proposal replaces the text, and its three new digits are selected, as in 5 to 8 for
// "2003-002". Digits after the caret leave the text and caret as they were.
TEST_F(IdTest, MinusKeyInTheIdField) {
  struct Case {
    const char* text;  // as it stands after the sign went in
    int caret;
    const char* after;
    int selFrom, selTo;
  } cases[] = {
      {"2003-", 5, "2003-002", 5, 8},       // the welcome record holds 2003-001
      {"2004-", 5, "2004-001", 5, 8},
      {"2003-06", 5, "2003-06", 5, 5},      // in the middle: only the sign
      {"2003-   ", 5, "2003-002", 5, 8},    // blanks right of the caret count as empty
      {"  2003-", 7, "2003-002", 5, 8},
      {"  2003-05", 7, "  2003-05", 7, 7},  // digits right of the caret stay
      {"-", 1, "-001", 1, 4},
  };
  for (const Case& c : cases) {
    Type(c.text, c.caret);
    CompleteIdField(app);
    EXPECT_EQ(s.G(IdField).text, c.after) << c.text;
    EXPECT_EQ(s.G(IdField).selFrom, c.selFrom) << c.text;
    EXPECT_EQ(s.G(IdField).selTo, c.selTo) << c.text;
  }
}

// With no answer queued the dialog is dismissed after showing its first sample, at width 3.
// Nothing is changed, no progress opens and the list is not repainted.
TEST_F(IdTest, FormattingCancelledChangesNothing) {
  t.Put("2003-06_7");
  const int repaints = s.G(RecordList).repaints;
  RunIdFormatting(app);  // no answer queued: Escape or the close box
  EXPECT_EQ(s.idFormatSamples, (std::vector<std::string>{"Format: XYZ-001"}));
  EXPECT_TRUE(s.progress.empty());
  EXPECT_TRUE(s.requesterPrompts.empty());
  EXPECT_EQ(s.G(RecordList).repaints, repaints);
  EXPECT_EQ(t.Count("SELECT count(*) FROM KXDATA WHERE ID = ?", {"2003-06_7"}), 1);
}

TEST_F(IdTest, FormattingSampleFollowsTheSlider) {
  // Each answer holds whether to apply, the width and whether to give new numbers. Both runs show
  // width 3 first and then the sample for the slider's width: 2 gives "XYZ-01" and 5 gives
  // "XYZ-00001".
  s.idFormatAnswers = {{false, 2, false}, {false, 5, false}};
  RunIdFormatting(app);
  RunIdFormatting(app);
  EXPECT_EQ(s.idFormatSamples,
            (std::vector<std::string>{"Format: XYZ-001", "Format: XYZ-01", "Format: XYZ-001", "Format: XYZ-00001"}));
}

TEST_F(IdTest, FormattingKeepsNumbersAtTheNewWidth) {
  t.RemoveWelcome();
  PutMany({"2003-06_7", "2003-1234", "ABC", "2003-001", "X-42"});
  PutMany({"2003-5"}, 1);
  s.idFormatAnswers = {{true, 3, false}};
  RunIdFormatting(app);
  // At width 3 numbers are padded or keep their last three digits ("2003-1234" becomes
  // "2003-234"), and "_" becomes "-". ABC and 2003-001 stay as they are, as does the marked
  // 2003-5, so three IDs change.
  EXPECT_EQ(StoredIds(), (std::vector<std::string>{"2003-06-007", "2003-234", "ABC", "2003-001", "X-042", "2003-5"}));
  EXPECT_TRUE(s.requesterPrompts.empty());
  ASSERT_EQ(s.progress.size(), 1u);
  const ProgressLog& p = s.progress[0];
  EXPECT_EQ(p.title, "ID-Formatierung");
  // Five live records make five steps. The bars count 1 to 5 twice, so the progress passes twice
  // over the same records.
  EXPECT_EQ(p.steps, 5);
  EXPECT_EQ(p.texts, (std::vector<std::string>{"Formatiere 5 IDs..."}));
  EXPECT_EQ(p.bars, (std::vector<int>{1, 2, 3, 4, 5, 1, 2, 3, 4, 5}));
  EXPECT_TRUE(p.closedWithWait);
  EXPECT_TRUE(s.windowEnabled[MainWindowId]);
  EXPECT_EQ(s.Column(RecordList, 0).size(), 5u);  // the list was refreshed
  // One question before anything changes, none after.
  ASSERT_EQ(s.messages.size(), 1u);
  EXPECT_EQ(s.messages[0].text, "3 Datens\xE4tze erhalten neue IDs, 0 Verweise werden angepasst. Fortfahren?");
  EXPECT_EQ(s.messages[0].flags, MbIconQuestion | MbOkCancel);
}

// New numbers follow each live record's place in rowid order. ABC has no number, so it keeps its
// ID but uses up place 2. An empty prefix still keeps the "-". The prompt offers "2003" as its
// default.
TEST_F(IdTest, FormattingWithNewNumbers) {
  struct Case {
    const char* prefix;
    std::vector<std::string> want;
  } cases[] = {
      {"2004", {"2004-001", "ABC", "2004-003", "2004-004"}},  // ABC keeps its ID but uses up number 2
      {"", {"-001", "ABC", "-003", "-004"}},
  };
  for (const Case& c : cases) {
    t.db.Exec("DELETE FROM KXDATA");
    PutMany({"2003-06_7", "ABC", "2003-1234", "x9"});
    s.idFormatAnswers = {{true, 3, true}};
    s.inputAnswers = {c.prefix};
    s.requesterPrompts.clear();
    RunIdFormatting(app);
    EXPECT_EQ(StoredIds(), c.want) << c.prefix;
    EXPECT_EQ(s.requesterPrompts,
              (std::vector<std::string>{"ID-Nummer Formatierung|Bitte Nummern-Prefix eingeben ( [Prefix]-XYZ )|2003"}));
  }
}

// The engine taking the renumbering back (a full disk does so) leaves every ID
// as it was: no later record is renumbered outside the transaction.
TEST_F(IdTest, FormattingTheEngineTookBackChangesNoId) {
  t.RemoveWelcome();
  PutMany({"A-1", "A-2", "A-3", "A-4"});
  t.db.Exec("CREATE TRIGGER weg BEFORE UPDATE ON KXDATA WHEN NEW.ID = 'A-003' BEGIN SELECT RAISE(ROLLBACK, 'weg'); "
            "END");
  s.idFormatAnswers = {{true, 3, false}};
  RunIdFormatting(app);
  EXPECT_EQ(StoredIds(), (std::vector<std::string>{"A-1", "A-2", "A-3", "A-4"}));
  ASSERT_EQ(s.messages.size(), 3u);  // the question, the failed statement, then "not kept"
  EXPECT_NE(s.messages[1].caption.find("weg"), std::string::npos) << s.messages[1].caption;
  EXPECT_EQ(s.messages[2].text, kChangesNotKept);
  EXPECT_FALSE(t.db.Engine().InTransaction(0));
}

// Width 2 keeps two digits: place 100 becomes P-00, and places 101 and 102 would repeat P-01 and
// P-02. The UNIQUE constraint refuses those two, so the records keep their old IDs and nothing is
// overwritten.
TEST_F(IdTest, FormattingWidthTwoOverMoreThanNinetyNineRecordsRefusesTheRepeats) {
  t.RemoveWelcome();
  std::vector<std::string> ids;
  for (int i = 1; i <= 102; ++i) ids.push_back(Id("A-", i, 4));
  PutMany(ids);
  s.idFormatAnswers = {{true, 2, true}};
  s.inputAnswers = {"P"};
  RunIdFormatting(app);  // each refusal is answered with OK
  const auto stored = StoredIds();
  ASSERT_EQ(stored.size(), 102u);  // nothing overwritten or lost
  EXPECT_EQ(stored[0], "P-01");
  EXPECT_EQ(stored[98], "P-99");
  EXPECT_EQ(stored[99], "P-00");
  EXPECT_EQ(stored[100], "A-0101");  // "P-01" is taken: refused, old ID kept
  EXPECT_EQ(stored[101], "A-0102");
  ASSERT_EQ(s.messages.size(), 3u);  // the question, then the two refusals
  for (size_t i = 1; i < s.messages.size(); ++i)
    EXPECT_NE(s.messages[i].caption.find("UNIQUE"), std::string::npos) << s.messages[i].caption;
}

TEST_F(IdTest, FormattingIntoAnIdAnotherRecordHoldsIsRefused) {
  t.RemoveWelcome();
  // 2003-7 formats to 2003-007, which the second record already holds, so the rename is refused.
  // The clipboard gets the statement with both IDs written into it.
  PutMany({"2003-7", "2003-007"});
  s.idFormatAnswers = {{true, 3, false}};
  RunIdFormatting(app);
  EXPECT_EQ(StoredIds(), (std::vector<std::string>{"2003-7", "2003-007"}));
  EXPECT_EQ(s.messages.size(), 2u);  // the question and the refusal
  EXPECT_NE(t.platform.clipboard.find("UPDATE KXDATA SET ID = '2003-007' WHERE ID = '2003-7'"), std::string::npos);
}

// All records are marked, so there is nothing to format: no progress window and no repaint.
TEST_F(IdTest, FormattingWithoutLiveRecordsOpensNoWindow) {
  t.db.Exec("UPDATE KXDATA SET DEL = 1");
  const int repaints = s.G(RecordList).repaints;
  s.idFormatAnswers = {{true, 3, false}};
  RunIdFormatting(app);
  EXPECT_TRUE(s.progress.empty());
  EXPECT_EQ(s.G(RecordList).repaints, repaints);
}

TEST_F(IdTest, FormattingCancelledInTheReportEndsTheProgramWithEarlierWorkStored) {
  t.RemoveWelcome();
  PutMany({"2003-1", "2003-7", "2003-007"});
  s.idFormatAnswers = {{true, 3, false}};
  // The first answer goes on past the question; Cancel at the 2003-7 refusal throws. 2003-1 had
  // already become 2003-001 and stays stored, so work done before the refusal is not taken back.
  s.messageAnswers = {ResultOk, ResultCancel};  // go on; then end the program at the refusal
  EXPECT_THROW(RunIdFormatting(app), EndProgramRequested);
  const auto ids = t.ReadBack("SELECT ID FROM KXDATA ORDER BY rowid");
  ASSERT_GE(ids.size(), 2u);
  EXPECT_EQ(ids[0], "2003-001");
  EXPECT_EQ(ids[1], "2003-7");
}

TEST_F(IdTest, ADismissedPrefixQuestionOrACancelledCountQuestionChangesNothing) {
  t.RemoveWelcome();
  PutMany({"2003-06_7", "ABC", "2003-1234"});
  // This reference to 2003-1234 would change if any renumbering got through, so the text shows
  // that nothing ran.
  t.Put("X-1", "", "a", "k", "q", "siehe @ID:2003-1234");
  const auto before = StoredIds();
  struct Case {
    const char* what;
    // A nullopt input is the prefix requester dismissed. ResultCancel stops at the count question,
    // both with and without new numbers.
    std::deque<std::optional<std::string>> input;
    std::deque<int> answers;
    bool newNumbers;
  } cases[] = {
      {"Escape or the close box at the prefix", {std::nullopt}, {}, true},
      {"Abbrechen at the count", {"2004"}, {ResultCancel}, true},
      {"Abbrechen at the count, same numbers", {}, {ResultCancel}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int repaints = s.G(RecordList).repaints;
    s.idFormatAnswers = {{true, 3, c.newNumbers}};
    s.inputAnswers = c.input;
    s.messageAnswers = c.answers;
    s.progress.clear();
    RunIdFormatting(app);
    EXPECT_EQ(StoredIds(), before);
    EXPECT_TRUE(s.progress.empty());
    EXPECT_EQ(s.G(RecordList).repaints, repaints);
    EXPECT_EQ(t.Scalar("SELECT SYNOPSIS FROM KXDATA WHERE ID = 'X-1'"), "siehe @ID:2003-1234");
  }
}

TEST_F(IdTest, RenumberingPointsEveryReferenceAtTheNewId) {
  t.RemoveWelcome();
  // Row order is the engine's: X-02 becomes X-01, then X-03 takes the freed X-02.
  PutMany({"X-02", "X-03", "ABC"});
  // The marked row is inserted before the text rows, which is why X-9 stands fourth in the
  // expected order.
  PutMany({"X-9"}, 1);  // marked: keeps its ID, but its text follows the others
  struct Text {
    const char* id;
    const char* before;
    const char* after;
  } texts[] = {
      {"T-a", "@ID:X-02 und @ID:X-03", "@ID:X-01 und @ID:X-02"},  // all at once, not one after the other
      {"T-b", "(@ID:X-03) @ID:X-03. @ID:X-030 @ID:X-0", "(@ID:X-02) @ID:X-03. @ID:X-030 @ID:X-0"},
      {"T-c", "@id:X-02 @ID: X-02 @ID:ABC @ID:X-9", "@id:X-02 @ID: X-02 @ID:ABC @ID:X-9"},
      {"T-d", "@ID:X-03\r\n@ID:X-02\xE4", "@ID:X-02\r\n@ID:X-01\xE4"},
  };
  // Only T-d is marked, yet its references are rewritten like those of live records.
  for (const Text& x : texts) t.Put(x.id, "", "a", "k", "q", x.before, x.id == std::string("T-d") ? 1 : 0);
  s.idFormatAnswers = {{true, 2, true}};
  s.inputAnswers = {"X"};
  RunIdFormatting(app);
  // Live rows, ABC, T-a, T-b, T-c -> X-01, X-02, ABC, T-a ... (T-x end in a letter)
  EXPECT_EQ(StoredIds(), (std::vector<std::string>{"X-01", "X-02", "ABC", "X-9", "T-a", "T-b", "T-c", "T-d"}));
  for (const Text& x : texts)
    EXPECT_EQ(t.Scalar("SELECT SYNOPSIS FROM KXDATA WHERE ID = ?", {x.id}), x.after) << x.id;
  ASSERT_FALSE(s.messages.empty());
  // The five references are two in T-a, one in T-b and two in T-d. A reference must be "@ID:"
  // followed directly by the whole old ID, so "@id:", "@ID: X-02", X-030, X-0 and the X-03
  // followed by "." stay as they are.
  EXPECT_EQ(s.messages[0].text, "2 Datens\xE4tze erhalten neue IDs, 5 Verweise werden angepasst. Fortfahren?");
  ASSERT_EQ(s.progress.size(), 1u);
  // Six IDs are formatted: X-02, X-03, ABC, T-a, T-b and T-c, the live records.
  EXPECT_EQ(s.progress[0].texts.back(), "Formatiere 6 IDs... 5 Verweise angepasst.");
}

TEST_F(IdTest, ARefusedRenameKeepsItsReferencesAndOtherToolsCharactersSurvive) {
  t.RemoveWelcome();
  PutMany({"2003-7", "2003-007", "2003-8"});
  t.Put("T", "", "a", "k", "q", "");
  // Text written by another tool: characters Windows-1252 has no place for.
  t.db.Exec("UPDATE KXDATA SET SYNOPSIS = CAST(? AS TEXT) || char(937, 8594) || ' @ID:2003-7 @ID:2003-8' WHERE ID = 'T'",
            {"K\xF6ln "});
  s.idFormatAnswers = {{true, 3, false}};
  // 2003-8 still becomes 2003-008 and its reference follows. The reference to the refused 2003-7
  // stays as it was.
  RunIdFormatting(app);  // 2003-7 -> 2003-007 is refused: the ID is taken
  EXPECT_EQ(StoredIds(), (std::vector<std::string>{"2003-7", "2003-007", "2003-008", "T"}));
  // Read as the file holds it (UTF-8), not through the program's Windows-1252.
  EXPECT_EQ(t.Scalar("SELECT hex(SYNOPSIS) FROM KXDATA WHERE ID = 'T'"),
            "4BC3B66C6E20CEA9E28692204049443A323030332D37204049443A323030332D303038");
}
