// An import that replaces records keeps what they held as versions, in the
// import's own transaction; rows that change nothing keep none.
#include <gtest/gtest.h>

#include "BackupTestSupport.h"
#include "exchange/Backup.h"
#include "records/History.h"

using namespace lorvik;
using namespace lorvik::test;

namespace {

struct ImportHistoryTest : ::testing::Test {
  TestApp t;
  FakeScreen& s = t.screen;
  App& app = t.app;
  ImportHistoryTest() {
    t.RemoveWelcome();
    t.Put("2003-005", "Alt", "Autor", "Wort", "Quelle", "Text");
    t.Put("2003-006", "Gleich", "Autor", "Wort", "Quelle", "Text");
  }
  void ImportCsv(const std::string& bytes) {
    const std::string path = t.dir.Path() + "h.csv";
    Spit(path, bytes);
    s.fileAnswers.push_back(path);
    s.inputAnswers = {std::string(";")};
    ImportRecords(app);
  }
  std::vector<std::string> Column(const std::string& column, const std::string& id) {
    return t.ReadBack("SELECT " + column + " FROM KXHISTORY WHERE ID = ? ORDER BY HIST_ID DESC", {id});
  }
};

}  // namespace

TEST_F(ImportHistoryTest, ReplacedRecordsKeepTheirFormerTextsAsImportVersions) {
  t.clock.now = {2006, 1, 2, 3, 4, 5};
  ImportCsv("2003-005;Wort;Neu;Autor;Quelle;Text\r\n"
            "2003-006;Wort;Gleich;Autor;Quelle;Text\r\n"  // the same texts: nothing to keep
            "2003-007;Wort;Ganz neu;Autor;Quelle;Text\r\n");
  EXPECT_EQ(Column("TITLE", "2003-005"), std::vector<std::string>{"Alt"});
  EXPECT_EQ(Column("REASON", "2003-005"), std::vector<std::string>{"Import"});
  EXPECT_EQ(Column("REPLACED_AT", "2003-005"), std::vector<std::string>{"20060102-030405"});
  EXPECT_EQ(Column("TITLE", "2003-006"), std::vector<std::string>{});
  EXPECT_EQ(Column("TITLE", "2003-007"), std::vector<std::string>{});
  EXPECT_EQ(Fields(t, "2003-005")[2], "Neu");
}

TEST_F(ImportHistoryTest, TheDepthSettingHoldsForImportsAndZeroTurnsThemOff) {
  app.state.settings.historyDepth = 2;
  for (const char* title : {"A", "B", "C"}) ImportCsv(std::string("2003-005;Wort;") + title + ";Autor;Quelle;Text\r\n");
  EXPECT_EQ(Column("TITLE", "2003-005"), (std::vector<std::string>{"B", "A"}));
  app.state.settings.historyDepth = 0;
  ImportCsv("2003-006;Wort;Anders;Autor;Quelle;Text\r\n");
  EXPECT_EQ(Column("TITLE", "2003-006"), std::vector<std::string>{});
}

// A version that cannot be written refuses the row like any failed store: the
// record stays as it was and nothing is kept for it.
TEST_F(ImportHistoryTest, AFailedVersionWriteRefusesTheRow) {
  t.db.Exec("CREATE TRIGGER refuse BEFORE INSERT ON KXHISTORY BEGIN SELECT RAISE(ABORT, 'voll'); END");
  ImportCsv("2003-005;Wort;Neu;Autor;Quelle;Text\r\n2003-008;Wort;Dazu;Autor;Quelle;Text\r\n");
  EXPECT_EQ(Fields(t, "2003-005")[2], "Alt");
  EXPECT_EQ(Fields(t, "2003-008")[2], "Dazu");  // the user went on after the refusal
  EXPECT_EQ(t.ReadBack("SELECT count(*) FROM KXHISTORY"), std::vector<std::string>{"0"});
}

// The versions are put in order once a group's rows are stored; when that
// fails, the failed statement is reported and the import ends there, its rows
// kept as after any stop, without a go-on question whose answer could not
// change anything.
TEST_F(ImportHistoryTest, VersionsThatCannotBePutInOrderEndTheImportWithoutAQuestion) {
  t.db.Exec("CREATE TRIGGER refuse BEFORE DELETE ON KXHISTORY BEGIN SELECT RAISE(ABORT, 'voll'); END");
  ImportCsv("2003-005;Wort;Neu;Autor;Quelle;Text\r\n"
            "2003-006;Wort;Gleich;Autor;Quelle;Text\r\n");  // unchanged: its version goes again
  EXPECT_EQ(Fields(t, "2003-005")[2], "Neu");
  EXPECT_EQ(Column("TITLE", "2003-005"), std::vector<std::string>{"Alt"});
  EXPECT_EQ(ImportRefusals(s), std::vector<std::string>{});
}

// Rows of one import are stored in groups; a record named twice keeps the
// text of each row it is replaced by, and a repeat that changes nothing keeps
// none.
TEST_F(ImportHistoryTest, ARecordNamedTwiceKeepsTheTextOfEachReplacedRow) {
  ImportCsv("2003-005;Wort;A;Autor;Quelle;Text\r\n"
            "2003-005;Wort;B;Autor;Quelle;Text\r\n"
            "2003-005;Wort;B;Autor;Quelle;Text\r\n");
  EXPECT_EQ(Column("TITLE", "2003-005"), (std::vector<std::string>{"A", "Alt"}));
  EXPECT_EQ(Fields(t, "2003-005")[2], "B");
}

// A row the database refuses leaves its record as it was, without a version;
// the rows around it keep theirs.
TEST_F(ImportHistoryTest, ARefusedRowKeepsNoVersion) {
  t.db.Exec("CREATE TRIGGER refuse BEFORE INSERT ON KXDATA WHEN NEW.TITLE = 'Nein' BEGIN SELECT RAISE(ABORT, 'nein'); "
            "END");
  ImportCsv("2003-005;Wort;Nein;Autor;Quelle;Text\r\n2003-006;Wort;Anders;Autor;Quelle;Text\r\n");
  EXPECT_EQ(Fields(t, "2003-005")[2], "Alt");
  EXPECT_EQ(Column("TITLE", "2003-005"), std::vector<std::string>{});
  EXPECT_EQ(Fields(t, "2003-006")[2], "Anders");
  EXPECT_EQ(Column("TITLE", "2003-006"), std::vector<std::string>{"Gleich"});
}
