#pragma once
// The six tables and the history table, the rows a new file starts with, and the get-or-create of
// lookup texts (authors, sources, keywords, structures, links).
#include <array>
#include <string>

#include "base/Expected.h"

namespace lorvik {

class Database;

inline const char* const kWindowTitle = "Lorvik (Merkwerk-Datenbank) v0.9f";
// The version that the title, --version and the package show.
inline const char* const kProgramVersion = "0.9f";
inline const char* const kWebPage = "https://lorvik.example.org/";

// The program description: the welcome record's text and the "about" box.
const std::string& AboutText();

void CreateSchema(Database& db);
// The welcome record "2003-001" and lookup row 0 of authors, sources, keywords.
void WriteFirstRunRows(Database& db, const std::string& timestamp);

// The five lookup tables. Their names reach a statement only through this
// table, so no text from outside can name a table or column.
enum class LookupFamily { Author, Source, Struct, Link, Key };

struct LookupTable {
  LookupFamily family;
  const char* table;       // "KXDATA_AUTHOR"
  const char* textColumn;  // "AUTHOR"
  const char* idColumn;    // "AID"
  const char* mainColumn;  // the main table's column that refers to it: "AUTHOR_ID"
};

inline constexpr std::array<LookupTable, 5> kLookupTables{{
    {LookupFamily::Author, "KXDATA_AUTHOR", "AUTHOR", "AID", "AUTHOR_ID"},
    {LookupFamily::Source, "KXDATA_SOURCE", "SOURCE", "SID", "SOURCE_ID"},
    {LookupFamily::Struct, "KXDATA_STRUCT", "STRUCT", "TID", "STRUCT_ID"},
    {LookupFamily::Link, "KXDATA_LINK", "LINK", "LID", "LINK_ID"},
    {LookupFamily::Key, "KXDATA_KEY", "KEY", "KID", "KEY_ID"},
}};

constexpr const LookupTable& Lookup(LookupFamily family) {
  for (const LookupTable& t : kLookupTables)
    if (t.family == family) return t;
  return kLookupTables[0];
}

// The record history: earlier versions of records, with their lookup fields
// as texts so that a purge of lookup rows never breaks one. Created when
// missing, with its index on (ID, HIST_ID), so files from before get it too.
inline const char* const kHistoryTable = "KXHISTORY";
void EnsureHistoryTable(Database& db);

// An index on each lookup table's text column, so a save finds its lookup rows
// without scanning. Created when missing, so files from before get them too.
void EnsureLookupIndexes(Database& db);

// A lookup that failed: the engine's result code of the failed statement (the
// query layer has reported it), 0 when every statement ran and still no row
// holds the text.
using LookupResult = Expected<std::string, int>;

// The id of the lookup row holding exactly `text` (case-sensitive), inserting
// it when missing. `inserted`, when given, says whether the row was new.
LookupResult GetOrCreateLookupId(Database& db, LookupFamily family, const std::string& text,
                                 bool* inserted = nullptr);

// The lookup text of `family` that record `id` names; empty when the record
// names none (id 0), names a row that is missing, or does not exist.
LookupResult RecordLookupText(Database& db, LookupFamily family, const std::string& id);

}  // namespace lorvik
