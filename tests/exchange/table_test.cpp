// The spreadsheet table: its bytes, an independent reader's view of it, a
// round trip over the texts that break naive tables, and tables made by users.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <set>

#include "BackupTestSupport.h"
#include "context/Window.h"
#include "exchange/TableCore.h"
#include "exchange/TableExchange.h"
#include "exchange/TableFormat.h"
#include "storage/Cp1252.h"

using namespace lorvik;
using namespace lorvik::test;

namespace {

// The texts that shift or lose fields in a naive table, one per record:
// id, keywords, title, authors, sources, content (Windows-1252).
const std::vector<std::vector<std::string>> kHiddenCases = {
    {"T-01", "a;b", "\"Zitat\"", "M\xFCller; Hans", ";", "Inhalt; mit ; Trennern"},
    {"T-02", "\"", "\"Anfang", "Ende\"", "\"\"", "mitten \"drin\" und \"\""},
    {"T-03", "Zeile\r\nzwei", "x\ry", "x\ny", "\r\n", "eins\r\nzwei\rdrei\nvier\r\n\r\n"},
    {"T-04", "\x80\x81\x85\x8D\x8F\x90\x9D\x9F", "\x80 Euro", "\x8A\x9A\x9E", "\xA0\xFF", "\x81\r\n\x9D"},
    {"T-05", "", "", "", "", ""},
    {"T-06", "Tab\there", "Komma, Punkt.", " vorn", "hinten ", "\t\"\r"},
    {"T-07", "\xB4zitiert\xB4", "=SUMME(A1)", "@ID:T-01", "-1", "+49"},
};

// s and app are references into t, so t must stay declared first: members are initialised in
// declaration order.
struct TableTest : ::testing::Test {
  TestApp t;
  FakeScreen& s = t.screen;
  App& app = t.app;
  TableTest() { t.RemoveWelcome(); }
  std::string Path(const std::string& name) { return t.dir.Path() + name; }
  void PutHiddenCases() {
    for (std::size_t i = 0; i < kHiddenCases.size(); ++i) {
      const auto& c = kHiddenCases[i];
      // Arguments go in the order id, title, authors, keywords, sources, content, mark, so c[2]
      // comes before c[1]. Odd indices get mark 1, so T-02, T-04 and T-06 are marked.
      t.Put(c[0], c[2], c[3], c[1], c[4], c[5], i % 2 == 1 ? 1 : 0);
    }
    // Live records with stamps of their own: the program's form and another
    // program's.
    t.db.Exec("UPDATE KXDATA SET DT = '19991231-235958' WHERE ID = 'T-03'");
    // The other five records keep the stamp Put gives them, which the reader test expects as
    // 20030620-143005, the fake clock's time.
    t.db.Exec("UPDATE KXDATA SET DT = '2003-06-20 14:30' WHERE ID = 'T-05'");
  }
  // The fake screen answers the file dialog and the separator prompt from these queues, so both
  // answers must be pushed before the export runs.
  void ExportTo(const std::string& name, const char* separator = ";") {
    s.fileAnswers.push_back(Path(name));
    s.inputAnswers.push_back(std::string(separator));
    ExportForOtherPrograms(app);
  }
  // The answers replace any that are left over rather than adding to them; an empty list leaves
  // the fake screen's defaults.
  void ImportFrom(const std::string& name, std::deque<int> answers = {}) {
    s.fileAnswers.push_back(Path(name));
    s.messageAnswers = std::move(answers);
    ImportTable(app);
  }
  // Every stored field of a record: the six texts, the mark and the stamp.
  std::vector<std::string> AllFields(const std::string& id) {
    // Returns at once for a missing record, so an empty result means the record is absent, not
    // that it holds empty fields. Otherwise the mark is appended as index 6 and the stamp as index
    // 7.
    std::vector<std::string> f = Fields(t, id);
    if (f.empty()) return f;
    f.push_back(t.Scalar("SELECT DEL FROM KXDATA WHERE ID = ?", {id}));
    f.push_back(t.Scalar("SELECT DT FROM KXDATA WHERE ID = ?", {id}));
    return f;
  }
  std::vector<std::string> Refusals() { return ImportRefusals(s); }
};

// Writes each byte as two lowercase hex digits, high nibble first. This matches the output of
// Python's bytes.hex(), which the reader test compares against.
std::string Hex(const std::string& bytes) {
  static const char* const kDigits = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out.push_back(kDigits[c >> 4]);
    out.push_back(kDigits[c & 15]);
  }
  return out;
}

