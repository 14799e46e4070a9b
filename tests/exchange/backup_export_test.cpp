/*
 * Drives ExportRecords the way a user would: a test queues the file name on the FakeScreen, calls
 * ExportRecords, then checks the written bytes, the message boxes and the progress windows that
 * the screen recorded. CSV files are read back as they are, and packed LVX files through StreamOf,
 * which opens the pack, reads its first entry and closes it again in that order. The cases cover
 * the CSV line layout, how the typed name picks the format, the replace question, the LVX record
 * stream, control bytes and characters Windows-1252 cannot hold, an empty table, a cancelled
 * requester and files that cannot be written.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "BackupTestSupport.h"
#include "exchange/Backup.h"
#include "exchange/pack/Pack.h"

using namespace lorvik;
using namespace lorvik::test;

namespace {

struct ExportTest : ::testing::Test {
  TestApp t;
  FakeScreen& s = t.screen;
  App& app = t.app;
  std::string Path(const std::string& name) { return t.dir.Path() + name; }
  void ExportTo(const std::string& name) {
    s.fileAnswers.push_back(Path(name));
    ExportRecords(app);
  }
  // The record stream inside a packed file.
  std::string StreamOf(const std::string& name) {
    std::string out;
    // A readable placeholder instead of an error lets EXPECT_EQ show what went wrong; PackClose is
    // only needed once PackOpen has succeeded.
    if (!PackOpen(Path(name))) return "<no file>";
    // Only the first entry is read, so the whole record stream has to sit in one entry.
    if (auto e = PackNextEntry()) out.assign(e->data(), e->size());
    else out = "<no entry>";
    PackClose();
    return out;
  }
};

TEST_F(ExportTest, CsvHasOneLinePerRecordWithReplacementsAndNoHeader) {
  // A fresh TestApp already holds row 2003-001; removing it leaves exactly the rows put here.
  t.RemoveWelcome();
  t.Put("2003-001", "Titel", "Autor", "Wort", "Quelle", "a;b\r\nc");
  t.Put("2003-002", "T2", "A2", "W2", "Q2", "x\ry\nz");
  ExportTo("x.csv");
  // The keyword comes second, before the title; a ';' inside a text becomes '/', so the line still
  // splits into six fields.
  EXPECT_EQ(Slurp(Path("x.csv")),
            "2003-001;Wort;Titel;Autor;Quelle;a/b c\r\n"
            "2003-002;W2;T2;A2;Q2;x y z\r\n");  // a lone CR or LF is one blank, as CR LF is
  ASSERT_FALSE(s.messages.empty());
  EXPECT_EQ(s.messages[0].text,
            "Achtung, beim CSV-Export k\xF6nnen Datenart bedingt\r\nnicht alle Informationen exportiert werden.\r\n\r\n"
            "Wenn die exportierten Daten wieder in Lorvikt eingelesen\r\nwerden sollen, sollte das LVX-Format "
            "verwendet werden.");
  EXPECT_EQ(s.messages[0].flags, MbIconWarning | MbOk);
  EXPECT_EQ(s.messages[0].caption, "Lorvik (Merkwerk-Datenbank) v0.9f");
  ASSERT_EQ(s.progress.size(), 1u);
  EXPECT_EQ(s.progress[0].title, "Daten-Export");
  // One step per exported record.
  EXPECT_EQ(s.progress[0].steps, 2);
  EXPECT_EQ(s.progress[0].texts.back(), "2 Datens\xE4tze in Datei: x.csv exportiert");
  EXPECT_TRUE(s.progress[0].closedWithWait);
}

TEST_F(ExportTest, NameDecidesTheFormat) {
  struct Case {
    const char* chosen;
    const char* written;
    bool csv;
  };
  // Only .lvx and .csv, in any case, are kept as typed; any other name gets .LVX appended, so
  // data.txt becomes data.txt.LVX.
  const Case cases[] = {{"backup", "backup.LVX", false},     {"b.lvx", "b.lvx", false},
                        {"c.LvX", "c.LvX", false},           {"data.txt", "data.txt.LVX", false},
                        {"d.CSV", "d.CSV", true},            {"e.csv", "e.csv", true}};
  for (const Case& c : cases) {
    ExportTo(c.chosen);
    const std::string bytes = Slurp(Path(c.written));
    ASSERT_FALSE(bytes.empty()) << c.chosen;
    // CSV has no header, so its first bytes are the first record's id, the starting row 2003-001;
    // a packed LVX file never begins that way.
    EXPECT_EQ(bytes.rfind("2003-001;", 0) == 0, c.csv) << c.chosen;
  }
  // The request is recorded as '|'-joined fields: the mode, the title, the default name, then
  // pairs of filter name and pattern.
  EXPECT_EQ(s.fileRequests[0], "save|Datenbank Export|Lorvik-Backup|Lorvik (*.LVX)|*.LVX|Alle Dateien (*.*)|*.*");
  // A bare name is always completed, so no file named plainly "backup" appears.
  EXPECT_FALSE(std::filesystem::exists(Path("backup")));
}

// The requester asks about the name as typed; the name the export completes
// ("backup" -> "backup.LVX") is asked about here, with the requester's question.
TEST_F(ExportTest, ACompletedNameThatExistsIsReplacedOnlyWhenTheUserSaysSo) {
  Spit(Path("backup.LVX"), "previous backup");
  s.fileAnswers = {Path("backup")};  // no: the requester comes back, and is cancelled
  ExportRecords(app);
  EXPECT_EQ(s.replaceQuestions, std::vector<std::string>{"Datenbank Export|" + Path("backup.LVX")});
  // The second request is the reopened requester, which has no queued answer and so counts as
  // cancelled.
  EXPECT_EQ(s.fileRequests.size(), 2u);
  EXPECT_EQ(Slurp(Path("backup.LVX")), "previous backup");
  EXPECT_TRUE(s.progress.empty());

  s.replaceQuestions.clear();
  // other.LVX does not exist yet, so it is written without a second question.
  s.fileAnswers = {Path("backup"), Path("other")};  // no, then another name
  ExportRecords(app);
  EXPECT_EQ(Slurp(Path("backup.LVX")), "previous backup");
  EXPECT_FALSE(Slurp(Path("other.LVX")).empty());

  s.replaceQuestions.clear();
  s.fileAnswers = {Path("backup")};
  // A yes replaces the old file in place of reopening the requester.
  s.replaceAnswers = {true};
  ExportRecords(app);
  EXPECT_EQ(s.replaceQuestions.size(), 1u);
  EXPECT_NE(Slurp(Path("backup.LVX")), "previous backup");

  // A name typed in full was asked about by the requester itself; a new name needs no question.
  s.replaceQuestions.clear();
  ExportTo("backup.LVX");
  ExportTo("fresh");
  EXPECT_TRUE(s.replaceQuestions.empty());
}

TEST_F(ExportTest, LvxStreamCarriesEightFieldsOfEveryRowMarkedOnesToo) {
  t.RemoveWelcome();
  t.Put("A-1", "Titel", "Autor", "Wort", "Quelle", "Zeile 1\r\nZeile 2");
  t.Put("B-2", "", "", "", "", "", 1);
  ExportTo("all");
  // Eight fields split by 0x04 and ended by 0x05: id, keyword, title, author, source, text with
  // its line breaks kept, the mark as 0 or 1, then the time stamp; empty fields leave adjacent
  // separators.
  EXPECT_EQ(StreamOf("all.LVX"),
            std::string("A-1\x04Wort\x04Titel\x04" "Autor\x04Quelle\x04Zeile 1\r\nZeile 2\x04" "0\x04" "20030620-143005\x05"
                        "B-2\x04\x04\x04\x04\x04\x04" "1\x04" "20030620-143005\x05"));
  EXPECT_EQ(s.progress[0].texts.back(), "2 Datens\xE4tze in Datei: all.LVX exportiert");
  // The export leaves no file with the -tmp suffix beside the finished one.
  EXPECT_FALSE(std::filesystem::exists(Path("all.LVX-tmp")));
}

TEST_F(ExportTest, ARowWhoseLookupRowIsMissingIsExportedWithAnEmptyText) {
  t.RemoveWelcome();
  t.Put("M-1", "Titel", "Autor", "Wort", "Quelle", "Text");
  // The author id now points at no row, so the author column comes out empty while the rest of the
  // line is intact.
  t.db.Exec("UPDATE KXDATA SET AUTHOR_ID = 999 WHERE ID = 'M-1'");
  ExportTo("m.csv");
  EXPECT_EQ(Slurp(Path("m.csv")), "M-1;Wort;Titel;;Quelle;Text\r\n");
}

TEST_F(ExportTest, StreamControlBytesAreWrittenAsBlanksAndTheRecordIsNamed) {
  t.Put("C-3", "a\x04" "b", "", "", "", "x\x05y");
  ExportTo("ctl.LVX");
  const std::string stream = StreamOf("ctl.LVX");
  // Both 0x04 in the title and 0x05 in the text become blanks, so the stream still splits into the
  // right fields.
  EXPECT_NE(stream.find(std::string("C-3\x04\x04" "a b\x04\x04\x04x y\x04")), std::string::npos);
  ASSERT_FALSE(s.messages.empty());
  // The message names the changed record in brackets.
  EXPECT_NE(s.messages.back().text.find("[C-3]"), std::string::npos);
  EXPECT_EQ(t.Scalar("SELECT TITLE FROM KXDATA WHERE ID = 'C-3'"), "a\x04" "b");  // the database keeps its text
}

// Long texts are scanned several bytes at a time: a control byte at any
// place of one becomes a blank, its neighbours 0x03 and 0x06 and the bytes
// above 0x7F stay.
TEST(StreamRecord, ControlBytesAnywhereInALongTextBecomeBlanks) {
  // The control bytes sit at indexes 0, 7, 8, 15 and 16, on both sides of each 8-byte boundary and
  // in the tail; the sixth case holds only bytes that must pass unchanged.
  struct Case {
    std::string synopsis, written;
    bool changed;
  } cases[] = {
      {"\x04" "bcdefghijklmnopq", " bcdefghijklmnopq", true},
      {"abcdefg\x05ijklmnopq", "abcdefg ijklmnopq", true},
      {"abcdefgh\x04jklmnopq", "abcdefgh jklmnopq", true},
      {"abcdefghijklmno\x05q", "abcdefghijklmno q", true},
      {"abcdefghijklmnop\x04", "abcdefghijklmnop ", true},
      {"\x03\x06\xE4\xFC\x80\xFF\x01\x02\x03\x06\x07\x08", "\x03\x06\xE4\xFC\x80\xFF\x01\x02\x03\x06\x07\x08", false},
      {"\x04\x05\x04\x05\x04\x05\x04\x05\x04", "         ", true},
  };
  for (const Case& c : cases) {
    BackupRecord r;
    r.id = "S-1";
    r.synopsis = c.synopsis;
    std::string out;
    bool changed = false;
    AppendStreamRecord(out, r, changed);
    // The other fields of a default BackupRecord are empty, so the synopsis sits between five
    // separators before it and two after it.
    EXPECT_EQ(out, "S-1\x04\x04\x04\x04\x04" + c.written + "\x04\x04\x05") << c.written;
    // changed is true only when at least one byte was replaced.
    EXPECT_EQ(changed, c.changed) << c.written;
  }
}

// A line break of any kind inside a text must not cut the record when the
// CSV file is read back.
TEST_F(ExportTest, CsvWithLoneLineBreaksReadsBackRecordForRecord) {
  t.RemoveWelcome();
  // \n\r counts as two line breaks and \r\n as one, so the text reads back as "a b c d  e", with
  // two blanks before e.
  t.Put("L-1", "Titel\nzwei", "", "", "", "a\nb\rc\r\nd\n\re");
  t.Put("L-2", "", "", "", "", "ende\r");
  ExportTo("lf.csv");
  TestApp back;
  back.RemoveWelcome();
  back.screen.fileAnswers.push_back(Path("lf.csv"));
  ImportRecords(back.app);
  EXPECT_EQ(Fields(back, "L-1"), (std::vector<std::string>{"L-1", "", "Titel zwei", "", "", "a b c d  e"}));
  EXPECT_EQ(Fields(back, "L-2"), (std::vector<std::string>{"L-2", "", "", "", "", "ende "}));
  // Exactly two rows prove that no line break split a record into extra lines.
  EXPECT_EQ(back.ReadBack("SELECT count(*) FROM KXDATA"), std::vector<std::string>{"2"});
}

// Text another tool wrote into the file may hold characters Windows-1252 has
// no byte for; they reach the backup as "?", and the user is told where.
TEST_F(ExportTest, CharactersWithoutAWindows1252ByteAreNamedAfterTheExport) {
  t.RemoveWelcome();
  t.Put("U-1", "", "", "", "", "");
  t.Put("U-2", "ohne", "", "", "", "");
  t.Put("U-3", "", "", "", "", "");
  // SQLite's char() builds the text from code points; the message later names each one in U+ hex
  // form.
  t.db.Exec("UPDATE KXDATA SET TITLE = 'a' || char(20013) || 'b', SYNOPSIS = char(9786, 20013) WHERE ID = ?", {"U-1"});
  t.db.Exec("UPDATE KXDATA SET SYNOPSIS = char(322) WHERE ID = ?", {"U-3"});
  for (const char* name : {"u.LVX", "u.csv"}) {
    s.messages.clear();
    ExportTo(name);
    ASSERT_FALSE(s.messages.empty()) << name;
    const std::string& text = s.messages.back().text;
    EXPECT_EQ(s.messages.back().flags, MbIconInformation | MbOk);
    // The character in both title and synopsis of U-1 is named only once.
    EXPECT_NE(text.find("[U-1]: \xE4\xB8\xAD U+4E2D, \xE2\x98\xBA U+263A"), std::string::npos) << text;
    EXPECT_NE(text.find("[U-3]: \xC5\x82 U+0142"), std::string::npos) << text;
    // U-2 holds only characters Windows-1252 has, so it is not named.
    EXPECT_EQ(text.find("U-2"), std::string::npos) << text;
  }
  EXPECT_EQ(Slurp(Path("u.csv")), "U-1;;a?b;;;??\r\nU-2;;ohne;;;\r\nU-3;;;;;?\r\n");
}

TEST_F(ExportTest, AnEmptyTableWritesNothingAndSaysSo) {
  t.RemoveWelcome();
  ExportTo("none.LVX");
  // With no rows, neither a file nor a progress window appears; one message says so.
  EXPECT_FALSE(std::filesystem::exists(Path("none.LVX")));
  ASSERT_EQ(s.messages.size(), 1u);
  EXPECT_NE(s.messages[0].text.find("nichts exportiert"), std::string::npos);
  EXPECT_TRUE(s.progress.empty());
  const auto main = s.windowEnabled.find(MainWindowId);
  // The main window was either never disabled or enabled again.
  EXPECT_TRUE(main == s.windowEnabled.end() || main->second);
}

TEST_F(ExportTest, CancelledRequesterDoesNothing) {
  // No file answer is queued, so the requester returns cancelled and nothing else happens.
  ExportRecords(app);
  EXPECT_TRUE(s.messages.empty());
  EXPECT_TRUE(s.progress.empty());
}

TEST_F(ExportTest, AFileThatCannotBeWrittenIsReportedAndTheOldOneKept) {
  // Text that does not compress, so the packed file outgrows the limit too.
  std::uint32_t seed = 7;
  // 200 rows of 200 noise characters are far larger than the 4096-byte limit, even packed.
  for (int i = 0; i < 200; ++i) t.Put("N-" + std::to_string(i), NoiseText(seed, 200));
  for (const char* name : {"old.LVX", "old.csv"}) {
    Spit(Path(name), "previous backup");
    s.messages.clear();
    s.progress.clear();
    {
      // The limit holds only inside this scope, so the reads that follow are not affected.
      FileSizeLimit limit(4096);
      ExportTo(name);
    }
    // The old file survives a failed write.
    EXPECT_TRUE(Slurp(Path(name)) == "previous backup") << name;
    ASSERT_FALSE(s.messages.empty()) << name;
    EXPECT_NE(s.messages.back().text.find(std::string("[") + name + "]"), std::string::npos);
    EXPECT_EQ(s.messages.back().flags, MbIconWarning | MbOk);
    for (const auto& p : s.progress)
      for (const auto& text : p.texts) EXPECT_EQ(text.find("exportiert"), std::string::npos) << text;
  }
  s.messages.clear();
  // A folder that does not exist fails before any byte is written, and the message names only the
  // file.
  ExportTo("no-such-folder/x.LVX");
  ASSERT_FALSE(s.messages.empty());
  EXPECT_NE(s.messages.back().text.find("[x.LVX]"), std::string::npos);
  for (const auto& e : std::filesystem::directory_iterator(t.dir.Path()))
    EXPECT_EQ(e.path().filename().string().find("tmp"), std::string::npos) << e.path();
}

}  // namespace
