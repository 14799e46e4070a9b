// The record history on the fakes: which changes keep a version, what a version
// holds, how many are kept, and that a failed version write changes nothing.
#include <gtest/gtest.h>

#include "context/Window.h"
#include "fakes/TestApp.h"
#include "records/Delete.h"
#include "records/Deletion.h"
#include "records/History.h"
#include "records/Renumbering.h"
#include "records/Save.h"
#include "records/Store.h"
#include "storage/Schema.h"

using namespace lorvik;
using namespace lorvik::test;

namespace {

// Each test starts with the welcome record removed and one record, 2003-005, whose six fields hold
// known "Alt..." texts, so a save that changes a field has a known record to keep as a version;
// `s` and `app` are references into `t`, which owns the screen, app, database and clock.
struct HistoryTest : ::testing::Test {
  TestApp t;
  FakeScreen& s = t.screen;
  App& app = t.app;

  HistoryTest() {
    t.RemoveWelcome();
    t.Put("2003-005", "Alter Titel", "Alter Autor", "Altes Wort", "Alte Quelle", "Alter Text");
  }
  // Fills all six editor gadgets and always writes the same keywords and sources, so a following
  // save differs from the stored record only where the arguments differ from the defaults.
  void Edit(const std::string& id, const std::string& title, const std::string& synopsis = "Alter Text",
            const std::string& authors = "Alter Autor") {
    s.G(IdField).text = id;
    s.G(TitleField).text = title;
    s.G(AuthorsField).text = authors;
    s.G(KeywordsEditor).text = "Altes Wort";
    s.G(SourcesEditor).text = "Alte Quelle";
    s.G(ContentEditor).text = synopsis;
  }
  // Saves through SaveRecord, the same entry the editor uses. The ID is passed explicitly as well
  // as written into the ID gadget.
  void SaveAs(const std::string& id, const std::string& title, const std::string& synopsis = "Alter Text") {
    Edit(id, title, synopsis);
    SaveRecord(app, id);
  }
  // One column of the versions of `id`, newest first.
  std::vector<std::string> Versions(const std::string& column, const std::string& id = "2003-005") {
    std::vector<std::string> out;
    // Query returns the row count and rows are read from index 1, not 0. The column name is pasted
    // into the SQL and only the ID is bound, so callers pass column names they know.
    const int n = t.db.Query("SELECT " + column + " FROM KXHISTORY WHERE ID = ? ORDER BY HIST_ID DESC", {id});
    for (int r = 1; r <= n; ++r) out.push_back(t.db.Cell(r, 0));
    return out;
  }
  using Column = std::vector<std::string>;
};

}  // namespace

TEST_F(HistoryTest, ASaveThatChangesFieldsKeepsTheRecordAsItStood) {
  // The fake clock gives the version's replacedAt; its timestamp is copied from the stored record,
  // not from the clock.
  t.clock.now = {2004, 2, 29, 8, 7, 6};
  SaveAs("2003-005", "Neuer Titel");
  const std::vector<StoredVersion> v = LoadVersions(t.db, "2003-005");
  ASSERT_EQ(v.size(), 1u);
  EXPECT_EQ(v[0].id, "2003-005");
  EXPECT_EQ(v[0].title, "Alter Titel");
  EXPECT_EQ(v[0].authors, "Alter Autor");
  EXPECT_EQ(v[0].keywords, "Altes Wort");
  EXPECT_EQ(v[0].sources, "Alte Quelle");
  EXPECT_EQ(v[0].synopsis, "Alter Text");
  EXPECT_EQ(v[0].deleted, "0");
  EXPECT_EQ(v[0].timestamp, "20030620-143005");   // the old record's own time stamp
  EXPECT_EQ(v[0].replacedAt, "20040229-080706");  // when it was replaced
  EXPECT_EQ(v[0].reason, "Speichern");
  EXPECT_EQ(t.Scalar("SELECT TITLE FROM KXDATA WHERE ID = ?", {"2003-005"}), "Neuer Titel");
  EXPECT_TRUE(HasVersions(t.db, "2003-005"));
}

// Two saves keep no version: one identical to the stored record, and one under an ID with no
// record. After that, changing any single text field is enough to keep one.
TEST_F(HistoryTest, SavesThatChangeNoTextAndNewRecordsKeepNoVersion) {
  SaveAs("2003-005", "Alter Titel");  // the same six fields
  SaveAs("2003-006", "Ganz neu");     // nothing stood under this ID
  EXPECT_EQ(t.Count("SELECT count(*) FROM KXHISTORY"), 0);
  EXPECT_FALSE(HasVersions(t.db, "2003-005"));
  // Each of the five texts alone is a change.
  struct Case {
    int gadget;
    const char* text;
  } cases[] = {{TitleField, "T2"}, {AuthorsField, "A2"}, {KeywordsEditor, "W2"}, {SourcesEditor, "Q2"},
               {ContentEditor, "S2"}};
  int expected = 0;
  // The changes add up: each case leaves the earlier gadgets changed, so every save differs from
  // the record just stored in one field, and the count rises by one per case, from 1 to 5.
  for (const Case& c : cases) {
    s.G(c.gadget).text = c.text;
    SaveRecord(app, "2003-005");
    EXPECT_EQ(t.Count("SELECT count(*) FROM KXHISTORY"), ++expected) << c.text;
  }
}

