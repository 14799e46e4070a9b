/*
 * Checks SaveRecord and StoreRecord: how the six editor fields reach KXDATA and its lookup tables,
 * when the user is warned or asked, and what the window shows after success or failure. Tests fill
 * gadgets through Edit, call SaveRecord with the id, then read the database back through Stored,
 * AuthorOf and the TestApp's Count, Scalar and ReadBack queries. settings.hinweis turns warnings
 * and success notices on, and queued messageAnswers decide how each message box is closed.
 * Failures are forced with SQLite triggers that RAISE(ABORT) on an insert.
 */
#include <gtest/gtest.h>

#include "browse/RecordList.h"
#include "context/Window.h"
#include "fakes/TestApp.h"
#include "records/Record.h"
#include "records/Save.h"
#include "records/Store.h"
#include "storage/Schema.h"

using namespace lorvik;
using namespace lorvik::test;

namespace {
// Expected notice for an empty id, shown only with warnings on.
const char kIdMissingNotice[] =
    "Achtung, die ID-Nr. fehlt oder ist fehlerhaft.\r\nDie Daten k\xF6nnen deshalb nicht gespeichert werden.\r\n\r\n"
    "Bitte im Feld ID eine g\xFCltige und noch nicht vor-\r\nhandene Identifikationsnummer eingeben.\r\n\r\n"
    "ID-Format: JJJJ-MM_Nr ( Jahr-Monat_Nummer )\r\n";

// As in the record tests, s and app refer into t and rely on t being declared first.
struct SaveTest : ::testing::Test {
  TestApp t;
  FakeScreen& s = t.screen;
  App& app = t.app;

  // Fills the six gadgets SaveRecord reads. The defaults make a complete record, so a test names
  // only the fields it cares about.
  void Edit(const std::string& id, const std::string& title = "Titel", const std::string& authors = "Autor",
            const std::string& keywords = "Wort", const std::string& sources = "Quelle",
            const std::string& synopsis = "Text") {
    s.G(IdField).text = id;
    s.G(TitleField).text = title;
    s.G(AuthorsField).text = authors;
    s.G(KeywordsEditor).text = keywords;
    s.G(SourcesEditor).text = sources;
    s.G(ContentEditor).text = synopsis;
  }
  // column is pasted into the SQL text and id is bound, so callers pass only literal column names.
  std::string Stored(const std::string& column, const std::string& id) {
    return t.Scalar("SELECT " + column + " FROM KXDATA WHERE ID = ?", {id});
  }
  // Reads the author through the AUTHOR_ID = AID join, so an empty result also means the lookup
  // row is missing.
  std::string AuthorOf(const std::string& id) {
    return t.Scalar("SELECT AUTHOR FROM KXDATA, KXDATA_AUTHOR WHERE AUTHOR_ID = AID AND ID = ?", {id});
  }
};
}  // namespace

// A count of 1 is the welcome record alone, so nothing was stored. Focus moves to the id field
// whether or not the notice is shown.
TEST_F(SaveTest, EmptyIdSavesNothingAndFocusesTheIdField) {
  for (bool warnings : {false, true}) {
    app.state.settings.hinweis = warnings;
    s.messages.clear();
    s.focus = TitleField;
    Edit("");
    SaveRecord(app, "");
    EXPECT_EQ(s.focus, IdField);
    EXPECT_EQ(t.Count("SELECT count(*) FROM KXDATA"), 1);
    ASSERT_EQ(s.messages.size(), warnings ? 1u : 0u);
    if (warnings) {
      EXPECT_EQ(s.messages[0].text, kIdMissingNotice);
      EXPECT_EQ(s.messages[0].flags, MbIconWarning | MbOk);
      EXPECT_EQ(s.messages[0].caption, kWindowTitle);
    }
  }
}

