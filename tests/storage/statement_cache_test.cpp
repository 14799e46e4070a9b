// Statements are compiled once and kept; a kept statement must never hold the
// file, and a failure must still show the statement with its values.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include "fakes/ExpectMessage.h"
#include "fakes/TestApp.h"

using namespace lorvik;
using namespace lorvik::test;

// Each round runs the same query; the second round uses the kept statement. A separate raw
// connection then takes an exclusive lock and writes, which succeeds only if no kept statement
// still holds a read on the file.
TEST(StatementCache, AQueryRunTwiceLeavesTheFileFreeForAnotherWriter) {
  TestApp t;
  for (int round = 0; round < 2; ++round) {
    ASSERT_EQ(t.db.Query("SELECT ID FROM KXDATA WHERE ID = ?", {"2003-001"}), 1);
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open((t.dir.Path() + kDatabaseFile).c_str(), &other), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE; UPDATE KXDATA SET TITLE = 'x'; COMMIT", nullptr, nullptr, nullptr),
              SQLITE_OK)
        << sqlite3_errmsg(other);
    sqlite3_close(other);
  }
  // The value written by the other connection in the last round is read back through the program's
  // own connection.
  EXPECT_EQ(t.Scalar("SELECT TITLE FROM KXDATA WHERE ID = ?", {"2003-001"}), "x");
}

TEST(StatementCache, AKeptStatementBindsFreshValuesAndAFailureShowsThem) {
  TestApp t;
  t.Put("A-1", "eins");
  t.Put("B-2", "zwei");
  EXPECT_EQ(t.Scalar("SELECT TITLE FROM KXDATA WHERE ID = ?", {"A-1"}), "eins");
  EXPECT_EQ(t.Scalar("SELECT TITLE FROM KXDATA WHERE ID = ?", {"B-2"}), "zwei");
  // An ID with no row gives an empty text, not the value from the previous run.
  EXPECT_EQ(t.Scalar("SELECT TITLE FROM KXDATA WHERE ID = ?", {"C-3"}), "");
  t.screen.messages.clear();
  t.db.Exec("INSERT INTO KXDATA (ID) VALUES (?)", {"A-1"});  // the key exists: fails
  // The box shows the value bound in this run, 'A-1', filled into the statement text.
  ExpectOnlyMessage(t.screen, "INSERT INTO KXDATA (ID) VALUES ('A-1')", MbIconWarning | MbOkCancel);
  // The same statement then runs with a new value, succeeds and adds no second box.
  t.db.Exec("INSERT INTO KXDATA (ID) VALUES (?)", {"D-4"});
  EXPECT_EQ(t.screen.messages.size(), 1u);
  EXPECT_EQ(t.Count("SELECT count(*) FROM KXDATA WHERE ID = ?", {"D-4"}), 1);
}
