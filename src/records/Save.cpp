#include "records/Save.h"

#include <utility>

#include "browse/RecordList.h"
#include "context/Unstorable.h"
#include "context/Window.h"
#include "records/EditorChanges.h"
#include "records/Record.h"
#include "storage/Schema.h"
#include "storage/TextRules.h"

namespace lorvik {
namespace {

// The engine's generic error code, for a failure the engine did not report itself.
constexpr int kStoreFailed = 1;

const char kIdMissingNotice[] =
    "Achtung, die ID-Nr. fehlt oder ist fehlerhaft.\r\nDie Daten k\xF6nnen deshalb nicht gespeichert werden.\r\n\r\n"
    "Bitte im Feld ID eine g\xFCltige und noch nicht vor-\r\nhandene Identifikationsnummer eingeben.\r\n\r\n"
    "ID-Format: JJJJ-MM_Nr ( Jahr-Monat_Nummer )\r\n";

const char kOverwriteQuestion[] =
    "Achtung, die ID: [%s] ist in der Datenbank bereits\r\nvorhanden.\r\nDie ID stellt eine eindeutige "
    "Identifikations-\r\nnummer dar (Prim\xE4r Schl\xFCssel) und darf nur einmal\r\nvorkommen.\r\nDas ID-Format "
    "sollte diesem Format entsprechen:\r\nJJJJ-MM_NR ( Jahr-Monat_Nummer )\r\n\r\nBitte auf [OK] klicken um den "
    "bereits vorhandenen\r\nDatensatz zu \xFC" "berschreiben.\r\n\r\nOder auf [Abbrechen] klicken um den "
    "Speichervorgang\r\nabzubrechen. Die Daten werden dann nicht gesichert\r\nund es kann eine neue ID "
    "eingegeben werden.\r\n";

// The six gadgets a save reads, with the captions the user knows them by.
constexpr NamedGadget kRecordGadgets[] = {
    {IdField, "ID"},           {TitleField, "Titel"},   {AuthorsField, "Autoren"},
    {KeywordsEditor, "Schlagworte"}, {SourcesEditor, "Quellen"}, {ContentEditor, "Inhalt"},
};

}  // namespace

void SaveRecord(App& app, const std::string& id) {
  Screen& s = app.screen;
  Database& db = app.db;
  // Checked before anything else: a text the file cannot hold must not be
  // stored with question marks in place of what the user typed.
  const std::string unstorable = UnstorableLines(s, kRecordGadgets);
  if (!unstorable.empty()) {
    s.DisplayMessageUtf8(kWindowTitle,
                         "Achtung, folgende Zeichen k\xC3\xB6nnen nicht gespeichert werden:\r\n\r\n" + unstorable +
                             "\r\nDie Daten wurden nicht gesichert. Bitte diese Zeichen\r\nersetzen oder entfernen.\r\n",
                         MbIconWarning | MbOk);
    return;
  }
  if (id.empty()) {
    if (app.Warnings()) app.Message(kIdMissingNotice, MbIconWarning | MbOk);
    s.Focus(IdField);
    return;
  }
  // The ID is stored exactly as typed; quotes in it are bound values like any
  // other and cannot change the statement.
  const int live = db.Query("SELECT ID FROM " + std::string(kTableBase) + " WHERE DEL = 0 AND ID = ?", {id});
  if (live > 0 && db.LastResultCode() == 0 && app.Warnings()) {
    if (app.Message(ReplaceAll(kOverwriteQuestion, "%s", id), MbIconWarning | MbOkCancel) == ResultCancel) return;
  }
  const std::string authors = s.GetText(AuthorsField);
  const std::string keywords = s.GetText(KeywordsEditor);
  const std::string sources = s.GetText(SourcesEditor);
  const std::string synopsis = s.GetText(ContentEditor);
  const std::string title = s.GetText(TitleField);
  // The editor has no fields for a record's structure and document link, which
  // database files made elsewhere carry; a record saved again keeps them, so
  // that neither vanishes (and the purge does not take the rows away) just
  // because the text was edited.
  const std::string structure = RecordLookupText(db, LookupFamily::Struct, id).value_or("");
  const std::string link = RecordLookupText(db, LookupFamily::Link, id).value_or("");
  if (StoreRecord(app, id, title, synopsis, sources, keywords, authors, structure, link) != 0) {
    app.Message("Fehler beim Daten sichern:" + db.Message(), MbIconWarning | MbOk);
    return;
  }
  RememberEditorRecord(app);
  if (app.Warnings()) app.Message("Datensatz [" + id + "] erfolgreich gespeichert.", MbIconInformation | MbOk);
  s.SetText(LastChangeLabel, FormatTimestamp(RecordTimestamp(app.clock)));
  ListRecords(app, "", id);
}

int StoreRecord(App& app, const std::string& id, const std::string& title, const std::string& synopsis,
                const std::string& sources, const std::string& keywords, const std::string& authors,
                const std::string& structure, const std::string& link) {
  return StoreRecord(app.db, app.clock, id, title, synopsis, sources, keywords, authors, structure, link);
}

int StoreRecord(Database& db, Clock& clock, const std::string& id, const std::string& title,
                const std::string& synopsis, const std::string& sources, const std::string& keywords,
                const std::string& authors, const std::string& structure, const std::string& link) {
  const std::string cleanTitle = SanitizeText(title, false);
  const std::string cleanSynopsis = SanitizeText(synopsis, false);
  const std::string cleanSources = SanitizeText(sources, false);
  const std::string cleanKeywords = SanitizeText(keywords, false);
  const std::string cleanAuthors = SanitizeText(authors, false);
  const std::string timestamp = RecordTimestamp(clock);
  // The lookups run in the order the statement names them, so new lookup rows
  // exist before the main row refers to them. The first that fails ends the
  // store: a main row pointing at lookup id -1 would vanish from every list,
  // and one report of a locked or full file is enough.
  struct Lookup {
    LookupFamily family;
    const std::string& text;
    bool always;  // structure and link ids are 0 for an empty text
    std::string id = "0";
  } lookups[] = {
      {LookupFamily::Source, cleanSources, true},  {LookupFamily::Key, cleanKeywords, true},
      {LookupFamily::Author, cleanAuthors, true},  {LookupFamily::Struct, structure, false},
      {LookupFamily::Link, link, false},
  };
  for (Lookup& l : lookups) {
    if (!l.always && l.text.empty()) continue;
    l.id = GetOrCreateLookupId(db, l.family, l.text);
    if (l.id == "-1") return db.LastResultCode() != 0 ? db.LastResultCode() : kStoreFailed;
  }
  const std::string &sourceId = lookups[0].id, &keyId = lookups[1].id, &authorId = lookups[2].id,
                    &structId = lookups[3].id, &linkId = lookups[4].id;
  db.Exec("REPLACE INTO " + std::string(kTableBase) +
              " ( ID, TITLE, SYNOPSIS, DEL, DT,  SOURCE_ID, KEY_ID, AUTHOR_ID, STRUCT_ID, LINK_ID ) VALUES (?,?,?, "
              "0, ?, ?, ?, ?, ?, ? )",
          {id, cleanTitle, cleanSynopsis, timestamp, sourceId, keyId, authorId, structId, linkId});
  return db.LastResultCode();
}

}  // namespace lorvik