// Marking one record, marking all, and undeleting all change only the mark, and none of them keeps
// a version.
TEST_F(HistoryTest, MarksAndUndeleteKeepNoVersion) {
  ASSERT_TRUE(MarkRecordDeleted(t.db, "2003-005"));
  UndeleteAllRecords(t.db);
  MarkAllRecordsDeleted(t.db);
  UndeleteAllRecords(t.db);
  EXPECT_EQ(t.Count("SELECT count(*) FROM KXHISTORY"), 0);
}

// Five saves keep the record as it stood before each one, newest first: T4, T3, T2, T1, Alter
// Titel. The depth cuts this list: depth 3 leaves the first three, and depth 20 leaves all five.
TEST_F(HistoryTest, TheNewestVersionsUpToTheDepthAreKept) {
  struct Case {
    int depth;
    Column kept;  // titles, newest first
  } cases[] = {
      {3, {"T4", "T3", "T2"}},
      {1, {"T4"}},
      {0, {}},  // the history is off
      {20, {"T4", "T3", "T2", "T1", "Alter Titel"}},
  };
  for (const Case& c : cases) {
    // Clearing the history and putting the record back gives each case the same start, whatever
    // the depth of the case before.
    t.db.Exec("DELETE FROM KXHISTORY");
    t.Put("2003-005", "Alter Titel", "Alter Autor", "Altes Wort", "Alte Quelle", "Alter Text");
    app.state.settings.historyDepth = c.depth;
    for (const char* title : {"T1", "T2", "T3", "T4", "T5"}) SaveAs("2003-005", title);
    EXPECT_EQ(Versions("TITLE"), c.kept) << c.depth;
  }
}

// Pruning counts per ID. At depth 1, 2003-005 saved twice keeps only A2, which is the title that
// A3 replaced, while 2003-006 keeps its single version B.
TEST_F(HistoryTest, OtherRecordsKeepTheirVersionsWhenOneIsPruned) {
  app.state.settings.historyDepth = 1;
  t.Put("2003-006", "B", "Alter Autor", "Altes Wort", "Alte Quelle", "Alter Text");
  SaveAs("2003-006", "B2");
  SaveAs("2003-005", "A2");
  SaveAs("2003-005", "A3");
  EXPECT_EQ(Versions("TITLE", "2003-006"), Column{"B"});
  EXPECT_EQ(Versions("TITLE", "2003-005"), Column{"A2"});
}

// A version write that fails ends the save: the record stays as it was, and
// the user hears of the failure, not of a success.
TEST_F(HistoryTest, AFailedVersionWriteStoresNothing) {
  // With hinweis on, saving over an existing ID first asks the overwrite question, which is why
  // three messages are expected.
  app.state.settings.hinweis = 1;
  // The trigger aborts every insert into KXHISTORY, and its text 'voll' appears in the caption of
  // the failed-statement message.
  t.db.Exec("CREATE TRIGGER refuse BEFORE INSERT ON KXHISTORY BEGIN SELECT RAISE(ABORT, 'voll'); END");
  SaveAs("2003-005", "Neuer Titel");
  ASSERT_EQ(s.messages.size(), 3u);  // the overwrite question, the failed statement, the failed save
  EXPECT_NE(s.messages[1].caption.find("voll"), std::string::npos);
  EXPECT_EQ(s.messages[2].text.rfind("Fehler beim Daten sichern:", 0), 0u);
  EXPECT_EQ(t.ReadBack("SELECT TITLE FROM KXDATA WHERE ID = ?", {"2003-005"}), Column{"Alter Titel"});
  EXPECT_EQ(t.ReadBack("SELECT count(*) FROM KXHISTORY"), Column{"0"});
}