// Only keywords is set, so each row is an empty ID, the field, then six empty columns: seven
// separators in all. A field is quoted only when it holds the separator in use, a quote or CR or
// LF. A comma under ';' and leading or trailing blanks stay bare.
TEST(TableFormat, RowsQuoteExactlyTheFieldsThatNeedIt) {
  struct Case {
    const char* field;  // Windows-1252
    char separator;
    const char* written;  // UTF-8
  } cases[] = {
      {"plain", ';', "plain"},
      {"a;b", ';', "\"a;b\""},
      {"a;b", ',', "a;b"},
      {"a,b", ',', "\"a,b\""},
      {"a\tb", '\t', "\"a\tb\""},
      {"\"Zitat\"", ';', "\"\"\"Zitat\"\"\""},
      {"x\r\ny", ';', "\"x\r\ny\""},
      {"x\ry", ';', "\"x\ry\""},
      {"x\ny", ';', "\"x\ny\""},
      {"", ';', ""},
      {" blank ", ';', " blank "},
      {"\x80\x81\xE4", ';', "\xE2\x82\xAC\xC2\x81\xC3\xA4"},
  };
  for (const Case& c : cases) {
    BackupRecord r;
    r.keywords = c.field;
    std::string out;
    AppendTableRow(out, r, c.separator);
    const std::string sep(1, c.separator);
    // Rows always end in CR LF, whatever line break the fields hold.
    EXPECT_EQ(out, sep + c.written + sep + sep + sep + sep + sep + sep + "\r\n") << c.field;
  }
  std::string header;
  AppendTableHeader(header, ';');
  EXPECT_EQ(header, "ID;Schlagworte;Titel;Autoren;Quellen;Inhalt;Gel\xC3\xB6scht;Zeitstempel\r\n");
}

// Header names match in either language, ignoring case and blanks, so " id " and "Zeit stempel"
// are both found. A name that matches nothing gives no column, shown here as -1.
TEST(TableFormat, HeaderNamesInGermanOrEnglishIgnoringCaseAndBlanks) {
  struct Case {
    const char* name;
    int column;  // -1: unknown
  } cases[] = {
      {"ID", 0},           {" id ", 0},         {"Schlagworte", 1}, {"KEYWORDS", 1},   {"Titel", 2},
      {"Title", 2},        {"Autoren", 3},      {"authors", 3},     {"Quellen", 4},    {"Sources", 4},
      {"Inhalt", 5},       {"Content", 5},      {"Synopsis", 5},    {"Gel\xF6scht", 6}, {"GEL\xD6SCHT", 6},
      {"Deleted", 6},      {"Zeit stempel", 7}, {"Timestamp", 7},   {"Autor", -1},     {"Notiz", -1},
      {"", -1},
  };
  for (const Case& c : cases) {
    const auto column = ColumnOfHeader(c.name);
    EXPECT_EQ(column ? static_cast<int>(*column) : -1, c.column) << c.name;
  }
  // The first match of a column wins: "ID" at index 2 takes Id, and the later "id" goes to
  // unknown. An unmatched name is listed once in first-seen order, so "Notiz" appears once
  // although it occurs twice. Columns that are absent read -1.
  const TableHeader h = MatchHeader({"Notiz", "Titel", "ID", "id", "Notiz", "Inhalt"});
  EXPECT_EQ(h[TableColumn::Id], 2);
  EXPECT_EQ(h[TableColumn::Title], 1);
  EXPECT_EQ(h[TableColumn::Content], 5);
  EXPECT_EQ(h[TableColumn::Authors], -1);
  EXPECT_EQ(h.unknown, (std::vector<std::string>{"Notiz", "id"}));
}

