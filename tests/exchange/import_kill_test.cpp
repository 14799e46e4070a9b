// A process killed (SIGKILL) in the middle of an import of 30,000 replacing
// records leaves every record and its versions consistent: the import reached
// the file whole, each record with its former text as its newest version, or
// not at all, and no record has a version it was not replaced for.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "BackupTestSupport.h"
#include "exchange/BackupCore.h"
#include "storage/Schema.h"

using namespace lorvik;
using namespace lorvik::test;

namespace {

constexpr int kRecords = 30000;

std::string Id(int i) { return "R-" + std::to_string(100000 + i); }

// Tells the parent through a pipe when the import has reached a row and waits
// there, inside the import's transaction, for the kill.
class SignallingObserver : public BackupObserver {
 public:
  SignallingObserver(int fd, int atRow) : fd_(fd), atRow_(atRow) {}
  void Begin(const std::string&, std::int64_t) override {}
  Proceed Step(std::int64_t) override {
    if (++rows_ == atRow_) {
      Tell('R');
      pause();
    }
    return Proceed::GoOn;
  }
  bool RowRefused(const std::string&) override { return true; }
  void Tell(char c) { [[maybe_unused]] const auto n = write(fd_, &c, 1); }

 private:
  int fd_, atRow_;
  int rows_ = 0;
};

struct ImportKillTest : ::testing::Test {
  TestApp t;
  std::string file, pristine, csv;
  ImportKillTest() {
    t.RemoveWelcome();
    {
      Database::Batch batch(t.db);
      for (int i = 0; i < kRecords; ++i)
        t.Put(Id(i), "alt " + std::to_string(i), "Autor", "Wort", "Quelle", "alter Text " + std::to_string(i));
      EXPECT_TRUE(batch.Commit());
    }
    t.db.Close();
    file = t.dir.Path() + kDatabaseFile;
    pristine = t.dir.Path() + "pristine.lvb";
    std::filesystem::copy_file(file, pristine);
    std::string text;
    for (int i = 0; i < kRecords; ++i)
      text += Id(i) + ";Wort;neu " + std::to_string(i) + ";Autor;Quelle;neuer Text " + std::to_string(i) + "\r\n";
    csv = std::move(text);
  }

  // Runs the import in a child and kills it at row `atRow` (0: once it has
  // committed). Returns false when the child died otherwise.
  bool ImportAndKill(int atRow) {
    std::filesystem::copy_file(pristine, file, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::remove(file + "-journal");
    int fds[2];
    if (pipe(fds) != 0) return false;
    const pid_t child = fork();
    if (child == 0) {
      close(fds[0]);
      FakeClock clock;
      Database db(nullptr);
      db.Open(file);
      SignallingObserver observer(fds[1], atRow);
      RecordImporter importer(db, clock, observer);
      {
        Database::Batch batch(db);
        importer.ImportCsv(csv, ';');
        if (batch.Commit()) observer.Tell('C');
      }
      pause();  // waits for the kill
      _exit(3);
    }
    close(fds[1]);
    char c = 0;
    const bool told = read(fds[0], &c, 1) == 1;
    close(fds[0]);
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    return told && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
  }
};

}  // namespace

TEST_F(ImportKillTest, EveryRecordMatchesItsNewestVersionAfterAKill) {
  for (const int atRow : {1, kRecords / 2, kRecords - 1, 0}) {
    ASSERT_TRUE(ImportAndKill(atRow)) << atRow;
    Database db(nullptr);
    ASSERT_EQ(db.Open(file), OpenOutcome::Existing);  // rolls a killed transaction back
    ASSERT_EQ(db.Query("PRAGMA integrity_check"), 1);
    EXPECT_EQ(db.Cell(1, 0), "ok") << atRow;
    // Each record with its newest version, if any.
    const int n = db.Query(
        "SELECT ID, TITLE, SYNOPSIS, (SELECT TITLE FROM KXHISTORY H WHERE H.ID = KXDATA.ID ORDER BY HIST_ID DESC "
        "LIMIT 1), (SELECT SYNOPSIS FROM KXHISTORY H WHERE H.ID = KXDATA.ID ORDER BY HIST_ID DESC LIMIT 1), "
        "(SELECT count(*) FROM KXHISTORY H WHERE H.ID = KXDATA.ID) FROM KXDATA ORDER BY ID");
    ASSERT_EQ(n, kRecords) << atRow;
    int replaced = 0, mismatched = 0;
    for (int row = 1; row <= n; ++row) {
      const std::string number = std::to_string(row - 1);
      const bool isNew = db.CellView(row, 1) == "neu " + number;
      replaced += isNew;
      const bool consistent =
          isNew ? db.CellView(row, 2) == "neuer Text " + number && db.CellView(row, 3) == "alt " + number &&
                      db.CellView(row, 4) == "alter Text " + number && db.CellView(row, 5) == "1"
                : db.CellView(row, 1) == "alt " + number && db.CellView(row, 2) == "alter Text " + number &&
                      db.CellView(row, 5) == "0";
      mismatched += !consistent;
    }
    EXPECT_EQ(mismatched, 0) << atRow;
    // The import is one transaction: all of it or none.
    EXPECT_EQ(replaced, atRow == 0 ? kRecords : 0) << atRow;
    EXPECT_EQ(db.Query("SELECT count(*) FROM KXHISTORY"), 1);
    EXPECT_EQ(db.Cell(1, 0), atRow == 0 ? std::to_string(kRecords) : "0") << atRow;
    db.Close();
  }
}
