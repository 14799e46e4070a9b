/*
 * Tests marking, undeleting, mark-all and the compressing purge on a TestApp, checking both the
 * tables and what the fake screen logged: list rows, scroll position, marks, messages and the
 * progress window. Some cases make statements fail, through SQL triggers or an outside sqlite3
 * connection holding a read lock. The fixture starts with warnings off, so no question is asked
 * unless a test turns hinweis on.
 */
#include <gtest/gtest.h>

#include <set>

#include <sqlite3.h>

#include "browse/RecordList.h"
#include "context/Window.h"
#include "fakes/TestApp.h"
#include "records/Delete.h"
#include "records/Deletion.h"
#include "shell/ErrorBox.h"

using namespace lorvik;
using namespace lorvik::test;

namespace {
struct DeleteTest : ::testing::Test {
  TestApp t;
  FakeScreen& s = t.screen;
  App& app = t.app;
  // The IDs as the record list shows them, column 0 of each row.
  std::vector<std::string> Ids() { return s.Column(RecordList, 0); }
  int Live() { return t.Count("SELECT count(*) FROM KXDATA WHERE DEL = 0"); }
};
}  // namespace

// With the welcome record 2003-001 first, row 1 is 2003-002. After the rebuild, the old index 1
// holds 2003-003, which is scrolled to the top, and both marks are cleared.
TEST_F(DeleteTest, MarkingScrollsTheRowAtTheOldIndexToTheTop) {
  for (const char* id : {"2003-002", "2003-003", "2003-004"}) t.Put(id);
  ListRecords(app, std::nullopt, "");
  s.ClickRow(RecordList, 1);
  MarkDeleted(app, "2003-002");
  EXPECT_EQ(t.Scalar("SELECT DEL FROM KXDATA WHERE ID = ?", {"2003-002"}), "1");
  EXPECT_EQ(Ids(), (std::vector<std::string>{"2003-001", "2003-003", "2003-004"}));
  EXPECT_EQ(s.G(RecordList).topRow, 1);
  EXPECT_EQ(s.G(RecordList).highlightedRow, -1);
  EXPECT_EQ(s.G(RecordList).currentRow, -1);
  EXPECT_TRUE(s.messages.empty());
}

// Index 1 of the remaining two rows is the last row, so that row goes to the top.
TEST_F(DeleteTest, MarkingTheLastButOneRowScrollsTheLastRowToTheTop) {
  for (const char* id : {"2003-002", "2003-003"}) t.Put(id);
  ListRecords(app, std::nullopt, "");
  s.ClickRow(RecordList, 1);
  MarkDeleted(app, "2003-002");
  EXPECT_EQ(Ids(), (std::vector<std::string>{"2003-001", "2003-003"}));
  EXPECT_EQ(s.G(RecordList).topRow, 1);
}

// With only one row left, index 1 no longer exists and topRow stays 0.
TEST_F(DeleteTest, MarkingTheLastRowScrollsNowhere) {
  t.Put("2003-002");
  ListRecords(app, std::nullopt, "");
  s.ClickRow(RecordList, 1);
  MarkDeleted(app, "2003-002");
  EXPECT_EQ(Ids(), (std::vector<std::string>{"2003-001"}));
  EXPECT_EQ(s.G(RecordList).topRow, 0);
}

TEST_F(DeleteTest, WarningsAskFirstAndCancelKeepsTheRecord) {
  app.state.settings.hinweis = 1;
  t.Put("2003-002");
  ListRecords(app, std::nullopt, "");
  s.ClickRow(RecordList, 1);
  const int repaints = s.G(RecordList).repaints;
  // The first call takes the Cancel and stops; the queued OK is left for the second call.
  s.messageAnswers = {ResultCancel, ResultOk};
  MarkDeleted(app, "2003-002");
  ASSERT_EQ(s.messages.size(), 1u);
  const std::string q = s.messages[0].text;
  EXPECT_EQ(q.size(), 293u + 8 - 2);
  EXPECT_NE(q.find("ID: [2003-002] jetzt zum l\xF6schen markiert"), std::string::npos);
  EXPECT_EQ(s.messages[0].flags, MbIconQuestion | MbOkCancel);
  EXPECT_EQ(s.messages[0].caption, kWindowTitle);
  EXPECT_EQ(Live(), 2);
  EXPECT_EQ(s.G(RecordList).repaints, repaints);  // nothing rebuilt
  // The second call takes the queued OK and marks the record, so the live count falls from 2
  // (welcome and 2003-002) to 1.
  MarkDeleted(app, "2003-002");
  EXPECT_EQ(Live(), 1);
}