// A byte-order mark means UTF-8 and is skipped. Without one, bytes that are valid UTF-8 read as
// UTF-8 and the rest as Windows-1252. The separator comes from the first line outside quotes: the
// line "\"I;D\",Titel,Inhalt;x" has two commas and one ';', so ','. A line with no separator gives
// ';'.
TEST(TableFormat, EncodingAndSeparatorAreFoundFromTheBytes) {
  struct Case {
    const char* bytes;
    TableEncoding encoding;
    char separator;
    std::size_t bomBytes;
  } cases[] = {
      {"\xEF\xBB\xBFID;Titel\r\n", TableEncoding::Utf8, ';', 3},
      {"ID,Titel\r\nK\xC3\xB6ln,x\r\n", TableEncoding::Utf8, ',', 0},
      {"ID,Titel\r\nK\xF6ln,x\r\n", TableEncoding::Cp1252, ',', 0},
      {"ID\tTitel\tInhalt\n", TableEncoding::Utf8, '\t', 0},
      {"\"I;D\",Titel,Inhalt;x\n", TableEncoding::Utf8, ',', 0},
      {"ID\r\n", TableEncoding::Utf8, ';', 0},
  };
  for (const Case& c : cases) {
    const TableText text = DetectTableText(c.bytes);
    EXPECT_EQ(text.encoding, c.encoding) << c.bytes;
    // Pointers are compared, not texts: body must be a view into the given bytes starting just
    // after the mark, not a copy.
    EXPECT_EQ(text.body.data(), c.bytes + c.bomBytes) << c.bytes;
    EXPECT_EQ(DetectSeparator(text.body), c.separator) << c.bytes;
  }
}

TEST(TableFormat, RowsSpanLinesInsideQuotesAndCountTheLines) {
  TableRows rows("a;\"b\r\nc\";d\r\n\"e\"\"f\"\ng;h\ri\r\n\r\n\"x\r\n", ';');
  std::vector<std::string> f;
  struct Expected {
    RowStatus status;
    std::vector<std::string> fields;
    std::int64_t line;
  } expected[] = {
      {RowStatus::Row, {"a", "b\r\nc", "d"}, 1},
      {RowStatus::Row, {"e\"f"}, 3},
      {RowStatus::Row, {"g", "h"}, 4},
      {RowStatus::Row, {"i"}, 5},
      {RowStatus::Row, {""}, 6},
      {RowStatus::Unclosed, {"x\r\n"}, 7},
      {RowStatus::End, {}, 7},
  };
  for (const Expected& e : expected) {
    const RowStatus status = rows.Next(f);
    EXPECT_EQ(status, e.status) << e.line;
    // At End the fields are not checked.
    if (status == RowStatus::End) break;
    EXPECT_EQ(f, e.fields) << e.line;
    EXPECT_EQ(rows.Line(), e.line);
  }
}

// Python's csv module is an independent reader. It opens the export with utf-8-sig, which drops
// the byte-order mark, and prints each field as UTF-8 hex with a " |" at the end of each row. So
// any shifted, split or altered field shows up as a mismatch.
TEST_F(TableTest, PythonsCsvReaderReadsEveryFieldBack) {
  PutHiddenCases();
  for (const char* sep : {";", ",", "Tab"}) {
    s.messages.clear();
    ExportTo("t.csv", sep);
    ASSERT_TRUE(s.messages.empty()) << s.messages[0].text;
    // The prompt takes the word "Tab", but the Python source needs the escape "\t" as its
    // delimiter.
    const std::string delimiter = std::string(sep) == "Tab" ? "\\t" : sep;
    const std::string script =
        "import csv,sys\n"
        "with open(sys.argv[1], newline='', encoding='utf-8-sig') as f:\n"
        "  for row in csv.reader(f, delimiter='" + delimiter + "'):\n"
        "    print(' '.join(x.encode('utf-8').hex() for x in row) + ' |')\n";
    Spit(Path("read.py"), script);
    std::string expected = Hex("ID") + " " + Hex("Schlagworte") + " " + Hex("Titel") + " " + Hex("Autoren") + " " +
                           Hex("Quellen") + " " + Hex("Inhalt") + " " + Hex("Gel\xC3\xB6scht") + " " +
                           Hex("Zeitstempel") + " |\n";
    for (std::size_t i = 0; i < kHiddenCases.size(); ++i) {
      for (const std::string& field : kHiddenCases[i]) expected += Hex(Cp1252ToUtf8(field)) + " ";
      // Index 2 is T-03 and index 4 is T-05, which got their own stamps in PutHiddenCases; all
      // others carry the fake clock's time.
      const char* stamp = i == 2 ? "19991231-235958" : i == 4 ? "2003-06-20 14:30" : "20030620-143005";
      expected += Hex(i % 2 == 1 ? "1" : "0") + " " + Hex(stamp) + " |\n";
    }
    EXPECT_EQ(CommandOutput("python3 " + Path("read.py") + " " + Path("t.csv")), expected) << sep;
  }
  // After the loop, t.csv holds the last export, the Tab one; its first three bytes must be the
  // UTF-8 byte-order mark.
  const std::string bytes = Slurp(Path("t.csv"));
  EXPECT_EQ(bytes.substr(0, 3), "\xEF\xBB\xBF");
}

