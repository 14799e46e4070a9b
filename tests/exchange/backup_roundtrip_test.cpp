#include <gtest/gtest.h>

#include <filesystem>

#include "BackupTestSupport.h"
#include "exchange/Backup.h"
#include "shell/Shell.h"
#include "shell/Window.h"
#include "ui/Event.h"

using namespace lorvik;
using namespace lorvik::test;

namespace {

// Texts with what a backup must carry: umlauts, the euro sign (0x80), CR LF,
// empty fields and acute accents.
std::vector<std::string> RecordTexts(int i) {
  const std::string n = std::to_string(i);
  return {
      "R-" + n,
      i % 7 == 0 ? "" : "Wort \xE4\xF6\xFC " + std::to_string(i % 50),
      "Titel \x80 " + n + (i % 3 == 0 ? " \xB4zitiert\xB4" : ""),
      i % 5 == 0 ? "" : "M\xFCller, Hans " + std::to_string(i % 30),
      i % 11 == 0 ? "" : "Quelle \xDF" + std::to_string(i % 20),
      i % 13 == 0 ? "" : "Zeile eins " + n + "\r\nZeile zwei \x80\r\n\r\nEnde",
  };
}

TEST(BackupRoundTrip, LvxRestoresEveryFieldOfTenThousandRecords) {
  TestApp t;
  t.RemoveWelcome();
  constexpr int kRecords = 10000;
  {
    Database::Batch batch(t.db);
    for (int i = 0; i < kRecords; ++i) {
      const auto r = RecordTexts(i);
      t.Put(r[0], r[2], r[3], r[1], r[4], r[5], i % 4 == 0 ? 1 : 0);
    }
    ASSERT_TRUE(batch.Commit());
  }
  t.screen.fileAnswers.push_back(t.dir.Path() + "full");
  ExportRecords(t.app);
  ASSERT_EQ(t.screen.progress.back().texts.back(), "10000 Datens\xE4tze in Datei: full.LVX exportiert");

  t.db.Exec("DELETE FROM KXDATA");
  t.clock.now = {2004, 1, 2, 3, 4, 5};
  t.screen.fileAnswers.push_back(t.dir.Path() + "full.LVX");
  ImportRecords(t.app);
  EXPECT_EQ(t.screen.progress.back().texts.back(), "10000 Datens\xE4tze importiert");
  EXPECT_EQ(t.Count("SELECT count(*) FROM KXDATA WHERE DEL = 0"), kRecords);
  EXPECT_EQ(t.Count("SELECT count(*) FROM KXDATA WHERE DT = '20040102-030405'"), kRecords);
  for (int i = 0; i < kRecords; ++i) {
    const auto expected = RecordTexts(i);
    ASSERT_EQ(Fields(t, expected[0]), expected) << i;
  }
}

struct SafetyCopyTest : ::testing::Test {
  TestApp t;
  std::string Folder() { return t.dir.Path() + "Sicherungen/"; }
  std::vector<std::string> Copies() {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(Folder(), ec)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(SafetyCopyTest, ImportWritesACopyOfAllRecordsBeforeItsFirstRow) {
  t.Put("OLD-1", "vorher");
  Spit(t.dir.Path() + "in.csv", "OLD-1;;nachher\r\n");
  t.screen.fileAnswers.push_back(t.dir.Path() + "in.csv");
  ImportRecords(t.app);
  EXPECT_EQ(Copies(), (std::vector<std::string>{"Importieren-20030620-143005.LVX"}));
  // The copy holds the record as it was before the import.
  TestApp restored;
  restored.RemoveWelcome();
  restored.screen.fileAnswers.push_back(Folder() + "Importieren-20030620-143005.LVX");
  ImportRecords(restored.app);
  EXPECT_EQ(Fields(restored, "OLD-1")[2], "vorher");
  EXPECT_EQ(Fields(t, "OLD-1")[2], "nachher");
  const auto& texts = t.screen.progress[0].texts;
  EXPECT_NE(std::find(texts.begin(), texts.end(), "Sicherungskopie: Importieren-20030620-143005.LVX"), texts.end());
}

TEST_F(SafetyCopyTest, AnLvxImportOverLiveRecordsReadsTheFileNotTheCopy) {
  t.Put("L-1", "aus der Datei");
  t.screen.fileAnswers.push_back(t.dir.Path() + "l.LVX");
  ExportRecords(t.app);
  t.db.Exec("UPDATE KXDATA SET TITLE = 'ge\xE4ndert'");
  t.screen.fileAnswers.push_back(t.dir.Path() + "l.LVX");
  ImportRecords(t.app);
  EXPECT_EQ(t.screen.progress.back().texts.back(), "2 Datens\xE4tze importiert");
  EXPECT_EQ(Fields(t, "L-1")[2], "aus der Datei");
  EXPECT_EQ(Copies().size(), 1u);
}

TEST_F(SafetyCopyTest, CompressWritesACopyAndTheNewestFiveOfEachKindStay) {
  std::filesystem::create_directories(Folder());
  for (const char* old : {"Komprimieren-20010101-000000.LVX", "Komprimieren-20010102-000000.LVX",
                          "Komprimieren-20010103-000000.LVX", "Komprimieren-20010104-000000.LVX",
                          "Komprimieren-20010105-000000.LVX", "Importieren-20010101-000000.LVX", "eigene.txt"})
    Spit(Folder() + old, "x");
  t.app.state.programDir = t.dir.Path();
  Turn(t.app, Event{EventKind::Menu, MenuCompress, 0, {}});
  EXPECT_EQ(Copies(), (std::vector<std::string>{"Importieren-20010101-000000.LVX", "Komprimieren-20010102-000000.LVX",
                                                "Komprimieren-20010103-000000.LVX", "Komprimieren-20010104-000000.LVX",
                                                "Komprimieren-20010105-000000.LVX", "Komprimieren-20030620-143005.LVX",
                                                "eigene.txt"}));
  ASSERT_GE(t.screen.progress.size(), 2u);
  EXPECT_EQ(t.screen.progress[0].title, "Sicherungskopie");
  EXPECT_EQ(t.screen.progress[1].title, "Datenbank komprimieren / aufr\xE4umen");
}

TEST_F(SafetyCopyTest, AFailedCopyAsksAndCancelLeavesEverythingAsItWas) {
  Spit(t.dir.Path() + "Sicherungen", "a file where the folder would be");
  t.Put("DEL-1", "", "", "", "", "", 1);
  t.screen.messageAnswers = {ResultCancel};
  Turn(t.app, Event{EventKind::Menu, MenuCompress, 0, {}});
  ASSERT_FALSE(t.screen.messages.empty());
  EXPECT_NE(t.screen.messages[0].text.find("Ohne Sicherungskopie fortfahren?"), std::string::npos);
  EXPECT_EQ(t.screen.messages[0].flags, MbIconWarning | MbOkCancel);
  EXPECT_EQ(t.Count("SELECT count(*) FROM KXDATA WHERE ID = 'DEL-1'"), 1);  // not purged

  Spit(t.dir.Path() + "in.csv", "NEW-1\r\n");
  t.screen.fileAnswers.push_back(t.dir.Path() + "in.csv");
  t.screen.messages.clear();
  t.screen.messageAnswers = {ResultOk, ResultCancel};  // the warning, then "go on without?"
  ImportRecords(t.app);
  EXPECT_EQ(t.Count("SELECT count(*) FROM KXDATA WHERE ID = 'NEW-1'"), 0);
  EXPECT_EQ(t.screen.progress.back().texts.back(), "0 Datens\xE4tze importiert");

  t.screen.fileAnswers.push_back(t.dir.Path() + "in.csv");
  t.screen.messageAnswers = {ResultOk, ResultOk};  // go on without the copy
  ImportRecords(t.app);
  EXPECT_EQ(t.Count("SELECT count(*) FROM KXDATA WHERE ID = 'NEW-1'"), 1);
}

}  // namespace
