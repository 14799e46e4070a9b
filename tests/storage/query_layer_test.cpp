#include <sys/stat.h>

#include <fstream>
#include <stdexcept>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "fakes/ExpectMessage.h"
#include "fakes/TestApp.h"
#include "storage/Cp1252.h"
#include "storage/Schema.h"

using namespace lorvik;
using namespace lorvik::test;

namespace {
// A bare database with one small table, no program schema.
struct Bare : TestApp {
  Bare() : TestApp(false) {
    db.Exec("CREATE TABLE T (A TEXT, B TEXT)");
    db.Exec("INSERT INTO T VALUES (?, ?)", {"x", "y"});
    db.Exec("INSERT INTO T (A) VALUES (?)", {"z"});
  }
};
}  // namespace

TEST(QueryLayer, CellRulesAroundTheRememberedCounts) {
  Bare t;
  ASSERT_EQ(t.db.Query("SELECT A, B FROM T ORDER BY A"), 2);
  EXPECT_EQ(t.db.LastColumns(), 2);
  struct Case {
    int row, col;
    const char* want;
  } cases[] = {
      {0, 0, "A"}, {0, 1, "B"},  // row 0 holds the column names
      {1, 0, "x"}, {1, 1, "y"},
      {2, 0, "z"}, {2, 1, ""},   // NULL reads as ""
      {1, 2, ""},                // column == LastColumns passes the layer, binding gives ""
      {3, 0, "!"}, {1, 3, "!"},  // beyond the counts
  };
  for (const Case& c : cases) EXPECT_EQ(t.db.Cell(c.row, c.col), c.want) << c.row << "," << c.col;
  EXPECT_EQ(t.db.Message(), "PBLibrary: column number too high");
  t.db.Cell(2, 1);
  EXPECT_EQ(t.db.Message(), "PBLibrary: the cell is empty");
  EXPECT_TRUE(t.screen.messages.empty());
}

TEST(QueryLayer, EmptyResultHasNoCellsAtAll) {
  Bare t;
  EXPECT_EQ(t.db.Query("SELECT A FROM T WHERE A = ?", {"nothing"}), 0);
  EXPECT_EQ(t.db.LastColumns(), 0);
  EXPECT_EQ(t.db.Cell(1, 0), "!");
  EXPECT_EQ(t.db.Cell(0, 0), "");  // not even the name row
  EXPECT_EQ(t.db.LastResultCode(), 0);
  EXPECT_TRUE(t.screen.messages.empty());
}

TEST(QueryLayer, ExecCountsChangedRowsAndBoundsCellsByThem) {
  Bare t;
  t.db.Query("SELECT A, B FROM T ORDER BY A");
  EXPECT_EQ(t.db.Exec("UPDATE T SET B = ? WHERE A = ?", {"q", "x"}), 1);
  EXPECT_EQ(t.db.LastCount(), 1);
  EXPECT_EQ(t.db.Cell(1, 0), "x");  // the table of the last query is still current
  EXPECT_EQ(t.db.Cell(2, 0), "!");  // but rows are bounded by the changed-row count
}

TEST(QueryLayer, SyntaxErrorIsReportedAndOkGoesOn) {
  Bare t;
  t.db.Query("SELECT A FROM T");
  EXPECT_EQ(t.db.Query("SELEC A FROM T WHERE A = ?", {"it's"}), 0);
  EXPECT_EQ(t.db.LastResultCode(), 1);
  // The statement as it ran, with its value filled in, goes in the box and on the clipboard.
  const ShownMessage& m = ExpectOnlyMessage(t.screen, "SELEC A FROM T WHERE A = 'it''s'", MbIconWarning | MbOkCancel);
  EXPECT_NE(m.caption.find("syntax error"), std::string::npos) << m.caption;
  EXPECT_EQ(m.caption.substr(m.caption.size() - 4), " [1]");
  EXPECT_EQ(t.platform.clipboard, "SELEC A FROM T WHERE A = 'it''s'");
  EXPECT_EQ(t.db.Cell(1, 0), "!");  // the failed query left no table
}