// After a full save, the row is live (DEL 0) and DT holds the clock time. Single quotes in text
// fields are stored as the byte \xB4, line breaks are kept and the new author gets exactly one
// lookup row. Structure and link ids are 0, the list is rebuilt with the saved row highlighted,
// and nextIdProposal moves on to 2003-003.
TEST_F(SaveTest, NewRecordIsStoredLiveWithLookupsAndListed) {
  app.state.settings.hinweis = 1;
  t.Put("2003-005", "alt", "", "", "", "", 1);  // marked records stay out of the list
  Edit("2003-002", "Zwei\r\nZeilen", "O'Brien", "Wort", "Quelle", "Inhalt mit 'Zitat'");
  SaveRecord(app, "2003-002");
  ASSERT_EQ(s.messages.size(), 1u);
  EXPECT_EQ(s.messages[0].text, "Datensatz [2003-002] erfolgreich gespeichert.");
  EXPECT_EQ(s.messages[0].flags, MbIconInformation | MbOk);
  EXPECT_EQ(Stored("DEL", "2003-002"), "0");
  EXPECT_EQ(Stored("DT", "2003-002"), "20030620-143005");
  EXPECT_EQ(Stored("TITLE", "2003-002"), "Zwei\r\nZeilen");  // line breaks stay
  EXPECT_EQ(Stored("SYNOPSIS", "2003-002"), "Inhalt mit \xB4Zitat\xB4");
  EXPECT_EQ(AuthorOf("2003-002"), "O\xB4" "Brien");
  EXPECT_EQ(t.Count("SELECT count(*) FROM KXDATA_AUTHOR WHERE AUTHOR = ?", {"O\xB4" "Brien"}), 1);
  EXPECT_EQ(Stored("STRUCT_ID", "2003-002"), "0");
  EXPECT_EQ(Stored("LINK_ID", "2003-002"), "0");
  EXPECT_EQ(s.G(LastChangeLabel).text, "20.06.2003 14:30:05");
  EXPECT_EQ(s.Column(RecordList, 0), (std::vector<std::string>{"2003-001", "2003-002"}));
  EXPECT_EQ(s.G(RecordList).highlightedRow, 1);
  EXPECT_EQ(s.focus, IdField);
  EXPECT_EQ(app.state.nextIdProposal, "2003-003");
  // The editor is left as it was.
  EXPECT_EQ(s.G(ContentEditor).text, "Inhalt mit 'Zitat'");
}

// An overwrite is asked about only with warnings on, and Cancel keeps the old title and the focus.
// Each case first puts 2003-002 back with the title "alt".
TEST_F(SaveTest, OverwritingALiveRecord) {
  struct Case {
    bool warnings;
    int answer;
    bool asked, overwritten;
  } cases[] = {
      {false, ResultOk, false, true},
      {true, ResultOk, true, true},
      {true, ResultCancel, true, false},
  };
  for (const Case& c : cases) {
    t.Put("2003-002", "alt");
    app.state.settings.hinweis = c.warnings;
    s.messages.clear();
    s.messageAnswers = {c.answer};
    s.focus = TitleField;
    Edit("2003-002", "neu");
    SaveRecord(app, "2003-002");
    EXPECT_EQ(Stored("TITLE", "2003-002"), c.overwritten ? "neu" : "alt");
    // ASSERT_GE leaves room for the success notice that follows the question when the overwrite
    // goes ahead with warnings on.
    ASSERT_GE(s.messages.size(), c.asked ? 1u : 0u);
    if (c.asked) {
      const std::string q = s.messages[0].text;
      // The length is fixed apart from the id: 492 + 8 - 2 = 498 for this id.
      EXPECT_EQ(q.size(), 492u + std::string("2003-002").size() - 2);
      EXPECT_EQ(q.substr(0, 50), "Achtung, die ID: [2003-002] ist in der Datenbank b");
      EXPECT_EQ(s.messages[0].flags, MbIconWarning | MbOkCancel);
    } else {
      EXPECT_TRUE(s.messages.empty());
    }
    if (!c.overwritten) {
      EXPECT_EQ(s.messages.size(), 1u);
      EXPECT_EQ(s.focus, TitleField);  // the focus stays where it was
    }
  }
}