// The other way round: the record's write fails after its version was kept.
// In an import (the caller's transaction goes on) the version goes again.
TEST_F(HistoryTest, AFailedRecordWriteTakesItsVersionBack) {
  // Only inserts into KXDATA are refused here, so the version is written first and the record
  // write fails after it.
  t.db.Exec("CREATE TRIGGER refuse BEFORE INSERT ON KXDATA BEGIN SELECT RAISE(ABORT, 'gesperrt'); END");
  {
    // The batch plays the import's outer transaction and its Commit succeeds. The missing version
    // therefore shows that StoreRecord removed it itself, not that a rollback took it.
    Database::Batch batch(t.db);
    EXPECT_NE(StoreRecord(t.db, t.clock, "2003-005", "Neu", "S", "Q", "W", "A", "", ""), 0);
    EXPECT_TRUE(batch.Commit());
  }
  EXPECT_EQ(t.Count("SELECT count(*) FROM KXHISTORY"), 0);
  EXPECT_EQ(t.Scalar("SELECT TITLE FROM KXDATA WHERE ID = ?", {"2003-005"}), "Alter Titel");
  // A single save takes back its whole transaction.
  SaveAs("2003-005", "Neuer Titel");
  EXPECT_EQ(t.ReadBack("SELECT count(*) FROM KXHISTORY"), Column{"0"});
}

// Setting restoredVersionOf changes only the reason of the next version kept, to
// "Wiederherstellen". The save clears the flag, so the save after it is recorded as "Speichern"
// again.
TEST_F(HistoryTest, ARestoredVersionSavedKeepsTheCurrentRecordAsARestore) {
  SaveAs("2003-005", "Zweiter Titel");
  app.state.restoredVersionOf = "2003-005";  // "In den Editor laden" put a version into the editor
  SaveAs("2003-005", "Alter Titel");
  EXPECT_EQ(Versions("REASON"), (Column{"Wiederherstellen", "Speichern"}));
  EXPECT_EQ(Versions("TITLE"), (Column{"Zweiter Titel", "Alter Titel"}));
  EXPECT_TRUE(app.state.restoredVersionOf.empty());
  SaveAs("2003-005", "Dritter Titel");
  EXPECT_EQ(Versions("REASON")[0], "Speichern");
}

// Lookup texts are kept as texts: the purge may take the lookup rows away.
TEST_F(HistoryTest, VersionsSurviveThePurgeOfTheirLookupRows) {
  // Only the authors change, so no live record uses "Alter Autor" any more and the purge may drop
  // its lookup row.
  Edit("2003-005", "Alter Titel", "Alter Text", "Neuer Autor");
  SaveRecord(app, "2003-005");
  // This progress sink prints nothing and always answers GoOn, so the purge runs through every
  // stage.
  struct : PurgeProgress {
    void StageBegins(const char*) override {}
    Proceed StageDone(int) override { return Proceed::GoOn; }
  } quiet;
  PurgeMarkedRecords(t.db, quiet);
  EXPECT_EQ(t.Count("SELECT count(*) FROM KXDATA_AUTHOR WHERE AUTHOR = ?", {"Alter Autor"}), 0);
  EXPECT_EQ(Versions("AUTHORS"), Column{"Alter Autor"});
}

TEST_F(HistoryTest, ThePurgeTakesTheVersionsOfThePurgedRecordsOnly) {
  t.Put("2003-006", "B", "Alter Autor", "Altes Wort", "Alte Quelle", "Alter Text");
  SaveAs("2003-005", "A2");
  SaveAs("2003-006", "B2");
  ASSERT_TRUE(MarkRecordDeleted(t.db, "2003-005"));
  struct : PurgeProgress {
    void StageBegins(const char*) override {}
    Proceed StageDone(int) override { return Proceed::GoOn; }
  } quiet;
  // Only 2003-005 is marked, so the purge removes its record and its versions. B, the version of
  // 2003-006, stays.
  EXPECT_TRUE(PurgeMarkedRecords(t.db, quiet).kept);
  EXPECT_EQ(Versions("TITLE", "2003-005"), Column{});
  EXPECT_EQ(Versions("TITLE", "2003-006"), Column{"B"});
  // "Alle löschen" marks; the versions stay.
  EXPECT_TRUE(MarkAllRecordsDeleted(t.db).kept);
  EXPECT_EQ(Versions("TITLE", "2003-006"), Column{"B"});
}

// Deletes from KXHISTORY are refused after the record is marked. The purge reports kept as false,
// and both the record and its version are still there, so the record removal was taken back along
// with it.
TEST_F(HistoryTest, AFailedVersionRemovalEndsThePurge) {
  SaveAs("2003-005", "A2");
  ASSERT_TRUE(MarkRecordDeleted(t.db, "2003-005"));
  t.db.Exec("CREATE TRIGGER refuse BEFORE DELETE ON KXHISTORY BEGIN SELECT RAISE(ABORT, 'nein'); END");
  struct : PurgeProgress {
    void StageBegins(const char*) override {}
    Proceed StageDone(int) override { return Proceed::GoOn; }
  } quiet;
  EXPECT_FALSE(PurgeMarkedRecords(t.db, quiet).kept);
  EXPECT_EQ(t.ReadBack("SELECT count(*) FROM KXDATA WHERE ID = '2003-005'"), Column{"1"});
  EXPECT_EQ(t.ReadBack("SELECT count(*) FROM KXHISTORY"), Column{"1"});
}