TEST(QueryLayer, RuntimeErrorShowsTheExpandedStatement) {
  TestApp t;
  t.db.Exec("INSERT INTO KXDATA (ID) VALUES (?)", {"dup"});
  t.db.Exec("INSERT INTO KXDATA (ID) VALUES (?)", {"dup"});
  EXPECT_NE(t.db.LastResultCode(), 0);
  ASSERT_FALSE(t.screen.messages.empty());
  EXPECT_EQ(t.screen.messages.back().text, "INSERT INTO KXDATA (ID) VALUES ('dup')");
  EXPECT_NE(t.screen.messages.back().caption.find("UNIQUE"), std::string::npos);
}

TEST(QueryLayer, CancelInTheErrorBoxAsksToEndAndKeepsWorkDone) {
  TestApp t;
  t.screen.messageAnswers.push_back(ResultCancel);
  EXPECT_THROW(
      {
        Database::Batch batch(t.db);
        t.db.Exec("UPDATE KXDATA SET TITLE = ? WHERE ID = ?", {"kept", "2003-001"});
        t.db.Exec("THIS IS NOT SQL");
      },
      EndProgramRequested);
  EXPECT_EQ(t.platform.clipboard, "THIS IS NOT SQL");
  EXPECT_FALSE(t.db.Engine().InTransaction(0));
  // The update before the failure reached the file: another connection sees it.
  EXPECT_EQ(t.ReadBack("SELECT TITLE FROM KXDATA WHERE ID = ?", {"2003-001"}), std::vector<std::string>{"kept"});
}

// A batch that is left without Commit() takes its work back, whatever made it
// leave, and says nothing; only the user's answer to end the program keeps the
// work done before it. An end request caught earlier does not count for a
// later batch.
TEST(QueryLayer, ABatchLeftWithoutCommitKeepsItsWorkOnlyForAnEndRequest) {
  enum class Leave { Return, OtherException, OtherExceptionAfterEarlierEnd, EndRequest };
  struct Case {
    const char* name;
    Leave leave;
    const char* title;  // what the file holds afterwards
    size_t boxes;       // error boxes shown
  } cases[] = {
      {"return", Leave::Return, kWindowTitle, 0},
      {"other exception", Leave::OtherException, kWindowTitle, 0},
      {"other exception after an earlier end request", Leave::OtherExceptionAfterEarlierEnd, kWindowTitle, 1},
      {"end request", Leave::EndRequest, "done", 1},
  };
  for (const Case& c : cases) {
    TestApp t;
    if (c.leave == Leave::OtherExceptionAfterEarlierEnd) {
      t.screen.messageAnswers.push_back(ResultCancel);
      EXPECT_THROW(t.db.Exec("THIS IS NOT SQL"), EndProgramRequested);
    }
    if (c.leave == Leave::EndRequest) t.screen.messageAnswers.push_back(ResultCancel);
    const auto work = [&] {
      Database::Batch batch(t.db);
      t.db.Exec("UPDATE KXDATA SET TITLE = ? WHERE ID = ?", {"done", "2003-001"});
      ASSERT_EQ(t.db.LastCount(), 1) << c.name;
      switch (c.leave) {
        case Leave::Return:
          return;
        case Leave::EndRequest:
          t.db.Exec("THIS IS NOT SQL");
          return;
        default:
          throw std::runtime_error("elsewhere");
      }
    };
    if (c.leave == Leave::Return) {
      work();
    } else if (c.leave == Leave::EndRequest) {
      EXPECT_THROW(work(), EndProgramRequested) << c.name;
    } else {
      EXPECT_THROW(work(), std::runtime_error) << c.name;
    }
    EXPECT_FALSE(t.db.Engine().InTransaction(0)) << c.name;
    EXPECT_EQ(t.ReadBack("SELECT TITLE FROM KXDATA WHERE ID = ?", {"2003-001"}), std::vector<std::string>{c.title})
        << c.name;
    EXPECT_EQ(t.screen.messages.size(), c.boxes) << c.name;
    // The connection works as before outside the batch.
    t.db.Exec("UPDATE KXDATA SET KEY_ID = 0 WHERE ID = ?", {"2003-001"});
    EXPECT_EQ(t.db.LastResultCode(), 0) << c.name;
  }
}

