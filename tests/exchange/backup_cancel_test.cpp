// "Abbrechen" in the progress window of an import, an export or the safety
// copy before a purge: the database and an old backup file stay exactly as
// they were, and the window's last text says the work was cancelled.
#include <gtest/gtest.h>

#include <filesystem>

#include "BackupTestSupport.h"
#include "exchange/Backup.h"
#include "files/StaleTemps.h"
#include "shell/Commands.h"

using namespace lorvik;
using namespace lorvik::test;

namespace {

// Says Stop at the given step and GoOn before it.
class StopAt : public BackupObserver {
 public:
  explicit StopAt(std::int64_t step) : step_(step) {}
  void Begin(const std::string&, std::int64_t) override {}
  Proceed Step(std::int64_t) override { return ++steps_ >= step_ ? Proceed::Stop : Proceed::GoOn; }
  bool RowRefused(const std::string&) override { return true; }

 private:
  std::int64_t step_, steps_ = 0;
};

// Twenty records, the first five marked.
void Fill(TestApp& t) {
  for (int i = 10; i < 30; ++i) {
    const std::string n = std::to_string(i);
    t.Put("2003-0" + n, "Titel " + n, "Autor " + n, "Wort " + n, "Quelle " + n, "Inhalt " + n, i < 15 ? 1 : 0);
  }
}

// A backup of the records as they are now, then the database changed so that
// an import would change it back.
void BackupThenChange(TestApp& t, const std::string& name) {
  StopAt never(1 << 30);
  std::string path = t.dir.Path() + name;
  const BackupFormat format = ExportFormatOf(path);
  ASSERT_EQ(ExportAllRecords(t.db, path, format, never).status, ExportStatus::Written);
  t.db.Exec("UPDATE KXDATA SET TITLE = 'neu'");
  t.db.Exec("DELETE FROM KXDATA WHERE ID > '2003-025'");
  t.Put("2004-001", "nur hier", "Neuer Autor");
}

struct BackupCancelTest : ::testing::Test {
  TestApp t;
  FakeScreen& s = t.screen;
  App& app = t.app;
  BackupCancelTest() { Fill(t); }
  std::string Path(const std::string& name) { return t.dir.Path() + name; }
  bool TempFilesIn(const std::string& folder) {
    for (const auto& e : std::filesystem::directory_iterator(folder))
      if (e.path().filename().string().rfind(std::string(kTempFilePrefix), 0) == 0) return true;
    return false;
  }
  std::vector<std::string> SafetyCopies() {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(Path(kSafetyFolder), ec))
      names.push_back(e.path().filename().string());
    return names;
  }
};

TEST(BackupCancel, ACancelledImportLeavesTheDatabaseAsItWas) {
  struct Case {
    const char* file;
    int cancelAfterBars;  // rows read when the user presses "Abbrechen"
  };
  for (const Case& c : {Case{"backup.LVX", 1}, Case{"backup.LVX", 8}, Case{"backup.csv", 8}}) {
    SCOPED_TRACE(std::string(c.file) + " after " + std::to_string(c.cancelAfterBars));
    TestApp t;
    FakeScreen& s = t.screen;
    Fill(t);
    BackupThenChange(t, c.file);
    const std::string before = t.Dump();
    s.fileAnswers.push_back(t.dir.Path() + c.file);
    s.inputAnswers.push_back(std::string(";"));
    s.cancelAfterBars = c.cancelAfterBars;
    ImportRecords(t.app);
    EXPECT_EQ(t.Dump(), before);
    ASSERT_EQ(s.progress.size(), 1u);
    EXPECT_EQ(static_cast<int>(s.progress[0].bars.size()), c.cancelAfterBars);
    EXPECT_EQ(s.progress[0].texts.back(), "Import abgebrochen - nichts ge\xE4ndert.");
    EXPECT_TRUE(s.progress[0].closedWithWait);
    EXPECT_TRUE(s.windowEnabled[MainWindowId]);
    // The connection is not left inside the transaction: the next change is kept.
    t.db.Exec("UPDATE KXDATA SET TITLE = 'danach' WHERE ID = '2003-015'");
    EXPECT_EQ(t.ReadBack("SELECT TITLE FROM KXDATA WHERE ID = '2003-015'"), std::vector<std::string>{"danach"});
  }
}