// A marked row with the same id does not count as existing. It is replaced in place, still one
// row, made live and given the new title without a question, and only the success notice appears.
TEST_F(SaveTest, SavingOverAMarkedRecordReplacesItWithoutAQuestion) {
  app.state.settings.hinweis = 1;
  t.Put("2003-002", "alt", "", "", "", "", 1);
  Edit("2003-002", "neu");
  SaveRecord(app, "2003-002");
  ASSERT_EQ(s.messages.size(), 1u);
  EXPECT_EQ(s.messages[0].flags, MbIconInformation | MbOk);
  EXPECT_EQ(t.Count("SELECT count(*) FROM KXDATA WHERE ID = ?", {"2003-002"}), 1);
  EXPECT_EQ(Stored("DEL", "2003-002"), "0");
  EXPECT_EQ(Stored("TITLE", "2003-002"), "neu");
}

// IDs with quotes are stored exactly as typed: they are bound values and
// cannot end or widen a statement.
TEST_F(SaveTest, IdsWithQuotesAreStoredAsTyped) {
  // Each title repeats its id, so its single quotes come back as \xB4. The id itself is stored and
  // found exactly as typed, leading and trailing blanks included.
  const std::pair<const char*, const char*> idsAndStoredTitles[] = {
      {"O'Brien-001", "Titel O\xB4" "Brien-001"},
      {"Zitat \"x\"", "Titel Zitat \"x\""},
      {"x'); DELETE FROM KXDATA; --", "Titel x\xB4); DELETE FROM KXDATA; --"},
      {"' OR ''='", "Titel \xB4 OR \xB4\xB4=\xB4"},
      {"  mit Blanks  ", "Titel   mit Blanks  "},
  };
  // The total must be the welcome record plus one row per id, so no id removed rows or added extra
  // ones.
  const char* ids[std::size(idsAndStoredTitles)];
  size_t k = 0;
  for (const auto& [id, stored] : idsAndStoredTitles) {
    ids[k++] = id;
    Edit(id, std::string("Titel ") + id);
    SaveRecord(app, id);
    EXPECT_EQ(Stored("TITLE", id), stored) << id;
  }
  EXPECT_EQ(t.Count("SELECT count(*) FROM KXDATA"), 1 + static_cast<int>(std::size(ids)));
  EXPECT_TRUE(s.messages.empty());
  EXPECT_TRUE(t.platform.clipboard.empty());  // no statement failed
  // Saved again with warnings on: found as live and asked about, not duplicated.
  app.state.settings.hinweis = 1;
  // Cancel keeps the stored title. The question shows the id with its plain quote, so the existing
  // row was found by the id as typed.
  s.messageAnswers = {ResultCancel};
  Edit("O'Brien-001", "anders");
  SaveRecord(app, "O'Brien-001");
  ASSERT_EQ(s.messages.size(), 1u);
  EXPECT_NE(s.messages[0].text.find("[O'Brien-001]"), std::string::npos);
  EXPECT_EQ(Stored("TITLE", "O'Brien-001"), "Titel O\xB4" "Brien-001");
}

// unstorable tells the fake screen which characters of a gadget cannot be stored. SaveRecord then
// shows a single warning that names each such character in UTF-8 with its U+ code, only for the
// fields that hold any. It stores no main or lookup row, leaves the label empty and does not
// rebuild the list.
TEST_F(SaveTest, UnstorableCharactersAreNamedAndNothingIsSaved) {
  app.state.settings.hinweis = 1;
  Edit("2003-002", "Tytu? ?", "Autor", "Wort", "Quelle", "??");
  s.G(TitleField).unstorable = U"\u0142\u4E2D";
  // The repeated character is named once in the Inhalt line.
  s.G(ContentEditor).unstorable = U"\U0001F600\U0001F600";
  SaveRecord(app, "2003-002");
  ASSERT_EQ(s.messages.size(), 1u);
  const ShownMessage& m = s.messages[0];
  EXPECT_EQ(m.flags, MbIconWarning | MbOk);
  EXPECT_EQ(m.caption, kWindowTitle);
  // UTF-8: each character beside its code.
  EXPECT_NE(m.text.find("Titel: \xC5\x82 U+0142, \xE4\xB8\xAD U+4E2D\r\n"), std::string::npos) << m.text;
  EXPECT_NE(m.text.find("Inhalt: \xF0\x9F\x98\x80 U+1F600\r\n"), std::string::npos) << m.text;
  EXPECT_EQ(m.text.rfind("Achtung, folgende Zeichen k\xC3\xB6nnen nicht gespeichert werden:", 0), 0u);
  EXPECT_EQ(m.text.find("Autoren"), std::string::npos);
  EXPECT_EQ(t.Count("SELECT count(*) FROM KXDATA WHERE ID = ?", {"2003-002"}), 0);
  EXPECT_EQ(t.Count("SELECT count(*) FROM KXDATA_AUTHOR WHERE AUTHOR = ?", {"Autor"}), 0);
  EXPECT_EQ(s.G(TitleField).text, "Tytu? ?");
  EXPECT_EQ(s.G(LastChangeLabel).text, "");
  EXPECT_TRUE(s.G(RecordList).rows.empty());  // the list was not rebuilt
}

