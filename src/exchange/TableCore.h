#pragma once
// The spreadsheet table without a window: all records written as a table
// and a table (ours or a user's own) read back into the database. The menu
// commands and the command-line tool both drive this code.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/BackupCore.h"
#include "exchange/TableFormat.h"

namespace lorvik {

class Database;

// Every row of the main table, marked rows too, below a header row. The
// target is replaced only once the new file is complete.
ExportResult ExportTable(Database& db, const std::string& path, char separator, BackupObserver& observer);

// A row whose texts hold characters without a Windows-1252 byte; stored,
// they become '?'.
struct LostInRow {
  std::int64_t line = 0;
  std::string id;  // Windows-1252
  std::u32string characters;
};
// "Zeile 12 [ID]: \u4E2D U+4E2D, ..." in UTF-8.
std::string LostInRowLine(const LostInRow& row);

enum class TableCheckStatus { Ready, NoIdColumn };

// What a table holds, read once before anything is stored.
struct TableCheck {
  TableCheckStatus status = TableCheckStatus::NoIdColumn;
  TableEncoding encoding = TableEncoding::Utf8;
  char separator = ';';
  TableHeader header;
  std::int64_t rows = 0;  // below the header, blank rows not counted
  std::vector<LostInRow> lost;
};
TableCheck CheckTable(std::string_view bytes);

// The rows below the header, stored through `importer` (the caller owns the
// transaction). A refusal names the row's line and start. A row with a "Gelöscht" or "Zeitstempel" value gets it back, so an
// exported table returns as it was. False when the user stopped (after a
// refused row, or cancelled).
bool ImportTableRows(RecordImporter& importer, std::string_view bytes, const TableCheck& check);

// Messages, Windows-1252.
extern const char* const kNoIdColumn;
std::string UnknownColumnsText(const std::vector<std::string>& names);
// "UTF-8, Trennzeichen ";"": how the table was read.
std::string TableReadAsText(const TableCheck& check);

}  // namespace lorvik