// Once the engine has taken a batch's transaction back (a trigger's ROLLBACK,
// a full disk), nothing after it may reach the file on its own: the file keeps
// what it held before the batch, and the user hears of it once.
TEST(QueryLayer, ABatchTheEngineTookBackRunsNothingMore) {
  struct Case {
    const char* name;
    const char* setup;  // run before the batch; "FULL" limits the file to its present size
    const char* code;   // in the failed statement's caption
  } cases[] = {
      {"rollback", "CREATE TRIGGER weg BEFORE INSERT ON T WHEN NEW.A = 'b' BEGIN SELECT RAISE(ROLLBACK, 'weg'); END",
       "[19]"},
      {"disk full", "FULL", "[13]"},
  };
  for (const Case& c : cases) {
    Bare t;
    if (std::string(c.setup) == "FULL") {
      t.db.Query("PRAGMA page_count");
      t.db.Exec("PRAGMA max_page_count = " + t.db.Cell(1, 0));
    } else {
      t.db.Exec(c.setup);
    }
    bool kept = true;
    {
      Database::Batch batch(t.db);
      t.db.Exec("INSERT INTO T (A) VALUES (?)", {"a"});
      t.db.Exec("INSERT INTO T VALUES (?, ?)", {"b", std::string(20000, 'b')});
      t.db.Exec("INSERT INTO T (A) VALUES (?)", {"c"});
      EXPECT_NE(t.db.LastResultCode(), 0) << c.name;
      EXPECT_TRUE(t.db.BatchLost()) << c.name;
      kept = batch.Commit();
    }
    EXPECT_FALSE(kept) << c.name;
    EXPECT_FALSE(t.db.Engine().InTransaction(0)) << c.name;
    EXPECT_EQ(t.ReadBack("SELECT A FROM T ORDER BY A"), (std::vector<std::string>{"x", "z"})) << c.name;
    ASSERT_EQ(t.screen.messages.size(), 2u) << c.name;  // the failed statement, then "not kept"
    EXPECT_NE(t.screen.messages[0].caption.find(c.code), std::string::npos) << t.screen.messages[0].caption;
    EXPECT_EQ(t.screen.messages[1].text, kChangesNotKept) << c.name;
    // Outside the batch the connection works as before.
    t.db.Exec("INSERT INTO T (A) VALUES (?)", {"d"});
    EXPECT_EQ(t.db.LastResultCode(), 0) << c.name;
  }
}

// A value beyond the engine's length limit must not turn into NULL.
TEST(QueryLayer, AValueTheEngineCannotTakeFailsTheStatement) {
  Bare t;
  sqlite3_limit(t.db.Engine().Handle(0), SQLITE_LIMIT_LENGTH, 1000);
  t.db.Exec("INSERT INTO T VALUES (?, ?)", {"lang", std::string(1001, 'v')});
  EXPECT_EQ(t.db.LastResultCode(), SQLITE_TOOBIG);
  ASSERT_EQ(t.screen.messages.size(), 1u);
  EXPECT_NE(t.screen.messages[0].caption.find("[18]"), std::string::npos) << t.screen.messages[0].caption;
  EXPECT_EQ(t.ReadBack("SELECT count(*) FROM T WHERE A = 'lang'"), std::vector<std::string>{"0"});
  t.db.Exec("INSERT INTO T VALUES (?, ?)", {"kurz", std::string(900, 'v')});
  EXPECT_EQ(t.db.LastResultCode(), 0);
}

