/*
 * Checks that an LVX export and import carry every field of many records, and that import and
 * compress first write a safety copy into the "Sicherungen" folder of the test directory. Each
 * test drives a TestApp whose fake screen takes queued answers: a path pushed to fileAnswers is
 * taken by the next command's file dialog, and messageAnswers answer message boxes in the order
 * they appear. Copies are named by kind and clock time, which reads 20030620-143005 unless a test
 * sets it. The newest five of each kind stay, and other files in the folder are left alone.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "BackupTestSupport.h"
#include "context/Window.h"
#include "exchange/Backup.h"
#include "exchange/SafetyCopy.h"
#include "shell/Shell.h"
#include "ui/Event.h"

using namespace lorvik;
using namespace lorvik::test;

namespace {

// Texts with what a backup must carry: umlauts, the euro sign (0x80), CR LF,
// empty fields and acute accents.
std::vector<std::string> RecordTexts(int i) {
  // n makes each ID "R-<i>" unique, so Fields can find the record again. The moduli 7, 3, 5, 11
  // and 13 put empty fields and the accent suffix on different records: i = 0 gets all four empty
  // fields and the suffix, while i = 1 gets none of them.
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

// Writes 10,000 records in one batch, exports them, empties the table, imports the file under a
// changed clock and compares each record with what RecordTexts gave it.
TEST(BackupRoundTrip, LvxRestoresEveryFieldOfTenThousandRecords) {
  TestApp t;
  t.RemoveWelcome();
  constexpr int kRecords = 10000;
  {
    // All inserts go through one batch, and the assertion ends the test if its commit fails,
    // before anything is exported.
    Database::Batch batch(t.db);
    for (int i = 0; i < kRecords; ++i) {
      const auto r = RecordTexts(i);
      // Put takes r[2] second and r[1] fourth, swapped against the vector, whose order is the
      // order Fields returns; the last argument is 1 for i = 0, 4, 8 and so on.
      t.Put(r[0], r[2], r[3], r[1], r[4], r[5], i % 4 == 0 ? 1 : 0);
    }
    ASSERT_TRUE(batch.Commit());
  }
  // The answer has no extension; the progress text checked next shows that the export names the
  // file "full.LVX".
  t.screen.fileAnswers.push_back(t.dir.Path() + "full");
  ExportRecords(t.app);
  ASSERT_EQ(t.screen.progress.back().texts.back(), "10000 Datens\xE4tze in Datei: full.LVX exportiert");

  t.db.Exec("DELETE FROM KXDATA");
  // The import stamps each row with this time, which the count below expects as DT
  // '20040102-030405' on every row.
  t.clock.now = {2004, 1, 2, 3, 4, 5};
  t.screen.fileAnswers.push_back(t.dir.Path() + "full.LVX");
  ImportRecords(t.app);
  EXPECT_EQ(t.screen.progress.back().texts.back(), "10000 Datens\xE4tze importiert");
  // Every imported row has DEL = 0, including the records put with 1 as their last argument.
  EXPECT_EQ(t.Count("SELECT count(*) FROM KXDATA WHERE DEL = 0"), kRecords);
  EXPECT_EQ(t.Count("SELECT count(*) FROM KXDATA WHERE DT = '20040102-030405'"), kRecords);
  for (int i = 0; i < kRecords; ++i) {
    const auto expected = RecordTexts(i);
    // ASSERT stops at the first record that differs, and the streamed i names it.
    ASSERT_EQ(Fields(t, expected[0]), expected) << i;
  }
}

struct SafetyCopyTest : ::testing::Test {
  TestApp t;
  std::string Folder() { return t.dir.Path() + "Sicherungen/"; }
  std::vector<std::string> Copies() {
    std::vector<std::string> names;
    std::error_code ec;
    // The error_code overload yields no entries when the folder is missing or unreadable, so the
    // test sees an empty list instead of an exception; the names are sorted as strings.
    for (const auto& e : std::filesystem::directory_iterator(Folder(), ec)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
};

// A CSV import over an existing record writes one copy before it changes anything. Restoring that
// copy into a fresh TestApp brings back the old title, while the first app keeps the imported one.
TEST_F(SafetyCopyTest, ImportWritesACopyOfAllRecordsBeforeItsFirstRow) {
  t.Put("OLD-1", "vorher");
  // The CSV line leaves the second field empty and sets the third, index 2 of Fields, to
  // "nachher".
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

// The title from the file wins over the changed one, so the import read l.LVX itself, and exactly
// one safety copy was written.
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

// Five Komprimieren copies, one Importieren copy and a foreign file are present. The new
// Komprimieren copy makes six of that kind, so the oldest, 20010101, goes, while the Importieren
// copy and eigene.txt stay.
TEST_F(SafetyCopyTest, CompressWritesACopyAndTheNewestFiveOfEachKindStay) {
  std::filesystem::create_directories(Folder());
  for (const char* old : {"Komprimieren-20010101-000000.LVX", "Komprimieren-20010102-000000.LVX",
                          "Komprimieren-20010103-000000.LVX", "Komprimieren-20010104-000000.LVX",
                          "Komprimieren-20010105-000000.LVX", "Importieren-20010101-000000.LVX", "eigene.txt"})
    Spit(Folder() + old, "x");
  t.app.state.programDir = t.dir.Path();
  Turn(t.app, Event{EventKind::Menu, MenuCompress, PlainClick, {}});
  EXPECT_EQ(Copies(), (std::vector<std::string>{"Importieren-20010101-000000.LVX", "Komprimieren-20010102-000000.LVX",
                                                "Komprimieren-20010103-000000.LVX", "Komprimieren-20010104-000000.LVX",
                                                "Komprimieren-20010105-000000.LVX", "Komprimieren-20030620-143005.LVX",
                                                "eigene.txt"}));
  // The copy's progress window comes first and the compress window second, so the copy is made
  // before compressing.
  ASSERT_GE(t.screen.progress.size(), 2u);
  EXPECT_EQ(t.screen.progress[0].title, "Sicherungskopie");
  EXPECT_EQ(t.screen.progress[1].title, "Datenbank komprimieren / aufr\xE4umen");
}

TEST_F(SafetyCopyTest, AFailedCopyAsksAndCancelLeavesEverythingAsItWas) {
  Spit(t.dir.Path() + "Sicherungen", "a file where the folder would be");
  t.Put("DEL-1", "", "", "", "", "", 1);
  // The single queued answer cancels the question, so compress stops before it purges anything.
  t.screen.messageAnswers = {ResultCancel};
  Turn(t.app, Event{EventKind::Menu, MenuCompress, PlainClick, {}});
  ASSERT_FALSE(t.screen.messages.empty());
  EXPECT_NE(t.screen.messages[0].text.find("Ohne Sicherungskopie fortfahren?"), std::string::npos);
  EXPECT_EQ(t.screen.messages[0].flags, MbIconWarning | MbOkCancel);
  EXPECT_EQ(t.Count("SELECT count(*) FROM KXDATA WHERE ID = 'DEL-1'"), 1);  // not purged

  Spit(t.dir.Path() + "in.csv", "NEW-1\r\n");
  t.screen.fileAnswers.push_back(t.dir.Path() + "in.csv");
  t.screen.messages.clear();
  t.screen.messageAnswers = {ResultOk, ResultCancel};  // the warning, then "go on without?"
  ImportRecords(t.app);
  // Cancelling at the question leaves NEW-1 out and reports 0 imported records.
  EXPECT_EQ(t.Count("SELECT count(*) FROM KXDATA WHERE ID = 'NEW-1'"), 0);
  EXPECT_EQ(t.screen.progress.back().texts.back(), "0 Datens\xE4tze importiert");

  t.screen.fileAnswers.push_back(t.dir.Path() + "in.csv");
  t.screen.messageAnswers = {ResultOk, ResultOk};  // go on without the copy
  ImportRecords(t.app);
  EXPECT_EQ(t.Count("SELECT count(*) FROM KXDATA WHERE ID = 'NEW-1'"), 1);
}

// A "Sicherungen" that is there but cannot be used is a failed copy like any
// other: the question comes, nothing is thrown. A link to itself and a plain
// file bite also for root, a closed folder only for other users.
TEST_F(SafetyCopyTest, AFolderThatCannotBeEnteredLeadsToTheQuestion) {
  // Each case makes the folder path unusable in its own way; the lambdas capture nothing, so they
  // convert to the plain function pointer.
  struct Case {
    const char* name;
    void (*make)(const std::string& folder);
  } cases[] = {
      {"link to itself", [](const std::string& f) { ASSERT_EQ(::symlink("Sicherungen", f.c_str()), 0); }},
      {"plain file", [](const std::string& f) { Spit(f, "x"); }},
      {"closed folder", [](const std::string& f) { ASSERT_EQ(::mkdir(f.c_str(), 0), 0); }},
  };
  for (const Case& c : cases) {
    if (std::string(c.name) == "closed folder" && ::geteuid() == 0) continue;  // root enters any folder
    TestApp u;
    const std::string folder = u.dir.Path() + "Sicherungen";
    c.make(folder);
    u.Put("DEL-1", "", "", "", "", "", 1);
    u.screen.messageAnswers = {ResultCancel};
    Turn(u.app, Event{EventKind::Menu, MenuCompress, PlainClick, {}});
    ASSERT_FALSE(u.screen.messages.empty()) << c.name;
    EXPECT_NE(u.screen.messages[0].text.find("Ohne Sicherungskopie fortfahren?"), std::string::npos) << c.name;
    EXPECT_EQ(u.Count("SELECT count(*) FROM KXDATA WHERE ID = 'DEL-1'"), 1) << c.name;

    Spit(u.dir.Path() + "in.csv", "NEW-1\r\n");
    u.screen.fileAnswers.push_back(u.dir.Path() + "in.csv");
    u.screen.messages.clear();
    u.screen.messageAnswers = {ResultOk, ResultOk};  // the warning, then "go on without"
    ImportRecords(u.app);
    // messages[0] is the warning and messages[1] is the question, which the second OK answers.
    ASSERT_GE(u.screen.messages.size(), 2u) << c.name;
    EXPECT_NE(u.screen.messages[1].text.find("Ohne Sicherungskopie fortfahren?"), std::string::npos) << c.name;
    EXPECT_EQ(u.Count("SELECT count(*) FROM KXDATA WHERE ID = 'NEW-1'"), 1) << c.name;
    ::chmod(folder.c_str(), 0700);
  }
}

// Restoring from the oldest copy: the import's own copy must not prune the
// file that is being read.
TEST_F(SafetyCopyTest, RestoringFromTheOldestCopyKeepsIt) {
  // The oldest Importieren copy is made by exporting straight into the folder, then copied four
  // times under newer names. Importing the oldest one adds a sixth copy, and the expected list
  // keeps all six, so pruning spares the file being read.
  t.Put("OLD-1", "aus der Kopie");
  std::filesystem::create_directories(Folder());
  const std::string oldest = Folder() + "Importieren-20010101-000000.LVX";
  t.screen.fileAnswers.push_back(oldest);
  ExportRecords(t.app);
  for (const char* name : {"Importieren-20010102-000000.LVX", "Importieren-20010103-000000.LVX",
                           "Importieren-20010104-000000.LVX", "Importieren-20010105-000000.LVX"})
    std::filesystem::copy_file(oldest, Folder() + name);
  t.db.Exec("UPDATE KXDATA SET TITLE = 'neu' WHERE ID = 'OLD-1'");
  t.screen.fileAnswers.push_back(oldest);
  ImportRecords(t.app);
  EXPECT_EQ(Fields(t, "OLD-1")[2], "aus der Kopie");
  EXPECT_EQ(Copies(), (std::vector<std::string>{"Importieren-20010101-000000.LVX", "Importieren-20010102-000000.LVX",
                                                "Importieren-20010103-000000.LVX", "Importieren-20010104-000000.LVX",
                                                "Importieren-20010105-000000.LVX", "Importieren-20030620-143005.LVX"}));
}

// Copies made within one second sort as they were made; the clock stands still.
TEST_F(SafetyCopyTest, TwelveCopiesWithinOneSecondKeepTheNewestFive) {
  // The clock never moves between the twelve imports, so every copy falls in one second and they
  // differ only by a counter suffix; the five with the highest numbers, 008 to 012, stay.
  Spit(t.dir.Path() + "in.csv", "NEW-1\r\n");
  for (int i = 0; i < 12; ++i) {
    t.screen.fileAnswers.push_back(t.dir.Path() + "in.csv");
    ImportRecords(t.app);
  }
  EXPECT_EQ(Copies(), (std::vector<std::string>{"Importieren-20030620-143005_008.LVX", "Importieren-20030620-143005_009.LVX",
                                                "Importieren-20030620-143005_010.LVX", "Importieren-20030620-143005_011.LVX",
                                                "Importieren-20030620-143005_012.LVX"}));
}

// Copies named the earlier way ("-2" for the second of a second) still count
// by their number, and a new copy of the same second comes after them.
TEST_F(SafetyCopyTest, CopiesWithEarlierNamesPruneByTheirNumber) {
  // The new copy of 20030620-143005 gets _011, one past that second's highest number, 10. That
  // makes six dated copies, so the oldest, 20030101-000000-4, goes, while Importieren-kopie.LVX
  // carries no time and stays.
  std::filesystem::create_directories(Folder());
  for (const char* old : {"Importieren-20030101-000000-4.LVX", "Importieren-20030619-235959.LVX",
                          "Importieren-20030620-143005.LVX", "Importieren-20030620-143005-2.LVX",
                          "Importieren-20030620-143005-10.LVX", "Importieren-kopie.LVX"})
    Spit(Folder() + old, "x");
  Spit(t.dir.Path() + "in.csv", "NEW-1\r\n");
  t.screen.fileAnswers.push_back(t.dir.Path() + "in.csv");
  ImportRecords(t.app);
  // The list is in string order, so "-10" sorts before "-2" even though it is the later copy.
  EXPECT_EQ(Copies(), (std::vector<std::string>{"Importieren-20030619-235959.LVX", "Importieren-20030620-143005-10.LVX",
                                                "Importieren-20030620-143005-2.LVX", "Importieren-20030620-143005.LVX",
                                                "Importieren-20030620-143005_011.LVX", "Importieren-kopie.LVX"}));
}

}  // namespace
