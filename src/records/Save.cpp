#include "records/Save.h"

#include "context/Unstorable.h"
#include "context/Window.h"
#include "records/EditorChanges.h"
#include "records/Record.h"
#include "records/Store.h"
#include "storage/Schema.h"
#include "storage/TextRules.h"

namespace lorvik {
namespace {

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
  // The ID is stored exactly as typed.
  if (LiveRecordExists(db, id) && app.Warnings()) {
    if (app.Message(ReplaceAll(kOverwriteQuestion, "%s", id), MbIconWarning | MbOkCancel) == ResultCancel) return;
  }
  const RecordFields fields{id,
                            s.GetText(TitleField),
                            s.GetText(AuthorsField),
                            s.GetText(KeywordsEditor),
                            s.GetText(SourcesEditor),
                            s.GetText(ContentEditor)};
  const VersionReason reason =
      app.state.restoredVersionOf == id ? VersionReason::Restore : VersionReason::Save;
  const StoreOutcome outcome = SaveRecordFields(db, app.clock, fields, {reason, app.state.settings.historyDepth});
  if (!outcome.Stored()) {
    app.Message("Fehler beim Daten sichern:" + db.Message(), MbIconWarning | MbOk);
    return;
  }
  RememberEditorRecord(app);
  if (app.Warnings()) app.Message("Datensatz [" + id + "] erfolgreich gespeichert.", MbIconInformation | MbOk);
  s.SetText(LastChangeLabel, FormatTimestamp(outcome.timestamp));
  app.ListRecordStored(id, outcome.authorAdded);
  // The saved record is the one the user works on: the record buttons act on
  // it at once, without a click on its row.
  app.MakeCurrentInList(id);
}


}  // namespace lorvik