TEST_F(DeleteTest, MarkingAnIdWithQuotesTouchesOnlyThatRecord) {
  // The ID holds quotes; only it is marked, so Live still counts the welcome record and 2003-002.
  t.Put("a' OR '1'='1");
  t.Put("2003-002");
  MarkDeleted(app, "a' OR '1'='1");
  EXPECT_EQ(t.Scalar("SELECT DEL FROM KXDATA WHERE ID = ?", {"a' OR '1'='1"}), "1");
  EXPECT_EQ(Live(), 2);
}

TEST_F(DeleteTest, UndeleteReportsTheCountWhateverTheWarnings) {
  struct Case {
    int marked;
    const char* text;
  } cases[] = {{0, " 0 Datens\xE4tze wiederhergestellt."}, {2, " 2 Datens\xE4tze wiederhergestellt."}};
  // The cases run one after another on the same fixture: the first adds no marked record, the
  // second adds 2003-100 and 2003-101. A count message appears even when the count is 0.
  for (const Case& c : cases) {
    for (int i = 0; i < c.marked; ++i) t.Put("2003-10" + std::to_string(i), "", "", "", "", "", 1);
    s.messages.clear();
    UndeleteAll(app);
    ASSERT_EQ(s.messages.size(), 1u);
    EXPECT_EQ(s.messages[0].text, c.text);
    EXPECT_EQ(s.messages[0].flags, MbIconInformation | MbOk);
    EXPECT_EQ(t.Count("SELECT count(*) FROM KXDATA WHERE DEL <> 0"), 0);
    EXPECT_EQ(static_cast<int>(Ids().size()), t.Count("SELECT count(*) FROM KXDATA"));
  }
}

TEST_F(DeleteTest, UndeleteClearsAnyNonZeroMark) {
  // DEL 7 counts as marked too: it goes back to 0 and is counted as one restored record.
  t.db.Exec("INSERT INTO KXDATA (ID, DEL, AUTHOR_ID) VALUES (?, 7, 0)", {"2003-002"});
  UndeleteAll(app);
  EXPECT_EQ(t.Scalar("SELECT DEL FROM KXDATA WHERE ID = ?", {"2003-002"}), "0");
  EXPECT_EQ(s.messages[0].text, " 1 Datens\xE4tze wiederhergestellt.");
}

TEST_F(DeleteTest, MarkAllCountsEveryRowAndEmptiesTheList) {
  app.state.settings.hinweis = 1;
  t.RemoveWelcome();
  // IDs 001 and 002 start out marked, so the list shows three rows, yet the count says 5: every
  // row is counted, including those already marked.
  for (int i = 1; i <= 5; ++i) t.Put("2003-00" + std::to_string(i), "", "", "", "", "", i <= 2 ? 1 : 0);
  ListRecords(app, std::nullopt, "");
  ASSERT_EQ(Ids().size(), 3u);
  MarkAllDeleted(app);
  ASSERT_EQ(s.messages.size(), 1u);  // no question before, even with warnings on
  EXPECT_EQ(s.messages[0].text, " 5 Datens\xE4tze gel\xF6scht.");
  EXPECT_EQ(s.messages[0].flags, MbIconInformation | MbOk);
  EXPECT_TRUE(Ids().empty());
  EXPECT_EQ(Live(), 0);
}

// The example: one marked record whose author nobody else has, whose keywords
// and sources are shared.
TEST_F(DeleteTest, CompressRemovesTheRecordAndItsOrphanAuthor) {
  // The count of 2 is the record itself plus its author row; the welcome record's lookup rows
  // stay, one per table.
  t.Put("2003-002", "weg", "Einzelautor", "Datenbank", kWebPage, "", 1);
  app.state.settings.hinweis = 1;
  CompressDatabase(app);
  ASSERT_EQ(s.progress.size(), 1u);
  const ProgressLog& p = s.progress[0];
  EXPECT_EQ(p.title, "Datenbank komprimieren / aufr\xE4umen");
  EXPECT_EQ(p.steps, 6);
  EXPECT_EQ(p.texts, (std::vector<std::string>{"L\xF6sch-Marker", "Authoren", "Quellen", "Strukturen",
                                               "Verkn\xFCpfungen", "Schlagworte", " 2 Datens\xE4tze entfernt."}));
  EXPECT_EQ(p.bars, (std::vector<int>{1, 2, 3, 4, 5, 6}));
  EXPECT_TRUE(p.closedWithWait);
  EXPECT_FALSE(p.open);
  EXPECT_TRUE(s.windowEnabled[MainWindowId]);
  EXPECT_TRUE(s.messages.empty());
  EXPECT_EQ(t.Count("SELECT count(*) FROM KXDATA"), 1);
  EXPECT_EQ(t.Count("SELECT count(*) FROM KXDATA_AUTHOR"), 1);
  EXPECT_EQ(t.Count("SELECT count(*) FROM KXDATA_KEY"), 1);
  EXPECT_EQ(t.Count("SELECT count(*) FROM KXDATA_SOURCE"), 1);
  EXPECT_EQ(Ids(), (std::vector<std::string>{"2003-001"}));
}