// The save is one transaction: the lookup rows it made go with the failed record.
TEST_F(SaveTest, AFailedStatementIsReportedTwiceAndLeavesNoLookupRows) {
  // Every insert into KXDATA aborts with "gesperrt", so the author row made for the same save must
  // not remain.
  t.db.Exec("CREATE TRIGGER refuse BEFORE INSERT ON KXDATA BEGIN SELECT RAISE(ABORT, 'gesperrt'); END");
  Edit("2003-002", "T", "Neuer Autor");
  SaveRecord(app, "2003-002");  // warnings are off: the failure shows anyway
  // Two messages appear: first the query layer's report, whose caption holds the database error,
  // then the save's own warning with that error text after the colon.
  ASSERT_EQ(s.messages.size(), 2u);
  EXPECT_NE(s.messages[0].caption.find("gesperrt"), std::string::npos);  // the query layer's report
  EXPECT_EQ(s.messages[1].caption, kWindowTitle);
  EXPECT_EQ(s.messages[1].text, "Fehler beim Daten sichern:gesperrt");
  EXPECT_EQ(s.messages[1].flags, MbIconWarning | MbOk);
  EXPECT_EQ(t.Count("SELECT count(*) FROM KXDATA WHERE ID = ?", {"2003-002"}), 0);
  EXPECT_EQ(t.Count("SELECT count(*) FROM KXDATA_AUTHOR WHERE AUTHOR = ?", {"Neuer Autor"}), 0);
  EXPECT_EQ(s.G(LastChangeLabel).text, "");
}

TEST_F(SaveTest, CancelInTheFailureReportEndsTheProgram) {
  t.db.Exec("CREATE TRIGGER refuse BEFORE INSERT ON KXDATA BEGIN SELECT RAISE(ABORT, 'gesperrt'); END");
  Edit("2003-002");
  s.messageAnswers = {ResultCancel};
  // Cancel on the failure report ends the program by throwing out of SaveRecord.
  EXPECT_THROW(SaveRecord(app, "2003-002"), EndProgramRequested);
}

// Each field lands in its own column or lookup table and comes back into its
// own gadget; the lookup tables are filled so that their ids differ.
TEST_F(SaveTest, AllSixFieldsComeBackIntoTheirOwnGadgets) {
  // Three sources and one author are made first, so the new record's source, author and keyword
  // ids all differ. A field written under the wrong id column would then come back with another
  // text.
  for (int i = 0; i < 3; ++i) GetOrCreateLookupId(t.db, LookupFamily::Source, "Quelle " + std::to_string(i));
  GetOrCreateLookupId(t.db, LookupFamily::Author, "Autor vorher");
  Edit("2003-077", "Der Titel", "Die Autorin", "Die Schlagworte", "Die Quellen", "Der Inhalt\r\nZeile 2");
  SaveRecord(app, "2003-077");
  EXPECT_EQ(t.Scalar("SELECT KEY FROM KXDATA, KXDATA_KEY WHERE KEY_ID = KID AND ID = ?", {"2003-077"}),
            "Die Schlagworte");
  EXPECT_EQ(t.Scalar("SELECT SOURCE FROM KXDATA, KXDATA_SOURCE WHERE SOURCE_ID = SID AND ID = ?", {"2003-077"}),
            "Die Quellen");
  EXPECT_EQ(AuthorOf("2003-077"), "Die Autorin");
  // Emptying the gadgets makes the load fill every one of them from the database.
  Edit("", "", "", "", "", "");
  ShowRecord(app, "2003-077");
  EXPECT_EQ(s.G(IdField).text, "2003-077");
  EXPECT_EQ(s.G(TitleField).text, "Der Titel");
  EXPECT_EQ(s.G(AuthorsField).text, "Die Autorin");
  EXPECT_EQ(s.G(KeywordsEditor).text, "Die Schlagworte");
  EXPECT_EQ(s.G(SourcesEditor).text, "Die Quellen");
  EXPECT_EQ(s.G(ContentEditor).text, "Der Inhalt\r\nZeile 2");
}

