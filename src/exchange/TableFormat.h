#pragma once
// The spreadsheet table as bytes: rows as spreadsheets and other programs
// write them (quoted fields, doubled quotes, line breaks inside quotes), a
// header row naming the columns, UTF-8 with a byte-order mark on the way out
// and whatever a user's own table holds on the way in. No file and no database
// is touched here.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/BackupFormat.h"

namespace lorvik {

// The columns in the order the export writes them.
enum class TableColumn { Id, Keywords, Title, Authors, Sources, Content, Deleted, Timestamp };
inline constexpr std::size_t kTableColumns = 8;

inline constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
// The separators a user picks from; the first is what German spreadsheets expect.
inline constexpr char kTableSeparators[] = {';', ',', '\t'};
// A separator as the user names it: ";", ",", or a tab typed as itself or as
// "tab" in any case; 0 for anything else.
char TableSeparatorOf(const std::string& answer);

// The column names as the export writes them (Windows-1252).
const char* TableColumnName(TableColumn column);

// The header row with its CR LF, in UTF-8.
void AppendTableHeader(std::string& out, char separator);
// One record (Windows-1252 fields) as a row in UTF-8 with its CR LF. A field
// holding the separator, a quote, CR or LF is quoted, its quotes doubled;
// nothing else changes.
void AppendTableRow(std::string& out, const BackupRecord& r, char separator);

enum class TableEncoding { Utf8, Cp1252 };

// The text after a byte-order mark and how to read it: a mark or valid UTF-8
// means UTF-8, anything else Windows-1252.
struct TableText {
  std::string_view body;
  TableEncoding encoding = TableEncoding::Utf8;
};
TableText DetectTableText(std::string_view bytes);
// The separator the header row uses most, outside quotes: ";", "," or Tab
// (";" when it has none, a table of one column).
char DetectSeparator(std::string_view body);

enum class RowStatus { Row, End, Unclosed };

// Rows one after the other. A row ends at CR LF, LF or CR outside quotes;
// inside quotes every byte belongs to the field. A quote inside an unquoted
// field, or text after a closing quote, is kept as it stands.
class TableRows {
 public:
  TableRows(std::string_view body, char separator) : body_(body), separator_(separator) {}
  // The next row's fields in the file's encoding. Unclosed: a quote still
  // open at the end of the text (the fields hold what was read).
  RowStatus Next(std::vector<std::string>& fields);
  // The line the row Next returned began on, counting from 1.
  std::int64_t Line() const { return rowLine_; }
  // The bytes of that row as the file holds them.
  std::string_view RawRow() const { return body_.substr(rowStart_, pos_ - rowStart_); }
  std::size_t Position() const { return pos_; }

 private:
  void EndOfLine(std::size_t& at);
  void CountLines(std::size_t from, std::size_t to);  // the line breaks inside a quoted field
  std::string_view body_;
  char separator_;
  std::size_t pos_ = 0, rowStart_ = 0;
  std::int64_t line_ = 1, rowLine_ = 1;
};

// A row's field as the program holds texts (Windows-1252). Characters of a
// UTF-8 text without a Windows-1252 byte become '?' and are added to `lost`.
std::string TableFieldText(std::string_view raw, TableEncoding encoding, std::u32string* lost = nullptr);

// The column a header name stands for: German or English, case and blanks
// ignored (a Windows-1252 name).
std::optional<TableColumn> ColumnOfHeader(std::string_view name);

// Where each column stands in the table's rows (-1: not there), and the
// header names no column answers to, each once.
struct TableHeader {
  std::array<int, kTableColumns> index{-1, -1, -1, -1, -1, -1, -1, -1};
  std::vector<std::string> unknown;  // Windows-1252
  bool Has(TableColumn c) const { return index[static_cast<std::size_t>(c)] >= 0; }
  int operator[](TableColumn c) const { return index[static_cast<std::size_t>(c)]; }
};
// Names in Windows-1252. A column named twice counts once, at its first place;
// the second is unknown.
TableHeader MatchHeader(const std::vector<std::string>& names);

// "Zeile 12 [first 80 characters of the row]: ", where a refusal points to
// (Windows-1252; line breaks of the row shown as blanks).
std::string TableRowPlace(std::int64_t line, std::string_view rawRow, TableEncoding encoding);

}  // namespace lorvik