TEST_F(DeleteTest, CompressWithEveryRecordMarkedKeepsAllLookupRows) {
  // With every record marked, including the welcome record, the main table empties but the lookup
  // rows stay: two authors and two keywords.
  t.Put("2003-002", "x", "Autor", "Wort", "Quelle");
  t.db.Exec("UPDATE KXDATA SET DEL = 1");
  CompressDatabase(app);
  EXPECT_EQ(t.Count("SELECT count(*) FROM KXDATA"), 0);
  EXPECT_EQ(t.Count("SELECT count(*) FROM KXDATA_AUTHOR"), 2);
  EXPECT_EQ(t.Count("SELECT count(*) FROM KXDATA_KEY"), 2);
  EXPECT_EQ(s.progress[0].texts.back(), " 2 Datens\xE4tze entfernt.");
  EXPECT_TRUE(Ids().empty());
}

// The purge removes exactly the lookup rows no record refers to.
TEST_F(DeleteTest, PurgeRemovesExactlyTheUnreferencedIds) {
  struct Case {
    std::vector<int> lookupIds;
    std::vector<std::string> referenced;  // AUTHOR_ID values; "" stands for NULL
    std::set<int> remaining;              // worked out by hand
  } cases[] = {
      {{0, 1, 2, 3, 5, 10, 11}, {"1", "3", "-1", "10"}, {1, 3, 10}},
      {{0, 1, 2}, {"0", "1", "2"}, {0, 1, 2}},
      {{4, 7}, {""}, {}},
      {{}, {"1"}, {}},
      {{1, 2, 3}, {}, {1, 2, 3}},  // an empty main table removes nothing
  };
  // Case index for the failure messages.
  int n = 0;
  for (const Case& c : cases) {
    t.db.Exec("DELETE FROM KXDATA");
    t.db.Exec("DELETE FROM KXDATA_AUTHOR");
    // Each case starts from empty tables and fills the author table with the case's ids.
    for (int id : c.lookupIds) t.db.Exec("INSERT INTO KXDATA_AUTHOR VALUES (?, ?)", {std::to_string(id), "a"});
    int k = 0;
    // Records R1, R2 and so on each refer to one AUTHOR_ID, with NULL for "". In the first case,
    // 0, 2, 5 and 11 have no referring record and go, while the reference -1 has no row to keep.
    for (const std::string& ref : c.referenced) {
      const std::string id = "R" + std::to_string(++k);
      if (ref.empty())
        t.db.Exec("INSERT INTO KXDATA (ID, DEL) VALUES (?, 0)", {id});
      else
        t.db.Exec("INSERT INTO KXDATA (ID, DEL, AUTHOR_ID) VALUES (?, 0, ?)", {id, ref});
    }
    const std::set<int>& expected = c.remaining;
    const int removed = PurgeOrphans(t.db, LookupFamily::Author);
    std::set<int> remaining;
    // Query returns the row count, and rows are read from 1.
    if (const int rows = t.db.Query("SELECT AID FROM KXDATA_AUTHOR"); rows > 0)
      for (int r = 1; r <= rows; ++r) remaining.insert(std::stoi(t.db.Cell(r, 0)));
    EXPECT_EQ(remaining, expected) << "case " << n;
    // The return value is the number of lookup rows deleted, e.g. 7 - 3 = 4 in the first case.
    EXPECT_EQ(removed, static_cast<int>(c.lookupIds.size() - expected.size())) << "case " << n;
    ++n;
  }
  EXPECT_TRUE(s.messages.empty());
}