// Each save stamps DT from the clock anew, and the label shows the second save's time.
TEST_F(SaveTest, TwoSavesInOneMinuteDifferInTheSecondsOnly) {
  Edit("2003-002");
  SaveRecord(app, "2003-002");
  const std::string first = Stored("DT", "2003-002");
  t.clock.now.second = 42;
  SaveRecord(app, "2003-002");
  const std::string second = Stored("DT", "2003-002");
  EXPECT_EQ(first, "20030620-143005");
  EXPECT_EQ(second, "20030620-143042");
  EXPECT_EQ(first.substr(11, 2), "30");  // characters 12-13: the minutes
  EXPECT_EQ(s.G(LastChangeLabel).text, "20.06.2003 14:30:42");
}

// ListRecords leaves a search result on screen. The save lists all records again, retitles the
// frame and highlights the saved record in row 1.
TEST_F(SaveTest, AfterASearchTheSaveListsAllRecords) {
  t.Put("2003-003", "anderes");
  ListRecords(app, RecordField::Title, "anderes");
  ASSERT_EQ(s.Column(RecordList, 0), (std::vector<std::string>{"2003-003"}));
  Edit("2003-002");
  SaveRecord(app, "2003-002");
  EXPECT_EQ(s.G(DatabaseFrame).text, "Datenbank  [ Alle Datens\xE4tze ]");
  EXPECT_EQ(s.Column(RecordList, 0), (std::vector<std::string>{"2003-001", "2003-002", "2003-003"}));
  EXPECT_EQ(s.G(RecordList).highlightedRow, 1);
}

// Files made elsewhere carry a structure and a document link that the editor
// does not show; editing and saving the record must not drop them.
TEST_F(SaveTest, SavingAgainKeepsTheStructureAndTheDocumentLink) {
  // Put's eighth argument sets LINK_ID 7, STRUCT_ID 3 is set afterwards, and both lookup rows are
  // inserted directly.
  t.Put("2004-001", "alt", "", "", "", "", 0, 7);
  t.db.Exec("UPDATE KXDATA SET STRUCT_ID = 3 WHERE ID = ?", {"2004-001"});
  t.db.Exec("INSERT INTO KXDATA_LINK (LID, LINK) VALUES (7, ?)", {"C:\\Dokumente\\Vertrag.pdf"});
  t.db.Exec("INSERT INTO KXDATA_STRUCT (TID, STRUCT) VALUES (3, ?)", {"Vertr\xE4ge"});
  // A row 0 that LINK_ID 0 must not pick up.
  t.db.Exec("INSERT INTO KXDATA_LINK (LID, LINK) VALUES (0, ?)", {"/null.pdf"});
  Edit("2004-001", "neu");
  SaveRecord(app, "2004-001");
  EXPECT_EQ(Stored("TITLE", "2004-001"), "neu");
  EXPECT_EQ(t.Scalar("SELECT LINK FROM KXDATA, KXDATA_LINK WHERE LINK_ID = LID AND ID = ?", {"2004-001"}),
            "C:\\Dokumente\\Vertrag.pdf");
  EXPECT_EQ(t.Scalar("SELECT STRUCT FROM KXDATA, KXDATA_STRUCT WHERE STRUCT_ID = TID AND ID = ?", {"2004-001"}),
            "Vertr\xE4ge");
  EXPECT_EQ(t.Count("SELECT count(*) FROM KXDATA_LINK"), 2);  // no second row for the same text
  // A record without them still gets none, whatever row 0 holds.
  Edit("2003-001", "Willkommen");
  SaveRecord(app, "2003-001");
  EXPECT_EQ(Stored("LINK_ID", "2003-001"), "0");
  EXPECT_EQ(Stored("STRUCT_ID", "2003-001"), "0");
}

