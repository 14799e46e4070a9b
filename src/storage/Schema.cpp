/*
 * Sets up a database file and reads and fills its lookup tables. CreateSchema makes the main
 * table, five lookup tables, their text indexes and the history table; WriteFirstRunRows then
 * writes the welcome record and row 0 of three lookups. Every table and column name in a statement
 * comes from kLookupTables or the constants, while texts go as bound parameters. The lookup
 * functions report a failed statement by the engine's result code.
 */
#include "storage/Schema.h"

#include "storage/Database.h"

namespace lorvik {

const std::string& AboutText() {
  // Built once, on the first call, with CRLF after every line, so the two empty entries at the end
  // leave two blank lines after the last text.
  static const std::string text = [] {
    // Where an escape is followed by a letter that is also a hex digit, the literal is split so
    // the compiler ends the escape there.
    const char* lines[] = {
        "                         Merkwerk-Datenbank (Lorvik)",
        "",
        "Mit Hilfe dieses Programmes k\xF6nnen folgende Daten gespeichert werden:",
        "",
        "ID | Schlagworte | Titel | Autoren | Quellen | Sysnopsis ",
        "",
        "ID wird als prim\xE4rer Datenbankschl\xFCssel verwendet, darf ein be-",
        "liebiges Format haben, muss aber jeweils einmalig sein.",
        "",
        "Die Programm-Oberfl\xE4" "che ist in 2 Teile gegliedert. Im oberen Teil",
        "kann in der KX-Datenbank navigiert werden. Einzelne Datens\xE4tze k\xF6nnen",
        "ge\xF6" "ffnet oder gel\xF6scht werden.",
        "",
        "Im unteren Teil k\xF6nnen neue oder geladene Datens\xE4tze editiert und",
        "gespeichert werden. Die gespeicherten Daten werden im Programmver-",
        "zeichnis in der Datei: Lorvikt.LVB abgelegt.",
        "",
        "        Autor: Lorvik-Team",
        "        Email: lorvik@example.org",
        "        Web  : https://lorvik.example.org/",
        "",
        "(c) Lorvik-Team. Alle Rechte vorbehalten.",
        "",
        "",
    };
    std::string all;
    for (const char* line : lines) {
      all += line;
      all += "\r\n";
    }
    return all;
  }();
  return text;
}

void CreateSchema(Database& db) {
  const std::string base = kTableBase;
  // The id columns are plain INTEGER with the table-level key, which SQLite 3
  // takes as the row key: an insert without id gets max + 1.
  db.Exec("CREATE TABLE '" + base + "' (" +
          " 'ID' VARCHAR(32), 'DT' DATETIME, 'DEL' BOOLEAN," +
          " 'KEY_ID' INTEGER, 'AUTHOR_ID' INTEGER, 'SOURCE_ID' INTEGER, 'STRUCT_ID' INTEGER, 'LINK_ID' INTEGER," +
          " 'TITLE' VARCHAR(250), 'SYNOPSIS' TEXT, PRIMARY KEY ('ID') )");
  db.Exec("CREATE TABLE '" + base + "_AUTHOR' ('AID' INTEGER, 'AUTHOR' VARCHAR (250), PRIMARY KEY ('AID') )");
  db.Exec("CREATE TABLE '" + base + "_STRUCT' ('TID' INTEGER, 'STRUCT' VARCHAR(64), PRIMARY KEY ('TID') )");
  db.Exec("CREATE TABLE '" + base + "_SOURCE' ('SID' INTEGER, 'SOURCE' VARCHAR(250), PRIMARY KEY ('SID') )");
  db.Exec("CREATE TABLE '" + base + "_LINK'   ('LID' INTEGER, 'LINK'   TEXT, PRIMARY KEY ('LID') )");
  db.Exec("CREATE TABLE '" + base + "_KEY'    ('KID' INTEGER, 'KEY'    VARCHAR(250), PRIMARY KEY ('KID') )");
  EnsureLookupIndexes(db);
  EnsureHistoryTable(db);
}


void WriteFirstRunRows(Database& db, const std::string& timestamp) {
  const std::string base = kTableBase;
  // REPLACE overwrites rows that have the same key, so writing these rows again does not fail as a
  // duplicate. Every lookup column of the welcome record is 0, and RecordLookupText treats 0 as
  // naming nothing.
  db.Exec("REPLACE INTO " + base +
              " (ID, DT, DEL, KEY_ID, AUTHOR_ID, SOURCE_ID, STRUCT_ID, LINK_ID, TITLE, SYNOPSIS) VALUES(?,?,"
              " 0, 0, 0, 0, 0, 0,?,?)",
          {"2003-001", timestamp, kWindowTitle, AboutText()});
  db.Exec("REPLACE INTO " + base + "_AUTHOR VALUES( 0, ? )", {"Mustermann, Erika"});
  db.Exec("REPLACE INTO " + base + "_SOURCE VALUES( 0, ? )", {kWebPage});
  db.Exec("REPLACE INTO " + base + "_KEY    VALUES( 0, ? )", {"Datenbank"});
}

void EnsureLookupIndexes(Database& db) {
  for (const LookupTable& t : kLookupTables)
    db.Exec(std::string("CREATE INDEX IF NOT EXISTS ") + t.table + "_TEXT ON " + t.table + " (" + t.textColumn + ")");
}

void EnsureHistoryTable(Database& db) {
  const std::string table = kHistoryTable;
  db.Exec("CREATE TABLE IF NOT EXISTS " + table +
          " (HIST_ID INTEGER PRIMARY KEY, ID TEXT NOT NULL, KEYWORDS TEXT, TITLE TEXT, AUTHORS TEXT, SOURCES TEXT,"
          " SYNOPSIS TEXT, DEL INTEGER, DT TEXT, REPLACED_AT TEXT NOT NULL, REASON TEXT NOT NULL)");
  db.Exec("CREATE INDEX IF NOT EXISTS " + table + "_RECORD ON " + table + " (ID, HIST_ID)");
}

LookupResult RecordLookupText(Database& db, LookupFamily family, const std::string& id) {
  const LookupTable& t = Lookup(family);
  // Joins the record to its lookup row; the <> 0 test means row 0 is never returned as a record's
  // text.
  const int rows = db.Query(std::string("SELECT ") + t.textColumn + " FROM " + kTableBase + ", " + t.table +
                                " WHERE ID = ? AND " + t.mainColumn + " = " + t.idColumn + " AND " + t.mainColumn +
                                " <> 0",
                            {id});
  // The result code is checked before rows is used, so a failed statement is never mistaken for an
  // empty result.
  if (db.LastResultCode() != 0) return Unexpected{db.LastResultCode()};
  return rows > 0 ? db.Cell(1, 0) : std::string();
}

LookupResult GetOrCreateLookupId(Database& db, LookupFamily family, const std::string& text, bool* inserted) {
  const LookupTable& t = Lookup(family);
  const std::string table = t.table, textColumn = t.textColumn, idColumn = t.idColumn;
  const std::string query =
      "SELECT " + idColumn + ", " + textColumn + " FROM " + table + " WHERE " + textColumn + " = ?";
  if (inserted) *inserted = false;
  if (db.Query(query, {text}) > 0) return db.Cell(1, 0);
  db.Exec("INSERT INTO " + table + " ( " + textColumn + " ) VALUES ( ? )", {text});
  // inserted is true only when the insert itself succeeded. If it failed, the second query may
  // still find the text; otherwise the query's result code is returned, which is 0 when it ran but
  // found nothing.
  if (inserted) *inserted = db.LastResultCode() == 0;
  if (db.Query(query, {text}) > 0) return db.Cell(1, 0);
  return Unexpected{db.LastResultCode()};
}

}  // namespace lorvik
