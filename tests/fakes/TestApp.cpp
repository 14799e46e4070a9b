/*
 * Gives each test its own temporary program folder with a database file in it, and helpers that
 * read that file. The schema is written only when the file is new. Scalar and Count use the
 * fixture's own connection. ReadBack and Dump open a second connection, so they see only what has
 * reached the file.
 */
#include "fakes/TestApp.h"

#include <cstdlib>
#include <filesystem>

#include "storage/Schema.h"

namespace lorvik::test {

TempDir::TempDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "lorvik-test-XXXXXX").string();
  // mkdtemp fills in the XXXXXX of the template in place. If it fails, "/tmp" is used instead, and
  // the trailing '/' lets callers append file names such as kDatabaseFile.
  char* made = mkdtemp(tmpl.data());
  path_ = std::string(made ? made : "/tmp") + "/";
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(path_, ec);
}

TestApp::TestApp(bool withSchema, bool warnings) {
  app.state.programDir = dir.Path();
  app.state.settings.hinweis = warnings ? 1 : 0;
  platform.tempDir = dir.Path();
  // Schema and first-run rows are written only when Open reports a new file and withSchema is set.
  if (db.Open(dir.Path() + kDatabaseFile) == OpenOutcome::New && withSchema) {
    CreateSchema(db);
    WriteFirstRunRows(db, "20030620-143005");
  }
}

TestApp::~TestApp() { db.Close(); }

void TestApp::Put(const std::string& id, const std::string& title, const std::string& authors,
                  const std::string& keywords, const std::string& sources, const std::string& synopsis, int del,
                  int linkId) {
  // Each lookup text gets its existing or a new id in its own family, and REPLACE lets a second
  // Put with the same ID overwrite the row. STRUCT_ID is always 0 and the date is always the fixed
  // one.
  std::string aid = GetOrCreateLookupId(db, LookupFamily::Author, authors).value();
  std::string kid = GetOrCreateLookupId(db, LookupFamily::Key, keywords).value();
  std::string sid = GetOrCreateLookupId(db, LookupFamily::Source, sources).value();
  db.Exec("REPLACE INTO KXDATA (ID, TITLE, SYNOPSIS, DEL, DT, SOURCE_ID, KEY_ID, AUTHOR_ID, STRUCT_ID, LINK_ID) "
          "VALUES (?,?,?,?,?,?,?,?,0,?)",
          {id, title, synopsis, std::to_string(del), "20030620-143005", sid, kid, aid, std::to_string(linkId)});
}

void TestApp::RemoveWelcome() { db.Exec("DELETE FROM KXDATA WHERE ID = ?", {"2003-001"}); }

std::string TestApp::Scalar(const std::string& sql, const SqlParams& params) {
  // Query returns the row count, and rows are numbered from 1, so Cell(1, 0) is the first row. No
  // rows gives "".
  return db.Query(sql, params) > 0 ? db.Cell(1, 0) : std::string();
}

std::vector<std::string> TestApp::ReadBack(const std::string& sql, const SqlParams& params) {
  // This second connection has no error box, and it returns nothing when the file is not already
  // there.
  Database fresh(nullptr);
  std::vector<std::string> column;
  if (fresh.Open(dir.Path() + kDatabaseFile) != OpenOutcome::Existing) return column;
  for (int row = 1, n = fresh.Query(sql, params); row <= n; ++row) column.push_back(fresh.Cell(row, 0));
  fresh.Close();
  return column;
}

std::string TestApp::Dump() {
  Database fresh(nullptr);
  std::string out;
  if (fresh.Open(dir.Path() + kDatabaseFile) != OpenOutcome::Existing) return out;
  std::vector<std::string> tables;
  for (int row = 1, n = fresh.Query("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"); row <= n;
       ++row)
    tables.push_back(fresh.Cell(row, 0));
  for (const std::string& table : tables) {
    out += "[" + table + "]\n";
    // Rows come in rowid order, and each cell is followed by '|', so two dumps compare as plain
    // strings.
    const int n = fresh.Query("SELECT * FROM " + table + " ORDER BY rowid");
    const int columns = fresh.LastColumns();
    for (int row = 1; row <= n; ++row) {
      for (int c = 0; c < columns; ++c) out += fresh.Cell(row, c) + "|";
      out += "\n";
    }
  }
  fresh.Close();
  return out;
}

// An empty result converts to 0.
int TestApp::Count(const std::string& sql, const SqlParams& params) { return std::atoi(Scalar(sql, params).c_str()); }

}  // namespace lorvik::test