TEST_F(SaveTest, StoreRecordWritesStructureAndLinkLookups) {
  // StoreRecord works on the database and clock directly and returns 0 on success. The author is
  // its sixth text, followed by the structure and link texts.
  EXPECT_EQ(StoreRecord(t.db, t.clock, "2003-009", "T", "S", "Q", "K", "A", "Gruppe", "/pfad/datei.pdf"), 0);
  EXPECT_EQ(t.Scalar("SELECT STRUCT FROM KXDATA, KXDATA_STRUCT WHERE STRUCT_ID = TID AND ID = ?", {"2003-009"}),
            "Gruppe");
  EXPECT_EQ(t.Scalar("SELECT LINK FROM KXDATA, KXDATA_LINK WHERE LINK_ID = LID AND ID = ?", {"2003-009"}),
            "/pfad/datei.pdf");
  // Shared lookup texts reuse their rows.
  EXPECT_EQ(StoreRecord(t.db, t.clock, "2003-010", "T", "S", "Q", "K", "A", "", ""), 0);
  EXPECT_EQ(t.Count("SELECT count(*) FROM KXDATA_AUTHOR WHERE AUTHOR = 'A'"), 1);
  EXPECT_EQ(Stored("AUTHOR_ID", "2003-010"), Stored("AUTHOR_ID", "2003-009"));
}

// A failed lookup insert must not leave a main row pointing at lookup id -1,
// which would vanish from every list after "erfolgreich gespeichert".
TEST_F(SaveTest, AFailedLookupStoresNothingAndClaimsNoSuccess) {
  // Author inserts abort. SaveRecord must report the failure twice, never claim success and store
  // no main row, while the typed title and author stay in their gadgets.
  app.state.settings.hinweis = 1;
  t.db.Exec("CREATE TRIGGER refuse BEFORE INSERT ON KXDATA_AUTHOR BEGIN SELECT RAISE(ABORT, 'voll'); END");
  Edit("2003-002", "Titel", "Neuer Autor");
  SaveRecord(app, "2003-002");
  ASSERT_EQ(s.messages.size(), 2u);
  EXPECT_NE(s.messages[0].caption.find("voll"), std::string::npos);
  EXPECT_EQ(s.messages[1].text.rfind("Fehler beim Daten sichern:", 0), 0u);
  for (const auto& m : s.messages) EXPECT_EQ(m.text.find("erfolgreich"), std::string::npos);
  // ReadBack returns the rows as text, so a single "0" means no main row exists.
  EXPECT_EQ(t.ReadBack("SELECT count(*) FROM KXDATA WHERE ID = ?", {"2003-002"}), std::vector<std::string>{"0"});
  EXPECT_EQ(s.G(TitleField).text, "Titel");
  EXPECT_EQ(s.G(AuthorsField).text, "Neuer Autor");
  // Called directly with another new author, StoreRecord returns nonzero and stores nothing.
  EXPECT_NE(StoreRecord(t.db, t.clock, "2003-003", "T", "", "", "", "Noch ein Autor", "", ""), 0);
  EXPECT_EQ(t.Count("SELECT count(*) FROM KXDATA WHERE ID = ?", {"2003-003"}), 0);
}

TEST_F(SaveTest, TheFirstFailedLookupEndsTheStore) {
  // Source inserts abort. Afterwards neither the new keyword nor the new author row exists, and
  // exactly one failure report plus one save warning is shown.
  t.db.Exec("CREATE TRIGGER refuse BEFORE INSERT ON KXDATA_SOURCE BEGIN SELECT RAISE(ABORT, 'voll'); END");
  Edit("2003-002", "Titel", "Neuer Autor", "Neues Wort", "Neue Quelle");
  SaveRecord(app, "2003-002");
  ASSERT_EQ(s.messages.size(), 2u);  // one report of the failure, one of the failed save
  EXPECT_EQ(t.Count("SELECT count(*) FROM KXDATA_KEY WHERE KEY = ?", {"Neues Wort"}), 0);
  EXPECT_EQ(t.Count("SELECT count(*) FROM KXDATA_AUTHOR WHERE AUTHOR = ?", {"Neuer Autor"}), 0);
}