TEST_F(TableTest, ExportThenImportGivesEveryFieldBackByteForByte) {
  PutHiddenCases();
  std::map<std::string, std::vector<std::string>> before;
  for (const auto& c : kHiddenCases) before[c[0]] = AllFields(c[0]);
  // Guards the comparison itself: the mixed CR, LF and CR LF breaks must already be stored
  // unchanged before the round trip.
  ASSERT_EQ(before["T-03"][5], "eins\r\nzwei\rdrei\nvier\r\n\r\n");
  for (const char* sep : {";", ",", "Tab"}) {
    ExportTo("t.csv", sep);
    // Each import starts from an empty table, so every record that comes back was rebuilt from the
    // file alone.
    t.db.Exec("DELETE FROM KXDATA");
    s.messages.clear();
    ImportFrom("t.csv");
    EXPECT_TRUE(Refusals().empty()) << sep;
    // All eight fields are compared, including the mark and both stamp forms.
    for (const auto& c : kHiddenCases) EXPECT_EQ(AllFields(c[0]), before[c[0]]) << sep << " " << c[0];
    // The count catches extra records as well as lost ones.
    EXPECT_EQ(t.Count("SELECT count(*) FROM KXDATA"), static_cast<int>(kHiddenCases.size()));
  }
  ASSERT_FALSE(s.progress.empty());
  EXPECT_EQ(s.progress.back().title, "Daten-Import (Tabelle)");
  // The last progress window belongs to the Tab pass and reports all seven records.
  EXPECT_EQ(s.progress.back().texts.back(), "7 Datens\xE4tze importiert");
}

// Columns are matched by name, not by position. Title, id, Inhalt and Autoren are taken, Notiz is
// skipped, and keywords and sources stay empty. Both encodings must give the same records in the
// stored Windows-1252 form.
TEST_F(TableTest, ASpreadsheetUsersTableComesInExactly) {
  // Saved by a spreadsheet: byte-order mark, its own column order and names,
  // a column we do not know, quoted line breaks, a trailing empty line.
  const std::string utf8 =
      "\xEF\xBB\xBF"
      "Title;Notiz;id;Inhalt;Autoren\r\n"
      "K\xC3\xB6ln;egal;2003-010;\"Zeile 1\r\nZeile \"\"2\"\"; mit Semikolon\";M\xC3\xBCller\r\n"
      "\xE2\x82\xAC-Kurs;;2003-011;;\r\n"
      "\r\n";
  // The same in Windows-1252 with commas, as older spreadsheets save it.
  const std::string cp1252 =
      "Title,Notiz,id,Inhalt,Autoren\r\n"
      "K\xF6ln,egal,2003-010,\"Zeile 1\r\nZeile \"\"2\"\"; mit Semikolon\",M\xFCller\r\n"
      "\x80-Kurs,,2003-011,,\r\n";
  for (const std::string& bytes : {utf8, cp1252}) {
    t.db.Exec("DELETE FROM KXDATA");
    s.messages.clear();
    Spit(Path("user.csv"), bytes);
    ImportFrom("user.csv");
    EXPECT_EQ(Fields(t, "2003-010"), (std::vector<std::string>{"2003-010", "", "K\xF6ln", "M\xFCller", "",
                                                                "Zeile 1\r\nZeile \"2\"; mit Semikolon"}));
    EXPECT_EQ(Fields(t, "2003-011"), (std::vector<std::string>{"2003-011", "", "\x80-Kurs", "", "", ""}));
    EXPECT_EQ(t.Count("SELECT count(*) FROM KXDATA"), 2);
    ASSERT_FALSE(s.messages.empty());
    // The trailing empty line is not counted: the first box reports 2 rows and names the unknown
    // column.
    EXPECT_NE(s.messages[0].text.find("2 Zeilen, "), std::string::npos) << s.messages[0].text;
    EXPECT_NE(s.messages[0].text.find("Diese Spalten sind unbekannt und werden \xFC" "bersprungen: [Notiz]"),
              std::string::npos);
    EXPECT_TRUE(Refusals().empty());
  }
}