TEST(QueryLayer, AStatementWithTooManyOrTooFewValuesIsRefused) {
  TestApp t;
  for (const SqlParams& values : {SqlParams{}, SqlParams{"x", "2003-001", "extra"}}) {
    t.screen.messages.clear();
    t.db.Exec("UPDATE KXDATA SET TITLE = ? WHERE ID = ?", values);
    EXPECT_EQ(t.db.LastResultCode(), 25);
    ASSERT_EQ(t.screen.messages.size(), 1u);
    EXPECT_NE(t.screen.messages[0].caption.find("takes 2 values"), std::string::npos) << t.screen.messages[0].caption;
  }
  EXPECT_EQ(t.db.SelectValue("TITLE", "ID", "2003-001"), kWindowTitle);  // nothing ran
}

TEST(QueryLayer, QuotesAndSemicolonsNeverWidenAStatement) {
  TestApp t;
  const std::string evil = "x'; DELETE FROM KXDATA; --\"";
  EXPECT_EQ(t.db.SelectValue("ID", "ID", evil), "");
  EXPECT_EQ(t.db.LastResultCode(), 0);
  t.db.Exec("UPDATE KXDATA SET TITLE = ? WHERE ID = ?", {evil, "2003-001"});
  EXPECT_EQ(t.Count("SELECT count(*) FROM KXDATA"), 1);
  EXPECT_EQ(t.db.SelectValue("TITLE", "ID", "2003-001"), evil);
}

TEST(QueryLayer, TextsCrossTheEngineAsUtf8) {
  TestApp t(false);
  t.db.Exec("CREATE TABLE T (A TEXT)");
  t.db.Exec("INSERT INTO T VALUES (?)", {"K\xE4se"});     // Käse
  t.db.Exec("INSERT INTO T VALUES (?)", {"K\xF6nig"});    // König
  t.db.Exec("INSERT INTO T VALUES (?)", {"\x80 \x81"});   // euro sign and an undefined byte
  EXPECT_EQ(t.db.Query("SELECT A FROM T WHERE A LIKE ?", {"%\xE4%"}), 1);
  EXPECT_EQ(t.db.Cell(1, 0), "K\xE4se");
  EXPECT_EQ(t.db.Query("SELECT hex(A) FROM T WHERE A LIKE ?", {"K%se"}), 1);
  EXPECT_EQ(t.db.Cell(1, 0), "4BC3A47365");  // the file holds UTF-8
  EXPECT_EQ(t.db.Query("SELECT A FROM T WHERE A LIKE ?", {"%\x81"}), 1);
  EXPECT_EQ(t.db.Cell(1, 0), "\x80 \x81");
}

namespace {
// What a streamed query handed over: each row's cells and whether it lost characters.
struct Collected : RowSink {
  std::vector<std::vector<std::string>> rows;
  std::vector<bool> lost;
  void Row(std::span<const std::string_view> cells, bool lostHere) override {
    rows.emplace_back(cells.begin(), cells.end());
    lost.push_back(lostHere);
  }
};
}  // namespace

TEST(QueryLayer, StreamedRowsComeInOrderInWindows1252) {
  TestApp t(false);
  t.db.Exec("CREATE TABLE S (A TEXT, B TEXT, C INTEGER)");
  t.db.Exec("INSERT INTO S VALUES (?, NULL, 7)", {"K\xE4se"});
  t.db.Exec("INSERT INTO S VALUES (CAST(X'CEA920E282AC' AS TEXT), 'b', 2)");  // a Greek Omega, a blank, the euro sign
  t.db.Exec("INSERT INTO S VALUES ('', 'c', NULL)");
  ASSERT_EQ(t.db.Query("SELECT A FROM S WHERE C = 7"), 1);  // a table from before
  Collected rows;
  EXPECT_EQ(t.db.QueryRows("SELECT A, B, C FROM S WHERE A <> ? ORDER BY rowid", {"x"}, rows), 3);
  EXPECT_EQ(t.db.LastResultCode(), 0);
  EXPECT_EQ(rows.rows, (std::vector<std::vector<std::string>>{
                           {"K\xE4se", "", "7"}, {"? \x80", "b", "2"}, {"", "c", ""}}));
  EXPECT_EQ(rows.lost, (std::vector<bool>{false, true, false}));
  EXPECT_EQ(t.db.Cell(1, 0), "");  // the table from before is gone, not read as this query's
  EXPECT_TRUE(t.screen.messages.empty());
}