TEST_F(BackupCancelTest, AnImportCancelledDuringItsSafetyCopyWritesNoCopyAndNoRecord) {
  BackupThenChange(t, "backup.LVX");
  const std::string before = t.Dump();
  s.fileAnswers.push_back(Path("backup.LVX"));
  s.cancelAtCheck = 2;  // the safety copy asks first
  ImportRecords(app);
  EXPECT_EQ(t.Dump(), before);
  EXPECT_TRUE(s.progress[0].bars.empty());  // the rows never began
  EXPECT_EQ(s.progress[0].texts.back(), "Import abgebrochen - nichts ge\xE4ndert.");
  EXPECT_TRUE(SafetyCopies().empty()) << SafetyCopies()[0];
}

TEST_F(BackupCancelTest, ACancelledExportLeavesTheOldFileUntouched) {
  for (const char* name : {"old.LVX", "old.csv"}) {
    SCOPED_TRACE(name);
    Spit(Path(name), "the old backup");
    s = FakeScreen();
    s.fileAnswers.push_back(Path(name));
    s.cancelAfterBars = 5;
    ExportRecords(app);
    EXPECT_EQ(Slurp(Path(name)), "the old backup");
    EXPECT_FALSE(TempFilesIn(t.dir.Path()));
    ASSERT_EQ(s.progress.size(), 1u);
    EXPECT_EQ(s.progress[0].texts.back(), "Export abgebrochen - keine Datei geschrieben.");
    EXPECT_TRUE(s.progress[0].closedWithWait);
    EXPECT_TRUE(s.windowEnabled[MainWindowId]);
  }
  // Without an old file none appears.
  s = FakeScreen();
  s.fileAnswers.push_back(Path("new.LVX"));
  s.cancelAfterBars = 5;
  ExportRecords(app);
  EXPECT_FALSE(std::filesystem::exists(Path("new.LVX")));
}

TEST_F(BackupCancelTest, ACompressCancelledDuringItsSafetyCopyPurgesNothing) {
  const std::string before = t.Dump();
  s.cancelAtCheck = 3;
  ProgramCommands().CompressDatabase(app);
  EXPECT_EQ(t.Dump(), before);
  ASSERT_EQ(s.progress.size(), 1u);  // the purge's own window never opened
  EXPECT_EQ(s.progress[0].title, "Sicherungskopie");
  EXPECT_EQ(s.progress[0].texts.back(), "Abgebrochen - nichts ge\xE4ndert.");
  EXPECT_TRUE(s.progress[0].closedWithWait);
  EXPECT_TRUE(s.windowEnabled[MainWindowId]);
  EXPECT_TRUE(SafetyCopies().empty());
}

// The cores: an export stopped by its observer writes nothing; an import
// stopped by it says so, and the caller keeps none of its rows.
TEST_F(BackupCancelTest, TheCoresStopWhereTheirObserverSaysSo) {
  StopAt third(3);
  const ExportResult r = ExportAllRecords(t.db, Path("x.LVX"), BackupFormat::Lvx, third);
  EXPECT_EQ(r.status, ExportStatus::Cancelled);
  EXPECT_FALSE(std::filesystem::exists(Path("x.LVX")));

  BackupThenChange(t, "all.csv");
  const std::string csv = Slurp(Path("all.csv"));
  StopAt fourth(4);
  RecordImporter importer(t.db, t.clock, fourth);
  EXPECT_FALSE(importer.ImportCsv(csv, ';'));
  EXPECT_TRUE(importer.Cancelled());
  EXPECT_EQ(importer.Stored(), 3);
  StopAt never(1 << 30);
  RecordImporter whole(t.db, t.clock, never);
  EXPECT_TRUE(whole.ImportCsv(csv, ';'));
  EXPECT_FALSE(whole.Cancelled());
}

}  // namespace