TEST_F(DeleteTest, PurgeStatementsAndProgressForOneFamily) {
  t.Put("2003-002", "", "Zweiter");
  // Author 7 has no record, while "Zweiter" and the welcome author are referred to, so exactly one
  // row goes.
  t.db.Exec("INSERT INTO KXDATA_AUTHOR VALUES (7, 'niemand')");
  EXPECT_EQ(PurgeOrphans(t.db, LookupFamily::Author), 1);
  EXPECT_EQ(t.Count("SELECT count(*) FROM KXDATA_AUTHOR WHERE AID = 7"), 0);
}

TEST_F(DeleteTest, ThePurgeShowsEachStageWithItsLabelAndStep) {
  // The record goes with its own author, keyword and source rows: four statements.
  t.Put("2003-002", "", "Zweiter", "", "", "", 1);
  CompressDatabase(app);
  ASSERT_EQ(s.progress.size(), 1u);
  EXPECT_EQ(s.progress[0].title, "Datenbank komprimieren / aufr\xE4umen");
  EXPECT_EQ(s.progress[0].steps, 6);
  // The same six stage labels and steps appear as in the single-author example, followed by the
  // count line.
  EXPECT_EQ(s.progress[0].texts,
            (std::vector<std::string>{"L\xF6sch-Marker", "Authoren", "Quellen", "Strukturen", "Verkn\xFCpfungen",
                                      "Schlagworte", " 4 Datens\xE4tze entfernt."}));
  EXPECT_EQ(s.progress[0].bars, (std::vector<int>{1, 2, 3, 4, 5, 6}));
  EXPECT_TRUE(s.progress[0].closedWithWait);
}

// A Cancel in the middle ends the program, but what was done before stays stored.
TEST_F(DeleteTest, CompressWorkBeforeACancelStaysStored) {
  t.Put("2003-002", "", "Einzelautor", "", "", "", 1);
  // The trigger makes the third stage, the sources, fail. The report box is answered with Cancel,
  // which throws, yet the first two stages are already in the file.
  t.db.Exec("CREATE TRIGGER refuse BEFORE DELETE ON KXDATA_SOURCE BEGIN SELECT RAISE(ABORT, 'nein'); END");
  s.messageAnswers = {ResultCancel};
  EXPECT_THROW(CompressDatabase(app), EndProgramRequested);
  EXPECT_EQ(t.ReadBack("SELECT count(*) FROM KXDATA"), std::vector<std::string>{"1"});
  EXPECT_EQ(t.ReadBack("SELECT count(*) FROM KXDATA_AUTHOR WHERE AUTHOR = ?", {"Einzelautor"}),
            std::vector<std::string>{"0"});
}

TEST_F(DeleteTest, CompressGoesOnAfterAReportedFailure) {
  t.Put("2003-002", "", "Einzelautor", "", "Nur hier", "", 1);
  // The failure box goes unanswered, so it takes OK and the later stages still run, which removes
  // the source "Nur hier".
  t.db.Exec("CREATE TRIGGER refuse BEFORE DELETE ON KXDATA_AUTHOR BEGIN SELECT RAISE(ABORT, 'nein'); END");
  CompressDatabase(app);  // the report box is answered with OK
  ASSERT_EQ(s.messages.size(), 1u);
  EXPECT_EQ(t.Count("SELECT count(*) FROM KXDATA_SOURCE WHERE SOURCE = ?", {"Nur hier"}), 0);
  // Keywords "" had a row of its own as well; the count is of statements run.
  EXPECT_EQ(s.progress[0].texts.back(), " 4 Datens\xE4tze entfernt.");
}

namespace {
// Another program reading the file: its open read transaction keeps a shared
// lock, so this program's COMMIT cannot get the file (after the busy wait).
struct OutsideReader {
  sqlite3* db = nullptr;
  explicit OutsideReader(const std::string& file) {
    // Opens a second, separate sqlite3 connection to the same file.
    sqlite3_open(file.c_str(), &db);
    sqlite3_exec(db, "BEGIN; SELECT count(*) FROM KXDATA;", nullptr, nullptr, nullptr);
  }
  void Leave() {
    // Resetting db to null lets Leave run again from the destructor without closing twice.
    if (db) sqlite3_close(db);  // ends its read transaction
    db = nullptr;
  }
  ~OutsideReader() { Leave(); }
};
}  // namespace

