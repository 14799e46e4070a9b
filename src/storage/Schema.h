#pragma once
// The six tables, the rows a new file starts with, and the get-or-create of
// lookup texts (authors, sources, keywords, structures, links).
#include <string>

namespace lorvik {

class Database;

inline const char* const kWindowTitle = "Lorvik (Merkwerk-Datenbank) v0.9f";
inline const char* const kWebPage = "https://lorvik.example.org/";

// The program description: the welcome record's text and the "about" box.
const std::string& AboutText();

void CreateSchema(Database& db);
// Indexes on the lookup tables' text columns, made when missing: every save
// and every imported row looks its texts up by value.
void EnsureLookupIndexes(Database& db);
// The welcome record "2003-001" and lookup row 0 of authors, sources, keywords.
void WriteFirstRunRows(Database& db, const std::string& timestamp);

// The id of the lookup row holding exactly `text` (case-sensitive), inserting
// it when missing; "-1" when it can neither be found nor inserted. `suffix`,
// `textColumn` and `idColumn` must be one of the five fixed lookup families.
std::string GetOrCreateLookupId(Database& db, const std::string& suffix, const std::string& textColumn,
                                const std::string& idColumn, const std::string& text);

}  // namespace lorvik
