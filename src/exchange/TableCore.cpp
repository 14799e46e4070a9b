#include "exchange/TableCore.h"

#include <system_error>
#include <thread>

#include "exchange/HandOverQueue.h"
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

// Whether every character of a UTF-8 text has a Windows-1252 byte. The
// common ones (ASCII, U+00A0 to U+00FF) are passed by their bytes alone.
bool AllInCp1252(std::string_view utf8) {
  const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
  const std::size_t n = utf8.size();
  for (std::size_t i = 0; i < n;) {
    if (p[i] < 0x80) {
      ++i;
    } else if (i + 1 < n && (p[i] == 0xC3 || (p[i] == 0xC2 && p[i + 1] >= 0xA0)) && (p[i + 1] & 0xC0) == 0x80) {
      i += 2;
    } else {
      std::size_t len = 1;
      while (i + len < n && len < 4 && (p[i + len] & 0xC0) == 0x80) ++len;
      if (!CharactersWithoutCp1252(utf8.substr(i, len)).empty()) return false;
      i += len;
    }
  }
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
  // Most tables hold nothing Windows-1252 lacks: then no field needs a look.
  const bool lookForLost = check.encoding == TableEncoding::Utf8 && !AllInCp1252(text.body);
  for (RowStatus status; (status = rows.Next(fields)) != RowStatus::End;) {
    if (status == RowStatus::Row && BlankRow(fields)) continue;
    ++check.rows;
    if (!lookForLost) continue;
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

namespace {

// One row as the reading side hands it over: converted, with where it stands.
struct ParsedRow {
  RowStatus status = RowStatus::Row;
  bool blank = false;
  std::int64_t position = 0;  // in the text, after the row
  std::string place;          // TableRowPlace
  RecordFields fields;
  std::string deleted, timestamp;
};
using RowBatch = std::vector<ParsedRow>;

// Reads every row below the header and hands it on in batches; `hand`
// returns false once the storing side has stopped.
template <typename Hand>
void ReadRows(std::string_view body, const TableCheck& check, Hand&& hand) {
  constexpr std::size_t kBatchRows = 256;
  TableRows rows(body, check.separator);
  std::vector<std::string> fields;
  rows.Next(fields);  // the header
  const TableHeader& h = check.header;
  const auto field = [&](TableColumn c) { return TableFieldText(RawField(fields, h, c), check.encoding); };
  RowBatch batch;
  for (RowStatus status; (status = rows.Next(fields)) != RowStatus::End;) {
    ParsedRow& row = batch.emplace_back();
    row.status = status;
    row.position = static_cast<std::int64_t>(rows.Position());
    row.blank = status == RowStatus::Row && BlankRow(fields);
    if (!row.blank) {
      row.place = TableRowPlace(rows.Line(), rows.RawRow(), check.encoding);
      row.deleted = TrimBlanks(field(TableColumn::Deleted));
      row.fields.id = TrimBlanks(field(TableColumn::Id));
      row.fields.keywords = field(TableColumn::Keywords);
      row.fields.title = field(TableColumn::Title);
      row.fields.authors = field(TableColumn::Authors);
      row.fields.sources = field(TableColumn::Sources);
      row.fields.synopsis = field(TableColumn::Content);
      row.timestamp = field(TableColumn::Timestamp);
    }
    if (batch.size() < kBatchRows) continue;
    if (!hand(std::move(batch))) return;
    batch = RowBatch();
  }
  if (!batch.empty()) hand(std::move(batch));
}

}  // namespace

bool ImportTableRows(RecordImporter& importer, std::string_view bytes, const TableCheck& check) {
  const TableText text = DetectTableText(bytes);
  // False: the user stopped.
  const auto store = [&](const ParsedRow& row) {
    if (!importer.GoOn(row.position)) return false;
    if (row.blank) return true;
    if (row.status == RowStatus::Unclosed)
      return importer.Refuse(row.place + "Ein Anf\xFChrungszeichen wird nicht geschlossen");
    if (!ValidDeletedMark(row.deleted))
      return importer.Refuse(row.place + "Unzul\xE4ssiger Wert in der Spalte Gel\xF6scht: [" + row.deleted + "]");
    // The table's own marks are the record's: a deleted row stays deleted and
    // keeps its time stamp (the version kept of a replaced record is stamped now).
    return importer.QueueFields(row.fields, row.place, {row.deleted == "1", row.timestamp}) != RowOutcome::Stop;
  };
  // One core reads and converts while the other stores; the rows, their
  // questions and the progress stay on this thread.
  HandOverQueue<RowBatch> queue(4);  // a few batches: the storing side never waits for the text
  std::thread reader;
  bool go = true;
  try {
    reader = std::thread([&] {
      ReadRows(text.body, check, [&](RowBatch&& batch) { return queue.Push(std::move(batch)); });
      queue.Close();
    });
  } catch (const std::system_error&) {
    // No thread to be had: one core, then.
    ReadRows(text.body, check, [&](RowBatch&& batch) {
      for (const ParsedRow& row : batch)
        if (!(go = store(row))) return false;
      return true;
    });
    return go && importer.Finish() && importer.GoOn(static_cast<std::int64_t>(text.body.size()));
  }
  RowBatch batch;
  while (go && queue.Pop(batch))
    for (const ParsedRow& row : batch)
      if (!(go = store(row))) break;
  queue.Stop();
  reader.join();
  return go && importer.Finish() &&
         importer.GoOn(static_cast<std::int64_t>(text.body.size()));  // a finished import shows a full bar
}

}  // namespace lorvik
