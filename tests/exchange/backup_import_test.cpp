/*
 * Drives ImportRecords through the FakeScreen queues: a file answer, the separator answer for CSV,
 * and message answers for the opening warning and for each refused row, where OK goes on and
 * Cancel stops. Messages are recorded in the order shown, so index 0 is the warning and later ones
 * are engine reports and refusal prompts. Packed LVX input is built bit by bit with StreamBuilder,
 * so each code form of the stream is exercised independently of the encoder. Further cases cover
 * refused ids, failing stores, transactions the engine takes back, damaged files, ImportRow on its
 * own and a process that dies mid-import, whose database must show nothing of the import.
 */
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

#include <sqlite3.h>

#include "BackupTestSupport.h"
#include "StreamBuilder.h"
#include "context/Window.h"
#include "exchange/Backup.h"
#include "fakes/ExpectMessage.h"

using namespace lorvik;
using namespace lorvik::test;

namespace {

// Start of the refusal text for a bad id; the offending line and "]" follow it.
const char kInvalidPrefix[] = "Unzul\xE4ssige ID: [";

struct ImportTest : ::testing::Test {
  TestApp t;
  FakeScreen& s = t.screen;
  App& app = t.app;
  ImportTest() { t.RemoveWelcome(); }
  std::string Path(const std::string& name) { return t.dir.Path() + name; }
  // answers replaces any separator answers queued before, so each call starts from only its own.
  void ImportFile(const std::string& name, const std::string& bytes,
                  std::deque<std::optional<std::string>> answers = {}) {
    Spit(Path(name), bytes);
    s.fileAnswers.push_back(Path(name));
    s.inputAnswers = std::move(answers);
    ImportRecords(app);
  }
  std::vector<std::string> Ids() { return t.ReadBack("SELECT ID FROM KXDATA ORDER BY ID"); }
  // The error texts of every ImportErrorPrompt shown.
  std::vector<std::string> Refusals() { return ImportRefusals(s); }
};

TEST_F(ImportTest, CsvLinesBecomeRecordsWithTheirSixFields) {
  ImportFile("a.csv",
             "ID;SCHLAGWORTE;TITEL;AUTOR;QUELLEN;INHALT\r\n"
             " 2003-001 ; Wort;Titel;Autor;Quelle;Text mit 'Zitat'\r\n"
             "2003-002\r\n");
  // CSV has no header skipping: the header line becomes a record with id "ID".
  EXPECT_EQ(Ids(), (std::vector<std::string>{"2003-001", "2003-002", "ID"}));
  EXPECT_EQ(Fields(t, "2003-001"),
            (std::vector<std::string>{"2003-001", " Wort", "Titel", "Autor", "Quelle", "Text mit \xB4Zitat\xB4"}));
  EXPECT_EQ(Fields(t, "2003-002"), (std::vector<std::string>{"2003-002", "", "", "", "", ""}));
  EXPECT_EQ(Fields(t, "ID"),
            (std::vector<std::string>{"ID", "SCHLAGWORTE", "TITEL", "AUTOR", "QUELLEN", "INHALT"}));
  ASSERT_EQ(s.requesterPrompts.size(), 2u);
  EXPECT_EQ(s.fileRequests[0], "open|Datenbank Import|LORVIK.LVX|Lorvik Backup|*.LVX|CSV Format|*.csv|Alle Dateien|*.*");
  EXPECT_EQ(s.requesterPrompts[1],
            "Lorvik (Merkwerk-Datenbank) Trennzeichen Eingabe|Mit welchem Symbol sind die Daten getrennt?|;");
  ASSERT_EQ(s.progress.size(), 1u);
  EXPECT_EQ(s.progress[0].title, "Daten-Import (CSV)");
  EXPECT_EQ(s.progress[0].texts.back(), "3 Datens\xE4tze importiert");
  EXPECT_TRUE(s.progress[0].closedWithWait);
  ASSERT_FALSE(s.messages.empty());
  EXPECT_EQ(s.messages[0].flags, MbIconInformation | MbOkCancel);
  EXPECT_EQ(s.messages[0].text,
            "Der Datenbank-Import wird jetzt gestartet.\r\nDabei werden neue Datens\xE4tze hinzugef\xFCgt\r\n"
            "und bereits vorhandene \xFC" "berschrieben.\r\n\r\nBeim CSV-Import m\xFCssen die Daten mit Trenn-\r\n"
            "zeichen getrennt in folgendem Format vorliegen:\r\n\r\nID;SCHLAGWORTE;TITEL;AUTOR;QUELLEN;INHALT\r\n\r\n"
            "Achtung, es wird beim Daten-Import keine\r\nPlausibilit\xE4ts-\xDC" "berpr\xFC" "fung durchgef\xFChrt!\r\n");
  // The record list is refilled with all three rows.
  EXPECT_EQ(s.Column(RecordList, 0).size(), 3u);  // the list refilled
}

TEST_F(ImportTest, TheSeparatorIsTheFirstCharacterOfTheAnswer) {
  for (const char* answer : {"|", "|;"}) {
    // Each round starts from an empty table.
    t.db.Exec("DELETE FROM KXDATA");
    // With '|' as the separator, ';' is ordinary text, so "Wort;x" stays one field.
    ImportFile("p.csv", "P-1|Wort;x|Titel\r\n", {answer});
    EXPECT_EQ(Fields(t, "P-1"), (std::vector<std::string>{"P-1", "Wort;x", "Titel", "", "", ""})) << answer;
  }
}

TEST_F(ImportTest, AnEmptySeparatorAnswerStopsBeforeAnythingIsRead) {
  // An empty answer ends the import with a message before any row is read or any progress window
  // opens.
  ImportFile("e.csv", "E-1;x\r\n", {""});
  EXPECT_TRUE(Ids().empty());
  EXPECT_TRUE(s.progress.empty());
  ASSERT_EQ(s.messages.size(), 1u);
  EXPECT_NE(s.messages[0].text.find("kein Trennzeichen"), std::string::npos);
}

TEST_F(ImportTest, IdsOfWrongLengthAreRefusedWithTheirText) {
  // The cases bracket the allowed id length: 1 and 15 characters are refused, 2 and 14 stored.
  ImportFile("ids.csv", "X\r\n123456789012345;a\r\n12345678901234;b\r\nOK\r\n");
  EXPECT_EQ(Refusals(), (std::vector<std::string>{std::string(kInvalidPrefix) + "X]",
                                                  std::string(kInvalidPrefix) + "123456789012345]"}));
  EXPECT_EQ(Ids(), (std::vector<std::string>{"12345678901234", "OK"}));
  // Index 1 is the first refusal prompt, shown after the opening warning.
  EXPECT_EQ(s.messages[1].text,
            "Hinweis!\r\n\r\nBeim importieren der Daten ist der folgende Fehler:\r\n"
            " \"Unzul\xE4ssige ID: [X]\" aufgetreten.\r\n\r\n"
            "Der Datenimport sollte deshalb abgebrochen werden,\r\nda m\xF6glicherweise fehlerhafte Datens\xE4tze einge-\r\n"
            "lesen werden oder Datenbank-Inkonsistenzen auf-\r\ntreten k\xF6nnen.\r\n\r\n"
            "Bitte auf [OK] klicken um den Fehler zu ignorieren\r\nund den Daten-Import fortzusetzen, bzw. auf\r\n"
            "[Abbrechen] um den Import jetzt zu beenden.");
  // Only stored rows are counted: two of four lines.
  EXPECT_EQ(s.progress[0].texts.back(), "2 Datens\xE4tze importiert");
  for (const auto& m : s.messages)
    if (m.text.rfind("Hinweis!", 0) == 0) EXPECT_EQ(m.flags, MbIconWarning | MbOkCancel);
}

TEST_F(ImportTest, AnEmptyCsvFileIsOneEmptyLine) {
  // Reading an empty file yields one empty line, which is refused as an empty id, so the count is
  // 0.
  ImportFile("empty.csv", "");
  EXPECT_EQ(Refusals(), (std::vector<std::string>{std::string(kInvalidPrefix) + "]"}));
  EXPECT_EQ(s.progress[0].texts.back(), "0 Datens\xE4tze importiert");
}

TEST_F(ImportTest, AFailedStoreIsReportedThenPromptedAndTheRestGoesOn) {
  // RAISE(ABORT) undoes only the failing statement, so the transaction goes on and OK-2 is still
  // stored.
  t.db.Exec("CREATE TRIGGER NO_BAD BEFORE INSERT ON KXDATA WHEN NEW.ID = 'BAD-1' BEGIN SELECT RAISE(ABORT, 'kaputt'); "
            "END");
  ImportFile("bad.csv", "OK-1\r\nBAD-1\r\nOK-2\r\n");
  EXPECT_EQ(Ids(), (std::vector<std::string>{"OK-1", "OK-2"}));
  EXPECT_EQ(Refusals(), (std::vector<std::string>{"kaputt"}));
  // First the engine's own report with the statement, then the import's prompt.
  ASSERT_GE(s.messages.size(), 3u);
  // Index 1 is the engine's report naming the failing statement; the import's prompt with the
  // trigger's text comes after it.
  EXPECT_NE(s.messages[1].text.find("REPLACE INTO KXDATA"), std::string::npos) << s.messages[1].text;
  EXPECT_EQ(s.progress[0].texts.back(), "2 Datens\xE4tze importiert");
}

// When the engine takes the import's transaction back (a full disk, a trigger's
// ROLLBACK), the import stops at once: one report, no prompt per row, and the
// file holds what it held before.
TEST_F(ImportTest, AnImportTheEngineTookBackStopsAndKeepsNothing) {
  struct Case {
    const char* name;
    bool full;  // else a trigger takes the transaction back at row 60
    const char* code;
  } cases[] = {{"disk full", true, "[13]"}, {"rollback", false, "[19]"}};
  std::string csv;
  // 200 lines with 2000-byte texts each, so the import runs well past the room left and past row
  // 60.
  for (int i = 1; i <= 200; ++i) csv += "N-" + std::to_string(i) + ";;;;;" + std::string(2000, 'x') + "\r\n";
  for (const Case& c : cases) {
    TestApp u;
    u.Put("KEEP-1", "alt");
    if (c.full) {
      u.db.Query("PRAGMA page_count");
      // Caps the file at 20 pages above its present size, so the import runs out of room partway.
      u.db.Exec("PRAGMA max_page_count = " + std::to_string(std::stoi(u.db.Cell(1, 0)) + 20));
    } else {
      // RAISE(ROLLBACK) ends the whole transaction rather than just the one statement.
      u.db.Exec("CREATE TRIGGER weg BEFORE INSERT ON KXDATA WHEN NEW.ID = 'N-60' BEGIN SELECT RAISE(ROLLBACK, 'weg'); "
                "END");
    }
    Spit(u.dir.Path() + "big.csv", csv);
    u.screen.fileAnswers.push_back(u.dir.Path() + "big.csv");
    ImportRecords(u.app);
    // Rows N-1 to N-59 were inserted before the failure, yet none remain: the whole import was
    // undone.
    EXPECT_EQ(u.ReadBack("SELECT ID || ':' || TITLE FROM KXDATA ORDER BY ID"),
              (std::vector<std::string>{"2003-001:" + std::string(kWindowTitle), "KEEP-1:alt"}))
        << c.name;
    const auto& m = u.screen.messages;
    ASSERT_EQ(m.size(), 3u) << c.name;  // the warning, the failed statement, "not kept"
    // The caption carries SQLite's result code: 13 is SQLITE_FULL and 19 is SQLITE_CONSTRAINT.
    EXPECT_NE(m[1].caption.find(c.code), std::string::npos) << m[1].caption;
    EXPECT_EQ(m[2].text, kChangesNotKept) << c.name;
    EXPECT_EQ(u.screen.progress.back().texts.back(), "0 Datens\xE4tze importiert") << c.name;
    // No transaction is left open on the connection.
    EXPECT_FALSE(u.db.Engine().InTransaction(0)) << c.name;
  }
}

TEST_F(ImportTest, AValueTooLongForTheEngineIsRefusedNotStoredEmpty) {
  // Caps strings at 5000 bytes on this connection, so the 6000-byte text cannot be stored.
  sqlite3_limit(t.db.Engine().Handle(0), SQLITE_LIMIT_LENGTH, 5000);
  ImportFile("long.csv", "OK-1;;;;;kurz\r\nBIG-1;;;;;" + std::string(6000, 'x') + "\r\nOK-2\r\n");
  EXPECT_EQ(Ids(), (std::vector<std::string>{"OK-1", "OK-2"}));
  ASSERT_EQ(Refusals().size(), 1u);
  EXPECT_EQ(s.progress[0].texts.back(), "2 Datens\xE4tze importiert");
}

// A 2000-character line is read as one id, far too long.
TEST_F(ImportTest, ARefusedLongLineIsShownByItsFirst80Characters) {
  const std::string text(2000, 'z');
  ImportFile("cut.csv", text + "\r\nOK-1\r\n");
  // The prompt shows only the first 80 characters, followed by "...".
  EXPECT_EQ(Refusals(), (std::vector<std::string>{std::string(kInvalidPrefix) + std::string(80, 'z') + "...]"}));
  EXPECT_EQ(Ids(), (std::vector<std::string>{"OK-1"}));
}

TEST_F(ImportTest, CancelInTheErrorPromptStopsAndKeepsWhatWasStored) {
  // The answers are used in order: OK for the opening warning, then Cancel at the prompt for X, so
  // S-3 is never read.
  s.messageAnswers = {ResultOk, ResultCancel};  // the warning, then the first refusal
  ImportFile("stop.csv", "S-1\r\nS-2\r\nX\r\nS-3\r\n");
  // Rows stored before the Cancel are kept, not undone.
  EXPECT_EQ(Ids(), (std::vector<std::string>{"S-1", "S-2"}));
  EXPECT_EQ(s.progress[0].texts.back(), "2 Datens\xE4tze importiert");
}

TEST_F(ImportTest, CancelInTheWarningStillShowsAZeroCountForCsv) {
  s.messageAnswers = {ResultCancel};
  // Even with nothing read, the CSV import opens its progress window to show a count of 0.
  ImportFile("c.csv", "C-1\r\n");
  EXPECT_TRUE(Ids().empty());
  ASSERT_EQ(s.progress.size(), 1u);
  EXPECT_EQ(s.progress[0].texts.back(), "0 Datens\xE4tze importiert");
}

TEST_F(ImportTest, AnUnknownExtensionIsRefusedInABox) {
  ImportFile("data.txt", "T-1\r\n");
  // Only one message appears: no warning, no separator prompt and no progress window.
  ExpectOnlyMessage(s, "Import nicht m\xF6glich (Unbekanntes Datei Format)", MbIconWarning | MbOk);
  EXPECT_TRUE(Ids().empty());
  EXPECT_TRUE(s.progress.empty());
}

// Hand-built LVX file: one compressed entry whose codes use every form the
// stream format has.
std::string RawRun() {
  std::string run;
  // 256 letters cycling A to Z, exactly one raw block; i = 26 starts again at 'A', and the last
  // four bytes (i = 252 to 255) are STUV.
  for (int i = 0; i < 256; ++i) run.push_back(static_cast<char>('A' + i % 26));
  return run;
}

// Builds the stream, then wraps it in the file prefix of two little-endian 32-bit sizes, the
// decoded size and then the stream size; wrongChecksum writes 12345 in the stream's checksum slot.
std::string HandPackedFile(bool wrongChecksum) {
  using lorvik::testing::StreamBuilder;
  const std::string run = RawRun();
  StreamBuilder b;
  b.Width8().Text8("AB-001\x04kw\x04Titel\x04" "Autor\x04Quelle\x04");
  b.Text8("xyz").Short(3, 3);       // xyz + xyz, last offset 3
  b.RepPhrase(2);                   // "xy" from the last offset
  b.CopyOne(1);                     // "y"
  b.LongPhrase(3, 9, 8, 2);         // offset 9, length 2 + 4: "xyzxyz"
  // Each 7-bit literal is added to the base: 0x61 + 25 gives 0x7A, the z.
  b.Width7(0x61).Literal(0, 7).Literal(1, 7).Literal(25, 7);  // "abz"
  // Switches literals back to 8 bits for the raw block and the Text8 calls after it.
  b.Width8().Raw(std::vector<std::uint8_t>(run.begin(), run.end()), 0, 1);
  // SetK(1, 9) stores 9 in 1 + 3 = 4 bits; the phrase then copies 6 bytes starting 4 back from the
  // end of the run, overlapping itself, so STUV is followed by ST.
  b.SetK(1, 9).LongPhrase(3, 4, 9, 2);  // K = 9; offset 4, length 6: "STUVST"
  b.Text8("\x04" "1\x04" "20030620-143005\x05");
  b.Text8("CD-002\x04\x04\x04\x04\x04\x04" "0\x04x\x05");
  // Zero emits a single 0 byte, which shows up as '\0' in decoded.
  b.Text8("EF-003\x04").Zero().Text8("tail");  // no terminator: never read
  b.End();
  const std::string decoded = std::string("AB-001\x04kw\x04Titel\x04" "Autor\x04Quelle\x04") +
                              "xyzxyzxyyxyzxyzabz" + run + "STUVST" + "\x04" "1\x04" "20030620-143005\x05" +
                              "CD-002\x04\x04\x04\x04\x04\x04" "0\x04x\x05" + "EF-003\x04" + std::string(1, '\0') +
                              "tail";
  // The stream's own length field also holds the decoded size.
  const auto stream = b.Build(static_cast<std::uint32_t>(decoded.size()), wrongChecksum ? 12345u : 0u);
  std::vector<std::uint8_t> file;
  StreamBuilder::Put32(file, static_cast<std::uint32_t>(decoded.size()));
  StreamBuilder::Put32(file, static_cast<std::uint32_t>(stream.size()));
  file.insert(file.end(), stream.begin(), stream.end());
  return std::string(file.begin(), file.end());
}

TEST_F(ImportTest, AHandPackedFileWithEveryCodeFormImports) {
  const std::string file = HandPackedFile(false);
  ImportFile("hand.LVX", file);
  EXPECT_EQ(Ids(), (std::vector<std::string>{"AB-001", "CD-002"}));
  EXPECT_EQ(Fields(t, "AB-001"), (std::vector<std::string>{"AB-001", "kw", "Titel", "Autor", "Quelle",
                                                           "xyzxyzxyyxyzxyzabz" + RawRun() + "STUVST"}));
  EXPECT_EQ(Fields(t, "CD-002"), (std::vector<std::string>{"CD-002", "", "", "", "", ""}));
  EXPECT_EQ(t.Scalar("SELECT DEL FROM KXDATA WHERE ID = 'AB-001'"), "0");  // marked rows come back live
  ASSERT_EQ(s.progress.size(), 1u);
  EXPECT_EQ(s.progress[0].title, "Daten-Import (LVX)");
  EXPECT_EQ(s.progress[0].texts.back(), "2 Datens\xE4tze importiert");
}

TEST_F(ImportTest, ADamagedPackedFileImportsNothingAndSaysSo) {
  const std::string good = HandPackedFile(false);
  // Cut 9 bytes short, a wrong checksum, and only the first 5 bytes of the prefix.
  const std::pair<const char*, std::string> cases[] = {
      {"short.LVX", good.substr(0, good.size() - 9)},
      {"sum.LVX", HandPackedFile(true)},
      {"head.LVX", good.substr(0, 5)},
  };
  for (const auto& [name, bytes] : cases) {
    s.messages.clear();
    ImportFile(name, bytes);
    EXPECT_TRUE(Ids().empty()) << name;
    // Index 1 is the failure message naming the file; no row is stored and no progress window
    // opens.
    ASSERT_EQ(s.messages.size(), 2u) << name;  // the warning, then the failure
    EXPECT_NE(s.messages[1].text.find(std::string("[") + name + "]"), std::string::npos) << s.messages[1].text;
    EXPECT_EQ(s.messages[1].flags, MbIconWarning | MbOk);
  }
  EXPECT_TRUE(s.progress.empty());
}

TEST_F(ImportTest, AMissingFileIsNamedInABox) {
  s.fileAnswers.push_back(Path("gone.csv"));
  ImportRecords(app);
  ASSERT_EQ(s.messages.size(), 1u);
  EXPECT_NE(s.messages[0].text.find("[gone.csv]"), std::string::npos);
}

TEST_F(ImportTest, ImportRowSplitsAtTheSeparatorAndReportsItsOutcome) {
  // Eight fields split at 0x04, as in the LVX stream.
  const ImportRowResult stored = ImportRow(app, "R-1\x04k\x04t\x04" "a\x04q\x04s\x04" "1\x04" "19990101-000000", '\x04');
  EXPECT_FALSE(stored.stop);
  EXPECT_TRUE(stored.stored);
  EXPECT_EQ(Fields(t, "R-1"), (std::vector<std::string>{"R-1", "k", "t", "a", "q", "s"}));
  // The stored time is the import's, not the row's own time stamp.
  EXPECT_EQ(t.Scalar("SELECT DT FROM KXDATA WHERE ID = 'R-1'"), "20030620-143005");  // the import's time
  s.messageAnswers = {ResultCancel};
  // "R" is a one-character id, so it is refused, and the queued Cancel makes stop true.
  const ImportRowResult refused = ImportRow(app, "R", ';');
  EXPECT_TRUE(refused.stop);
  EXPECT_FALSE(refused.stored);
}

// A screen that dies at the first refused row, as a crash in the middle would.
struct DyingScreen : FakeScreen {
  int DisplayMessage(const std::string& caption, const std::string& text, int flags) override {
    // _exit ends the process at once, without destructors, so the database is never closed the
    // normal way, as in a real crash.
    if (text.rfind("Hinweis!", 0) == 0) _exit(0);
    return FakeScreen::DisplayMessage(caption, text, flags);
  }
};

TEST(ImportCrash, ACrashInTheMiddleLeavesTheDatabaseAsItWas) {
  TestApp t;
  t.Put("KEEP-1", "alt");
  // Closed before fork, so the child opens its own connection to the same file.
  t.db.Close();
  const std::string csv = t.dir.Path() + "crash.csv";
  Spit(csv, "KEEP-1;;neu\r\nNEW-1\r\nX\r\nNEW-2\r\n");
  const pid_t child = fork();
  if (child == 0) {
    DyingScreen screen;
    FakePlatform platform;
    FakeClock clock;
    ErrorBox errors(screen, platform);
    Database db(&errors);
    App app{screen, platform, db, clock, {}};
    app.state.programDir = t.dir.Path();
    db.Open(t.dir.Path() + kDatabaseFile);
    screen.fileAnswers.push_back(csv);
    ImportRecords(app);
    // An exit code of 3 would mean the import ran to its end without the prompt.
    _exit(3);  // never reached: the refusal of "X" ends the process
  }
  int status = 0;
  waitpid(child, &status, 0);
  // Exit code 0 proves the child died at the refusal prompt for X.
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(t.ReadBack("SELECT ID FROM KXDATA ORDER BY ID"), (std::vector<std::string>{"2003-001", "KEEP-1"}));
  // KEEP-1 keeps its old title and NEW-1 is absent, although both lines came before X: nothing of
  // the interrupted import reached the file.
  EXPECT_EQ(t.ReadBack("SELECT TITLE FROM KXDATA WHERE ID = 'KEEP-1'"), (std::vector<std::string>{"alt"}));
}

}  // namespace
