#include "exchange/TableCore.h"

#include "files/ReplacingFile.h"
#include "storage/Cp1252.h"
#include "storage/Database.h"
#include "storage/Schema.h"
#include "storage/TextRules.h"

namespace lorvik {
namespace {

constexpr std::size_t kFlushBytes = 1u << 20;

std::string WriteError(const ReplacingFile& file) {
  const std::string why = file.Error();
  return Utf8ToCp1252(why.empty() ? "Schreibfehler" : why);
}

// The field of a column in a row; a column the table lacks, or a row cut
// short, gives an empty text.
std::string_view RawField(const std::vector<std::string>& fields, const TableHeader& header, TableColumn c) {
  const int at = header[c];
  return at >= 0 && static_cast<std::size_t>(at) < fields.size() ? std::string_view(fields[at]) : std::string_view();
}

bool BlankRow(const std::vector<std::string>& fields) {
  for (const std::string& f : fields)
    if (!f.empty()) return false;
  return true;
}

bool IsAscii(std::string_view text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

bool ValidDeletedMark(const std::string& value) { return value.empty() || value == "0" || value == "1"; }

}  // namespace

const char* const kNoIdColumn =
    "Die Tabelle hat keine Spalte \"ID\" in ihrer ersten Zeile.\r\n"
    "Ohne sie kann kein Datensatz zugeordnet werden; es wurde nichts importiert.";

std::string UnknownColumnsText(const std::vector<std::string>& names) {
  std::string list;
  for (const std::string& n : names) list += (list.empty() ? "[" : ", [") + n + "]";
  return "Diese Spalten sind unbekannt und werden \xFC" "bersprungen: " + list;
}

std::string TableReadAsText(const TableCheck& check) {
  const char* sep = check.separator == '\t' ? "Tabulator" : check.separator == ',' ? "\",\"" : "\";\"";
  return std::string(check.encoding == TableEncoding::Utf8 ? "UTF-8" : "Windows-1252") + ", Trennzeichen " + sep;
}

ExportResult ExportTable(Database& db, const std::string& path, char separator, BackupObserver& observer) {
  ExportResult result;
  ReplacingFile file;
  std::string buffer;
  const auto add = [&](const BackupRecord& r) {
    if (!file.IsOpen()) {
      if (!file.Open(path)) {
        result.error = WriteError(file);
        return false;
      }
      buffer = kUtf8Bom;
      AppendTableHeader(buffer, separator);
    }
    AppendTableRow(buffer, r, separator);
    if (buffer.size() < kFlushBytes) return true;
    const bool written = file.Write(buffer);
    buffer.clear();
    if (!written) result.error = WriteError(file);
    return written;
  };
  if (!ReadEveryRecord(db, observer, "Tabellen-Export", add, result)) return result;
  if (!file.Write(buffer) || !file.Commit()) {
    result.error = WriteError(file);
    return result;
  }
  result.status = ExportStatus::Written;
  return result;
}

std::string LostInRowLine(const LostInRow& row) {
  std::string line = "Zeile " + std::to_string(row.line) + " [" + Cp1252ToUtf8(row.id) + "]:";
  for (std::size_t i = 0; i < row.characters.size(); ++i) {
    line += i == 0 ? " " : ", ";
    AppendCharacterName(line, row.characters[i]);
  }
  return line;
}

TableCheck CheckTable(std::string_view bytes) {
  TableCheck check;
  const TableText text = DetectTableText(bytes);
  check.encoding = text.encoding;
  check.separator = DetectSeparator(text.body);
  TableRows rows(text.body, check.separator);
  std::vector<std::string> fields;
  if (rows.Next(fields) == RowStatus::End) return check;
  std::vector<std::string> names;
  for (const std::string& f : fields) names.push_back(TableFieldText(f, check.encoding));
  check.header = MatchHeader(names);
  if (!check.header.Has(TableColumn::Id)) return check;
  check.status = TableCheckStatus::Ready;
  for (RowStatus status; (status = rows.Next(fields)) != RowStatus::End;) {
    if (status == RowStatus::Row && BlankRow(fields)) continue;
    ++check.rows;
    if (check.encoding != TableEncoding::Utf8) continue;
    LostInRow lost;
    for (std::size_t k = 0; k < kTableColumns; ++k) {
      // Only the characters are wanted here, not the converted text.
      const std::string_view raw = RawField(fields, check.header, static_cast<TableColumn>(k));
      if (IsAscii(raw)) continue;
      for (char32_t c : CharactersWithoutCp1252(raw))
        if (lost.characters.find(c) == std::u32string::npos) lost.characters.push_back(c);
    }
    if (lost.characters.empty()) continue;
    lost.line = rows.Line();
    lost.id = TrimBlanks(TableFieldText(RawField(fields, check.header, TableColumn::Id), check.encoding));
    check.lost.push_back(std::move(lost));
  }
  return check;
}

bool ImportTableRows(Database& db, RecordImporter& importer, std::string_view bytes, const TableCheck& check,
                     BackupObserver& observer) {
  const TableText text = DetectTableText(bytes);
  TableRows rows(text.body, check.separator);
  std::vector<std::string> fields;
  rows.Next(fields);  // the header
  const TableHeader& h = check.header;
  const std::string restore =
      "UPDATE " + std::string(kTableBase) + " SET DEL = ?, DT = coalesce(nullif(?, ''), DT) WHERE ID = ?";
  const auto field = [&](TableColumn c) { return TableFieldText(RawField(fields, h, c), check.encoding); };
  for (RowStatus status; (status = rows.Next(fields)) != RowStatus::End;) {
    observer.Step(static_cast<std::int64_t>(rows.Position()));
    if (status == RowStatus::Row && BlankRow(fields)) continue;
    const auto refuse = [&](const std::string& why) {
      return observer.RowRefused(TableRowPlace(rows.Line(), rows.RawRow(), check.encoding) + why);
    };
    if (status == RowStatus::Unclosed) {
      if (!refuse("Ein Anf\xFChrungszeichen wird nicht geschlossen")) return false;
      continue;
    }
    const std::string deleted = TrimBlanks(field(TableColumn::Deleted));
    if (!ValidDeletedMark(deleted)) {
      if (!refuse("Unzul\xE4ssiger Wert in der Spalte Gel\xF6scht: [" + deleted + "]")) return false;
      continue;
    }
    RecordFields f;
    f.id = TrimBlanks(field(TableColumn::Id));
    f.keywords = field(TableColumn::Keywords);
    f.title = field(TableColumn::Title);
    f.authors = field(TableColumn::Authors);
    f.sources = field(TableColumn::Sources);
    f.synopsis = field(TableColumn::Content);
    const RowOutcome outcome = importer.ImportFields(f, TableRowPlace(rows.Line(), rows.RawRow(), check.encoding));
    if (outcome == RowOutcome::Stop) return false;
    if (outcome != RowOutcome::Stored) continue;
    // The store marks the record live and stamps it now; a table that says
    // otherwise is taken at its word.
    const std::string timestamp = field(TableColumn::Timestamp);
    if (deleted != "1" && timestamp.empty()) continue;
    db.Exec(restore, {deleted == "1" ? "1" : "0", timestamp, f.id});
    if (db.LastResultCode() != 0) {
      if (db.BatchLost() || !refuse(db.Message())) return false;
    }
  }
  observer.Step(static_cast<std::int64_t>(text.body.size()));
  return true;
}

}  // namespace lorvik