// Covers a header without ID, an empty file and a file holding only a byte-order mark. Each gets
// exactly one warning box and no progress window. No "Sicherungen" folder is created, and the
// existing record keeps its title.
TEST_F(TableTest, ATableWithoutIdColumnIsRefusedBeforeAnythingIsRead) {
  t.Put("2003-001", "alt");
  for (const char* bytes : {"Titel;Inhalt\r\nneu;x\r\n", "", "\xEF\xBB\xBF"}) {
    s.messages.clear();
    Spit(Path("noid.csv"), bytes);
    ImportFrom("noid.csv");
    ASSERT_EQ(s.messages.size(), 1u);
    EXPECT_EQ(s.messages[0].text,
              "Die Tabelle hat keine Spalte \"ID\" in ihrer ersten Zeile.\r\n"
              "Ohne sie kann kein Datensatz zugeordnet werden; es wurde nichts importiert.");
    EXPECT_EQ(s.messages[0].flags, MbIconWarning | MbOk);
  }
  EXPECT_TRUE(s.progress.empty());
  EXPECT_FALSE(std::filesystem::exists(Path("Sicherungen")));
  EXPECT_EQ(Fields(t, "2003-001")[2], "alt");
}

TEST_F(TableTest, RefusedRowsNameTheirLineAndStart) {
  Spit(Path("bad.csv"),
       "ID;Inhalt;Gel\xC3\xB6scht\r\n"
       "2003-001;\"zwei\r\nZeilen\";0\r\n"
       "X;kurz\r\n"
       "2003-002;" + std::string(100, 'a') + ";ja\r\n"
       "2003-003;\"offen\r\n");
  ImportFrom("bad.csv");
  EXPECT_EQ(Refusals(), (std::vector<std::string>{
                            "Zeile 4 [X;kurz]: Unzul\xE4ssige ID: [X]",
                            "Zeile 5 [2003-002;" + std::string(71, 'a') + "...]: Unzul\xE4ssiger Wert in der Spalte "
                            "Gel\xF6scht: [ja]",
                            "Zeile 6 [2003-003;\"offen]: Ein Anf\xFChrungszeichen wird nicht geschlossen",
                        }));
  EXPECT_EQ(t.ReadBack("SELECT ID FROM KXDATA ORDER BY ID"), (std::vector<std::string>{"2003-001"}));
}