TEST(QueryLayer, AStreamedQueryThatFailsIsReportedAfterTheRowsBeforeIt) {
  Bare t;
  Collected rows;
  // The second row ("z") makes the engine fail on the way.
  EXPECT_EQ(t.db.QueryRows("SELECT CASE WHEN A = 'z' THEN json(A) ELSE A END FROM T ORDER BY rowid", {}, rows), 1);
  EXPECT_NE(t.db.LastResultCode(), 0);
  EXPECT_EQ(rows.rows, (std::vector<std::vector<std::string>>{{"x"}}));
  ASSERT_EQ(t.screen.messages.size(), 1u);
  EXPECT_NE(t.screen.messages[0].caption.find("JSON"), std::string::npos) << t.screen.messages[0].caption;

  Collected none;
  EXPECT_EQ(t.db.QueryRows("SELEC A FROM T", {}, none), 0);
  EXPECT_EQ(t.db.LastResultCode(), 1);
  EXPECT_TRUE(none.rows.empty());
  EXPECT_EQ(t.screen.messages.size(), 2u);
}

TEST(QueryLayer, LargeResultsAreNotCutAt16Bits) {
  TestApp t(false);
  t.db.Exec("CREATE TABLE T (A INTEGER)");
  {
    Database::Batch tx(t.db);
    for (int i = 0; i < 100000; ++i) t.db.Exec("INSERT INTO T VALUES (?)", {std::to_string(i)});
    ASSERT_TRUE(tx.Commit());
  }
  EXPECT_EQ(t.db.Query("SELECT A FROM T ORDER BY A"), 100000);
  EXPECT_EQ(t.db.Cell(100000, 0), "99999");
  EXPECT_EQ(t.db.Cell(40000, 0), "39999");
}

TEST(QueryLayer, SelectValueGivesFirstRowOrEmpty) {
  TestApp t;
  EXPECT_EQ(t.db.SelectValue("LINK_ID", "ID", "2003-001"), "0");
  EXPECT_EQ(t.db.SelectValue("ID", "ID", "no-such-id"), "");
}

TEST(QueryLayer, SanitizeText) {
  EXPECT_EQ(SanitizeText("it's 'x'\r\nnext", false), "it\xB4s \xB4x\xB4\r\nnext");
  EXPECT_EQ(SanitizeText("one\r\ntwo\nthree", true), "one  two three");
}

TEST(QueryLayer, BindingKeysAndTexts) {
  EngineBinding e;
  EXPECT_EQ(e.Open(0, ":memory:"), nullptr);  // not loaded yet
  e.Load();
  EXPECT_NE(e.Open(7, ":memory:"), nullptr);
  EXPECT_NE(e.Exec(3, "SELECT 1", {}), 0);
  EXPECT_EQ(e.Message(), "PBLibrary: Handle not found");
  EXPECT_EQ(e.Exec(7, "CREATE TABLE T (A)", {}), 0);
  EXPECT_EQ(e.GetTable(7, 0, "SELECT A FROM T", {}), 0);
  EXPECT_EQ(e.RowCount(), 0);
  EXPECT_EQ(e.Message(), "PBLibrary: The table has no rows");
  EXPECT_EQ(e.Cell(5, 0), "");
  EXPECT_EQ(e.Message(), "PBLibrary: row number too high");
  e.Close(7);
  EXPECT_EQ(e.Changes(), 0);
  EXPECT_EQ(e.Message(), "PBLibrary: there's no current database handle");
}

