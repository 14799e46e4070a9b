#pragma once
// A whole program on the fakes: a temporary program folder with a fresh
// database (schema and first-run rows), the fake screen and platform, and a
// fixed clock. Tests add records with Put().
#include <memory>
#include <string>

#include "browse/RecordList.h"
#include "context/App.h"
#include "fakes/FakePlatform.h"
#include "fakes/FakeScreen.h"
#include "shell/ErrorBox.h"

namespace lorvik::test {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::string& Path() const { return path_; }  // with a trailing '/'

 private:
  std::string path_;
};

struct TestApp {
  TempDir dir;
  FakeScreen screen;
  FakePlatform platform;
  FakeClock clock;
  ErrorBox errors{screen, platform};  // the program's own reporting, on the fakes
  Database db{&errors};
  App app{screen, platform, db, clock, {}, nullptr, &ProgramRecordList()};

  // with_schema: create the tables and the first-run rows.
  explicit TestApp(bool withSchema = true, bool warnings = false);
  ~TestApp();

  // Adds a record straight into the tables (lookup rows made as a save would).
  void Put(const std::string& id, const std::string& title = "", const std::string& authors = "",
           const std::string& keywords = "", const std::string& sources = "", const std::string& synopsis = "",
           int del = 0, int linkId = 0);
  // Removes the welcome record so a test starts with an empty list.
  void RemoveWelcome();
  std::string Scalar(const std::string& sql, const SqlParams& params = {});
  // Column 0 of a query on the file opened afresh: what survived after the
  // program ended (the fixture's own connection is gone by then).
  std::vector<std::string> ReadBack(const std::string& sql, const SqlParams& params = {});
  int Count(const std::string& sql, const SqlParams& params = {});
  // Every row of every table, in row order: equal dumps are equal databases.
  std::string Dump();
};

}  // namespace lorvik::test