TEST_F(HistoryTest, RenumberedRecordsTakeTheirVersionsAlong) {
  SaveAs("2003-005", "A2");
  // A record that refers to the renamed one: its text changes as well.
  t.Put("2003-009", "Verweis", "Alter Autor", "Altes Wort", "Alte Quelle", "siehe @ID:2003-005 dort");
  // newNumbers with prefix N gives the records new numbers in row order: 2003-005 becomes N-001
  // and the referring 2003-009 becomes N-002.
  RenumberRule rule;
  rule.newNumbers = true;
  rule.prefix = "N";
  const RenumberPlan plan = PlanRenumbering(t.db, rule);
  ASSERT_EQ(plan.newIds, (Column{"N-001", "N-002"}));
  // The second value is a depth and a replacement time, matching how the next test passes depth 0
  // to turn the history off.
  const RenumberOutcome outcome = ApplyRenumbering(t.db, plan, {}, {20, "20050101-120000"});
  EXPECT_TRUE(outcome.kept);
  // The versions move to the new ID. The record as it stood before the renumbering, titled A2, is
  // kept as a new version with the reason "ID-Formatierung" and the time passed in.
  EXPECT_EQ(Versions("TITLE", "2003-005"), Column{});
  EXPECT_EQ(Versions("TITLE", "N-001"), (Column{"A2", "Alter Titel"}));
  EXPECT_EQ(Versions("REASON", "N-001"), (Column{"ID-Formatierung", "Speichern"}));
  EXPECT_EQ(Versions("REPLACED_AT", "N-001")[0], "20050101-120000");
  // The referring record keeps its text from before, under its own new ID.
  EXPECT_EQ(Versions("SYNOPSIS", "N-002"), Column{"siehe @ID:2003-005 dort"});
  EXPECT_EQ(t.Scalar("SELECT SYNOPSIS FROM KXDATA WHERE ID = ?", {"N-002"}), "siehe @ID:N-001 dort");
}

// At depth 0 no new version is kept, yet the one version already there still moves from 2003-005
// to N-001, so the count stays at 1.
TEST_F(HistoryTest, RenumberingWithTheHistoryOffStillMovesTheVersions) {
  SaveAs("2003-005", "A2");
  RenumberRule rule;
  rule.newNumbers = true;
  rule.prefix = "N";
  EXPECT_TRUE(ApplyRenumbering(t.db, PlanRenumbering(t.db, rule), {}, {0, "20050101-120000"}).kept);
  EXPECT_EQ(Versions("TITLE", "N-001"), Column{"Alter Titel"});
  EXPECT_EQ(t.Count("SELECT count(*) FROM KXHISTORY"), 1);
}

TEST_F(HistoryTest, AFailedVersionWriteTakesTheWholeRenumberingBack) {
  t.Put("2003-006", "B");
  // Only the version insert for N-002, the second record, is refused. N-001's version and both ID
  // changes are taken back with it.
  t.db.Exec("CREATE TRIGGER refuse BEFORE INSERT ON KXHISTORY WHEN NEW.ID = 'N-002' BEGIN "
            "SELECT RAISE(ABORT, 'voll'); END");
  RenumberRule rule;
  rule.newNumbers = true;
  rule.prefix = "N";
  EXPECT_FALSE(ApplyRenumbering(t.db, PlanRenumbering(t.db, rule), {}, {20, "20050101-120000"}).kept);
  EXPECT_EQ(t.ReadBack("SELECT ID FROM KXDATA ORDER BY ID"), (Column{"2003-005", "2003-006"}));
  EXPECT_EQ(t.ReadBack("SELECT count(*) FROM KXHISTORY"), Column{"0"});
}

// This test needs no fixture. It drops the table to stand for a file created before the history
// existed; two calls then leave one table with 11 columns and the single index on (ID, HIST_ID).
TEST(HistorySchema, AnOlderFileGetsTheTableAndItsIndex) {
  TestApp t;
  t.db.Exec("DROP TABLE KXHISTORY");
  ASSERT_EQ(t.Count("SELECT count(*) FROM sqlite_master WHERE name = 'KXHISTORY'"), 0);
  EnsureHistoryTable(t.db);
  EnsureHistoryTable(t.db);  // a second start changes nothing
  EXPECT_EQ(t.Count("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'KXHISTORY'"), 1);
  EXPECT_EQ(t.Scalar("SELECT sql FROM sqlite_master WHERE type = 'index' AND tbl_name = 'KXHISTORY'"),
            "CREATE INDEX KXHISTORY_RECORD ON KXHISTORY (ID, HIST_ID)");
  EXPECT_EQ(t.Count("SELECT count(*) FROM pragma_table_info('KXHISTORY')"), 11);
}