// ---- opening the file -------------------------------------------------------

TEST(OpenDatabase, MissingFileIsCreatedAndReportedNew) {
  TestApp t(false);
  EXPECT_GE(t.platform.FileSize(t.dir.Path() + kDatabaseFile), 0);
  t.db.Close();
  Database again(&t.errors);
  EXPECT_EQ(again.Open(t.dir.Path() + kDatabaseFile), OpenOutcome::New);  // still empty
  again.Close();
}

TEST(OpenDatabase, UnusableFilesEndWithCannotOpenAndStayUntouched) {
  struct Case {
    const char* name;
    std::string content;  // empty with dir=true: a directory
    bool dir;
    bool oldEngine;
  } cases[] = {
      {"directory", "", true, false},
      {"not a database", std::string("just some text that is not a database file at all, long enough to look like a header......"), false, false},
      {"old engine", std::string("** This file contains an SQLite 2.1 database **") + std::string(2000, '\0'), false, true},
  };
  for (const Case& c : cases) {
    TempDir dir;
    FakeScreen screen;
    FakePlatform platform;
    const std::string file = dir.Path() + kDatabaseFile;
    if (c.dir) {
      mkdir(file.c_str(), 0700);
    } else {
      std::ofstream(file, std::ios::binary) << c.content;
    }
    ErrorBox errors(screen, platform);
    Database db(&errors);
    EXPECT_EQ(db.Open(file), OpenOutcome::Failed) << c.name;
    ASSERT_EQ(screen.messages.size(), 1u) << c.name;
    EXPECT_EQ(screen.messages[0].caption, "Error");
    EXPECT_EQ(screen.messages[0].text.rfind("Cannot open database", 0), 0u);
    EXPECT_EQ(screen.messages[0].flags, MbIconWarning | MbOk);
    EXPECT_EQ(screen.messages[0].text.find("SQLite 2") != std::string::npos, c.oldEngine) << c.name;
    EXPECT_EQ(screen.messages[0].text.find("LVX") != std::string::npos, c.oldEngine) << c.name;
    if (!c.dir) {
      std::ifstream in(file, std::ios::binary);
      std::string now((std::istreambuf_iterator<char>(in)), {});
      EXPECT_EQ(now, c.content) << c.name;
    }
    EXPECT_FALSE(db.Engine().Loaded());
  }
}

// ---- schema, first run, lookups -----------------------------------------------

// The six tables of the record data and the history of earlier versions.
TEST(Schema, NewFileGetsItsTablesAndTheWelcomeRecord) {
  TestApp t;
  t.db.Query("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name");
  std::vector<std::string> names;
  for (int i = 1; i <= t.db.LastCount(); ++i) names.push_back(t.db.Cell(i, 0));
  EXPECT_EQ(names, (std::vector<std::string>{"KXDATA", "KXDATA_AUTHOR", "KXDATA_KEY", "KXDATA_LINK",
                                             "KXDATA_SOURCE", "KXDATA_STRUCT", "KXHISTORY"}));
  ASSERT_EQ(t.db.Query("SELECT ID, KEY, TITLE, AUTHOR, SOURCE, SYNOPSIS, DT FROM KXDATA, KXDATA_AUTHOR, "
                       "KXDATA_KEY, KXDATA_SOURCE WHERE ID = ? AND AUTHOR_ID = AID AND SOURCE_ID = SID AND KEY_ID = KID",
                       {"2003-001"}),
            1);
  EXPECT_EQ(t.db.Cell(1, 1), "Datenbank");
  EXPECT_EQ(t.db.Cell(1, 2), kWindowTitle);
  EXPECT_EQ(t.db.Cell(1, 3), "Mustermann, Erika");
  EXPECT_EQ(t.db.Cell(1, 4), kWebPage);
  EXPECT_EQ(t.db.Cell(1, 5), AboutText());
  EXPECT_EQ(t.db.Cell(1, 6), "20030620-143005");
}