TEST_F(TableTest, CancelAtARefusedRowStopsAndKeepsTheRowsBefore) {
  t.Put("2003-009", "vorher");
  Spit(Path("stop.csv"), "ID;Titel\r\n2003-001;eins\r\nX;zwei\r\n2003-003;drei\r\n");
  // 2003-001 is stored before the refusal. Cancelling there keeps it, leaves 2003-009 untouched
  // and never reaches 2003-003.
  ImportFrom("stop.csv", {1, 2});  // start: OK; the refusal: Cancel
  EXPECT_EQ(Refusals(), (std::vector<std::string>{"Zeile 3 [X;zwei]: Unzul\xE4ssige ID: [X]"}));
  EXPECT_EQ(t.ReadBack("SELECT ID FROM KXDATA ORDER BY ID"), (std::vector<std::string>{"2003-001", "2003-009"}));
  // The "Sicherungen" folder already holds a file by the time the import stops.
  EXPECT_FALSE(std::filesystem::is_empty(Path("Sicherungen")));  // the safety copy came first
  EXPECT_EQ(s.progress.back().texts.back(), "1 Datens\xE4tze importiert");
}

TEST_F(TableTest, AReplacedRecordIsKeptAsAnImportVersionAsInTheBackupImport) {
  t.Put("2003-005", "Alt", "Autor", "Wort", "Quelle", "Text");
  // The clock is moved after Put, so the history entry's time 20060102-030405 can only be the
  // moment of replacement.
  t.clock.now = {2006, 1, 2, 3, 4, 5};
  Spit(Path("h.csv"), "ID;Titel;Zeitstempel\r\n2003-005;Neu;19991231-235958\r\n");
  ImportFrom("h.csv");
  const std::string version = "SELECT TITLE || '|' || REASON || '|' || REPLACED_AT FROM KXHISTORY WHERE ID = ?";
  // The replaced version keeps its old title, with the reason "Import" and the replacement time.
  EXPECT_EQ(t.ReadBack(version, {"2003-005"}), (std::vector<std::string>{"Alt|Import|20060102-030405"}));
  EXPECT_EQ(AllFields("2003-005")[2], "Neu");
  EXPECT_EQ(AllFields("2003-005")[7], "19991231-235958");  // the record itself takes the table's stamp
}

// The import is all or nothing. Cancelling the progress window after three bars leaves neither the
// 20 new records 2003-011 to 2003-030 nor the new title of 2003-001.
TEST_F(TableTest, AbbrechenInTheProgressWindowKeepsNothing) {
  t.Put("2003-001", "alt");
  std::string table = "ID;Titel\r\n";
  for (int i = 1; i <= 20; ++i) table += "2003-0" + std::to_string(10 + i) + ";" + std::string(200, 'x') + "\r\n";
  table += "2003-001;neu\r\n";
  Spit(Path("lang.csv"), table);
  s.cancelAfterBars = 3;
  ImportFrom("lang.csv");
  EXPECT_EQ(t.ReadBack("SELECT ID FROM KXDATA ORDER BY ID"), (std::vector<std::string>{"2003-001"}));
  EXPECT_EQ(Fields(t, "2003-001")[2], "alt");
  EXPECT_EQ(s.progress.back().texts.back(), "Import abgebrochen - nichts ge\xE4ndert.");
  // The export as well: no file is left.
  s.cancelAfterBars = 0;
  // cancelAfterBars is reset so the cancel comes from the next check instead; the export then
  // leaves no file behind.
  s.cancelAtCheck = s.cancelChecks + 1;
  ExportTo("weg.csv");
  EXPECT_FALSE(std::filesystem::exists(Path("weg.csv")));
  EXPECT_EQ(s.progress.back().texts.back(), "Export abgebrochen - keine Datei geschrieben.");
}

// Characters with no Windows-1252 form are listed with the line, the ID and the code point. The
// first import answers Cancel there, so no record is stored and no progress window opens. The
// second agrees, and each such character is stored as "?".
TEST_F(TableTest, UnstorableCharactersAreNamedAndStoredAsQuestionMarksOnlyWhenAgreed) {
  Spit(Path("cjk.csv"), "ID;Titel\r\n2003-005;\xE4\xB8\xAD und \xC5\x82\r\n2003-006;ok\r\n");
  ImportFrom("cjk.csv", {1, 2});  // start: OK; characters: Cancel
  EXPECT_EQ(t.Count("SELECT count(*) FROM KXDATA"), 0);
  EXPECT_TRUE(s.progress.empty());
  ASSERT_EQ(s.messages.size(), 2u);
  EXPECT_EQ(s.messages[1].text,
            "Achtung, folgende Zeichen k\xC3\xB6nnen nicht gespeichert werden:\r\n\r\n"
            "Zeile 2 [2003-005]: \xE4\xB8\xAD U+4E2D, \xC5\x82 U+0142\r\n"
            "\r\nAn ihrer Stelle wird je ein Fragezeichen (?) gespeichert.\r\n"
            "Trotzdem importieren? (Abbrechen: es wird nichts importiert)\r\n");
  EXPECT_EQ(s.messages[1].flags, MbIconWarning | MbOkCancel);
  s.messages.clear();
  ImportFrom("cjk.csv", {1, 1});
  EXPECT_EQ(Fields(t, "2003-005")[2], "? und ?");
  EXPECT_EQ(Fields(t, "2003-006")[2], "ok");
}