// What the user is told matches what the file holds once the program has ended.
TEST_F(DeleteTest, ABulkCommandWhoseCommitFailsSaysSoAndLeavesNoTransactionOpen) {
  struct Case {
    const char* name;
    void (*run)(App&);
    const char* count;  // the count line shown at the end
  } cases[] = {
      {"mark all", MarkAllDeleted, " 0 Datens\xE4tze gel\xF6scht."},
      {"undelete", UndeleteAll, " 0 Datens\xE4tze wiederhergestellt."},
  };
  for (const Case& c : cases) {
    // A fresh TestApp per case keeps one case's failed commit from touching the next.
    TestApp fresh;
    fresh.Put("2003-002", "", "", "", "", "", 1);
    // The reader starts after Put, so the marked record is already in the file and the bulk
    // command's COMMIT is what fails.
    OutsideReader reader(fresh.dir.Path() + kDatabaseFile);
    c.run(fresh.app);
    const auto& m = fresh.screen.messages;
    // Three boxes in order: the failed statement, the not-kept notice, and the count line with 0.
    ASSERT_EQ(m.size(), 3u) << c.name;
    EXPECT_EQ(m[0].text, "COMMIT") << c.name;  // the query layer's box for the failed statement
    EXPECT_NE(m[0].caption.find("[5]"), std::string::npos) << m[0].caption;
    EXPECT_EQ(m[1].text, kChangesNotKept);
    EXPECT_EQ(m[2].text, c.count);
    EXPECT_FALSE(fresh.db.Engine().InTransaction(0)) << c.name;
    // Only once the reader has left can the file be read, and it shows both rows as they were
    // before the command.
    reader.Leave();
    EXPECT_EQ(fresh.ReadBack("SELECT ID || ':' || DEL FROM KXDATA ORDER BY ID"),
              (std::vector<std::string>{"2003-001:0", "2003-002:1"}))
        << c.name;
    // The connection is free again: the next command reaches the file.
    fresh.screen.messages.clear();
    // With the lock gone, the same command succeeds and counts both rows.
    MarkAllDeleted(fresh.app);
    EXPECT_EQ(fresh.screen.messages.back().text, " 2 Datens\xE4tze gel\xF6scht.");
    EXPECT_EQ(fresh.ReadBack("SELECT count(*) FROM KXDATA WHERE DEL = 1"), std::vector<std::string>{"2"});
  }
}

TEST_F(DeleteTest, BulkCommandsAreSeenByASecondConnection) {
  t.Put("2003-002", "", "Einzelautor", "", "", "", 1);
  // Each bulk command must have committed, since the second connection that ReadBack opens sees
  // its result at once.
  UndeleteAll(app);
  EXPECT_EQ(t.ReadBack("SELECT count(*) FROM KXDATA WHERE DEL = 0"), std::vector<std::string>{"2"});
  // Marked again, then purged: only the welcome record is left, and the author row that only
  // 2003-002 used is gone.
  t.db.Exec("UPDATE KXDATA SET DEL = 1 WHERE ID = ?", {"2003-002"});
  CompressDatabase(app);
  EXPECT_EQ(t.ReadBack("SELECT ID FROM KXDATA"), std::vector<std::string>{"2003-001"});
  EXPECT_EQ(t.ReadBack("SELECT count(*) FROM KXDATA_AUTHOR WHERE AUTHOR = ?", {"Einzelautor"}),
            std::vector<std::string>{"0"});
  MarkAllDeleted(app);
  EXPECT_EQ(t.ReadBack("SELECT count(*) FROM KXDATA WHERE DEL = 1"), std::vector<std::string>{"1"});
}

TEST_F(DeleteTest, ATransactionTheEngineTookBackIsReportedAsNotKept) {
  t.Put("2003-002", "", "", "", "", "", 1);
  // RAISE(ROLLBACK) takes back the whole transaction, as a full disk would.
  t.db.Exec("CREATE TRIGGER gone BEFORE UPDATE ON KXDATA WHEN NEW.ID = '2003-002' BEGIN "
            "SELECT RAISE(ROLLBACK, 'voll'); END");
  // The trigger fires only for the update of 2003-002. It undoes the whole mark-all, so the
  // welcome record stays unmarked and only the record that was marked by Put counts as marked.
  MarkAllDeleted(app);
  ASSERT_EQ(s.messages.size(), 3u);
  // The failure box's caption carries the trigger's message text.
  EXPECT_NE(s.messages[0].caption.find("voll"), std::string::npos);
  EXPECT_EQ(s.messages[1].text, kChangesNotKept);
  EXPECT_EQ(s.messages[2].text, " 0 Datens\xE4tze gel\xF6scht.");
  EXPECT_FALSE(t.db.Engine().InTransaction(0));
  EXPECT_EQ(t.ReadBack("SELECT count(*) FROM KXDATA WHERE DEL = 1"), std::vector<std::string>{"1"});
}