TEST(Schema, AboutTextHasItsTwentyFourLines) {
  const std::string& a = AboutText();
  int lines = 0;
  for (size_t i = 0; i + 1 < a.size(); ++i)
    if (a[i] == '\r' && a[i + 1] == '\n') ++lines;
  EXPECT_EQ(lines, 24);
  EXPECT_EQ(a.rfind(std::string(25, ' ') + "Merkwerk-Datenbank (Lorvik)\r\n", 0), 0u);
  EXPECT_NE(a.find("\r\nID | Schlagworte | Titel | Autoren | Quellen | Sysnopsis \r\n"), std::string::npos);
  EXPECT_EQ(a.find('\''), std::string::npos);
}

TEST(Schema, FirstRunRowsAgainRestoreTheWelcomeRecord) {
  TestApp t;
  t.db.Exec("UPDATE KXDATA SET DEL = 1, TITLE = ? WHERE ID = ?", {"edited", "2003-001"});
  t.db.Exec("UPDATE KXDATA_KEY SET KEY = ? WHERE KID = 0", {"changed"});
  WriteFirstRunRows(t.db, "20040101-000000");
  EXPECT_EQ(t.Scalar("SELECT DEL || TITLE || DT FROM KXDATA WHERE ID = ?", {"2003-001"}),
            std::string("0") + kWindowTitle + "20040101-000000");
  EXPECT_EQ(t.Scalar("SELECT KEY FROM KXDATA_KEY WHERE KID = 0"), "Datenbank");
  EXPECT_EQ(t.Count("SELECT count(*) FROM KXDATA_KEY"), 1);
}

TEST(Schema, LookupIdsAreCaseSensitiveAndStartAfterRowZero) {
  TestApp t;
  EXPECT_EQ(GetOrCreateLookupId(t.db, LookupFamily::Author, "Goethe, J.").value_or("failed"), "1");
  EXPECT_EQ(GetOrCreateLookupId(t.db, LookupFamily::Author, "Goethe, J.").value_or("failed"), "1");
  EXPECT_EQ(GetOrCreateLookupId(t.db, LookupFamily::Author, "goethe, j.").value_or("failed"), "2");
  EXPECT_EQ(GetOrCreateLookupId(t.db, LookupFamily::Author, "Mustermann, Erika").value_or("failed"), "0");
  EXPECT_EQ(GetOrCreateLookupId(t.db, LookupFamily::Source, "").value_or("failed"), "1");  // empty is an ordinary text
  EXPECT_EQ(GetOrCreateLookupId(t.db, LookupFamily::Source, "").value_or("failed"), "1");
  EXPECT_EQ(GetOrCreateLookupId(t.db, LookupFamily::Key, "a'b; DROP TABLE KXDATA").value_or("failed"), "1");
  EXPECT_EQ(GetOrCreateLookupId(t.db, LookupFamily::Link, "x").value_or("failed"), "1");
  EXPECT_EQ(GetOrCreateLookupId(t.db, LookupFamily::Struct, "x").value_or("failed"), "1");
  EXPECT_EQ(t.Count("SELECT count(*) FROM KXDATA"), 1);
  EXPECT_TRUE(t.screen.messages.empty());
}