TEST_F(TableTest, AFailedExportLeavesTheOldFileAsItWas) {
  std::uint32_t seed = 7;
  for (int i = 0; i < 20; ++i) t.Put("R-" + std::to_string(i), NoiseText(seed, 2000));
  Spit(Path("old.csv"), "alt");
  const auto names = [&] {
    std::set<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(t.dir.Path())) out.insert(e.path().filename());
    return out;
  };
  const std::set<std::string> before = names();
  {
    // 20 records of 2000 noise characters pass the 16 KiB limit. The limit is scoped, so it is
    // lifted before the file and folder are checked.
    FileSizeLimit limit(16 * 1024);
    ExportTo("old.csv");
  }
  EXPECT_EQ(Slurp(Path("old.csv")), "alt");
  ASSERT_FALSE(s.messages.empty());
  // rfind at position 0 tests that the message starts with this text.
  EXPECT_EQ(s.messages.back().text.rfind("Der Export ist fehlgeschlagen: Die Datei [old.csv]", 0), 0u)
      << s.messages.back().text;
  // The folder holds the same names as before: no temporary or partial file remains.
  EXPECT_EQ(names(), before);  // no half-written file left behind
}

TEST_F(TableTest, TheTableTypeGivesANameWithoutCsvItsEnding) {
  t.Put("2003-001", "x");
  Spit(Path("daten.csv"), "alt");
  // The first answer "daten" gets ".csv" from the table type and hits the existing file. Refusing
  // the replacement asks again, and "neu" is written as "neu.csv".
  s.fileAnswers = {Path("daten"), Path("neu")};
  s.fileTypeAnswers = {0, 0};
  s.replaceAnswers = {false};  // "daten.csv" exists: no, choose again
  s.inputAnswers.push_back(std::string(";"));
  ExportForOtherPrograms(app);
  EXPECT_EQ(Slurp(Path("daten.csv")), "alt");
  EXPECT_EQ(Slurp(Path("neu.csv")).substr(0, 5), "\xEF\xBB\xBFID");
  EXPECT_FALSE(std::filesystem::exists(Path("neu")));
  ASSERT_EQ(s.fileRequests.size(), 2u);
  // The request lists the dialog kind, title, default name and the two file types with their
  // patterns, joined by '|'.
  EXPECT_EQ(s.fileRequests[0],
            "save|Exportieren f\xFCr andere Programme|Lorvik-Tabelle.csv|Tabelle (*.csv)|*.csv|Markdown-Ordner|*");
}

TEST_F(TableTest, ADismissedOrUnknownSeparatorWritesNothing) {
  t.Put("2003-001", "x");
  s.fileAnswers.push_back(Path("a.csv"));
  // A dismissed prompt writes nothing and shows no box. Only the "|" answer of the second export
  // gives the one message checked below.
  s.inputAnswers.push_back(std::nullopt);
  ExportForOtherPrograms(app);
  ExportTo("a.csv", "|");
  EXPECT_FALSE(std::filesystem::exists(Path("a.csv")));
  ASSERT_EQ(s.messages.size(), 1u);
  EXPECT_EQ(s.messages[0].text,
            "Als Trennzeichen sind nur \";\", \",\" und Tab m\xF6glich.\r\nEs wurde nichts exportiert.");
}

}  // namespace