// A lookup that cannot run fails with the engine's code (SQLITE_ERROR, 1, for
// a missing table) after the query layer has shown it; it never hands back an
// id or a text that looks like a row's.
TEST(Schema, AFailedLookupCarriesTheEngineCode) {
  TestApp t;
  t.db.Exec("DROP TABLE KXDATA_LINK");
  const LookupResult created = GetOrCreateLookupId(t.db, LookupFamily::Link, "x");
  ASSERT_FALSE(created);
  EXPECT_EQ(created.error(), 1);
  const LookupResult read = RecordLookupText(t.db, LookupFamily::Link, "2003-001");
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error(), 1);
  EXPECT_EQ(t.screen.messages.size(), 4u);  // two selects and the insert of the first, the select of the second
  t.Put("2004-001", "Titel", "Goethe, J.");
  const LookupResult found = RecordLookupText(t.db, LookupFamily::Author, "2004-001");
  ASSERT_TRUE(found);
  EXPECT_EQ(*found, "Goethe, J.");
}

TEST(Schema, LookupTextsAreFoundThroughAnIndexAlsoInOlderFiles) {
  TestApp t;
  t.db.Exec("DROP INDEX KXDATA_AUTHOR_TEXT");  // as a file from before the indexes
  EnsureLookupIndexes(t.db);
  for (const char* table : {"KXDATA_AUTHOR", "KXDATA_SOURCE", "KXDATA_STRUCT", "KXDATA_LINK", "KXDATA_KEY"}) {
    t.db.Query(std::string("EXPLAIN QUERY PLAN SELECT * FROM ") + table + " WHERE " + (table + 7) + " = ?", {"x"});
    EXPECT_NE(t.db.Cell(1, 3).find("USING COVERING INDEX " + std::string(table) + "_TEXT"), std::string::npos)
        << table << ": " << t.db.Cell(1, 3);
  }
}

TEST(Schema, PurgedHighIdsAreHandedOutAgain) {
  TestApp t;
  GetOrCreateLookupId(t.db, LookupFamily::Author, "a");
  GetOrCreateLookupId(t.db, LookupFamily::Author, "b");
  t.db.Exec("DELETE FROM KXDATA_AUTHOR WHERE AID = ?", {"2"});
  EXPECT_EQ(GetOrCreateLookupId(t.db, LookupFamily::Author, "c").value_or("failed"), "2");
}

// The code points of 0x80..0x9F as the Windows-1252 code page defines them,
// written out here rather than taken from the converter; the five bytes the
// code page leaves undefined keep their C1 control code points.
TEST(Cp1252, TheUpperControlRangeMapsToTheCodePagesCharacters) {
  const char32_t table[32] = {
      0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80..87
      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88..8F
      0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90..97
      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98..9F
  };
  for (int i = 0; i < 32; ++i) {
    const char32_t c = table[i];
    std::string utf8;  // encoded by hand: all of these take two or three bytes
    if (c < 0x800) {
      utf8 = {static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F))};
    } else {
      utf8 = {static_cast<char>(0xE0 | (c >> 12)), static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
              static_cast<char>(0x80 | (c & 0x3F))};
    }
    const std::string byte(1, static_cast<char>(0x80 + i));
    EXPECT_EQ(Cp1252ToUtf8(byte), utf8) << std::hex << 0x80 + i;
    EXPECT_EQ(Utf8ToCp1252(utf8), byte) << std::hex << 0x80 + i;
  }
  EXPECT_EQ(Cp1252ToUtf8("\xE4\xDF\xFF"), "\xC3\xA4\xC3\x9F\xC3\xBF");  // ä ß ÿ: Latin-1 above 0x9F
}

TEST(Cp1252, RoundTripsEveryByte) {
  std::string all;
  for (int b = 1; b < 256; ++b) all.push_back(static_cast<char>(b));
  EXPECT_EQ(Utf8ToCp1252(Cp1252ToUtf8(all)), all);
  std::string out;
  EXPECT_FALSE(Utf8ToCp1252("\xE2\x86\x92", out));  // an arrow has no byte
  EXPECT_EQ(out, "?");
  EXPECT_EQ(Utf8ToCp1252("\xE2\x82\xAC"), "\x80");  // the euro sign has one
}
