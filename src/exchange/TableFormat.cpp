/*
 * Converts between records and table bytes. On the way out, header and rows are written field by
 * field, each Windows-1252 byte turned into UTF-8 and a field quoted only when it must be. On the
 * way in, DetectTableText chooses the encoding and DetectSeparator reads the header row. TableRows
 * then splits rows while tracking the line each row starts on for messages. MatchHeader maps names
 * through a table of normalized names, and TableFieldText turns fields back into Windows-1252,
 * collecting the characters it cannot keep.
 */
#include "exchange/TableFormat.h"

#include <algorithm>

#include "storage/Cp1252.h"

namespace lorvik {
namespace {

struct ColumnName {
  TableColumn column;
  const char* name;  // lower case, without blanks, Windows-1252
};
// Several names may lead to one column; entries must already be in NormalName form, because
// lookups compare against that form.
constexpr ColumnName kHeaderNames[] = {
    {TableColumn::Id, "id"},
    {TableColumn::Keywords, "schlagworte"},
    {TableColumn::Keywords, "keywords"},
    {TableColumn::Title, "titel"},
    {TableColumn::Title, "title"},
    {TableColumn::Authors, "autoren"},
    {TableColumn::Authors, "authors"},
    {TableColumn::Sources, "quellen"},
    {TableColumn::Sources, "sources"},
    {TableColumn::Content, "inhalt"},
    {TableColumn::Content, "content"},
    {TableColumn::Content, "synopsis"},
    {TableColumn::Deleted, "gel\xF6scht"},
    {TableColumn::Deleted, "deleted"},
    {TableColumn::Timestamp, "zeitstempel"},
    {TableColumn::Timestamp, "timestamp"},
};

// The order must follow TableColumn, since TableColumnName indexes this array by the enum value.
constexpr const char* kExportNames[kTableColumns] = {"ID",     "Schlagworte", "Titel",        "Autoren",
                                                      "Quellen", "Inhalt",      "Gel\xF6scht", "Zeitstempel"};

bool NeedsQuotes(std::string_view field, char separator) {
  for (char c : field)
    if (c == separator || c == '"' || c == '\r' || c == '\n') return true;
  return false;
}

// ASCII bytes are copied, and a quote is doubled; a quote in a field always forces quoting. Bytes
// from 0x80 up become UTF-8, so the field `a"b` with ";" is written as `"a""b"`.
void AppendField(std::string& out, std::string_view cp1252, char separator) {
  const bool quoted = NeedsQuotes(cp1252, separator);
  if (quoted) out.push_back('"');
  for (char c : cp1252) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x80) {
      out.push_back(c);
      if (c == '"') out.push_back('"');
    } else {
      AppendUtf8(out, Cp1252ToUnicode(b));
    }
  }
  if (quoted) out.push_back('"');
}

// Strict UTF-8: no overlong forms, no surrogates, nothing beyond U+10FFFF.
bool IsValidUtf8(std::string_view text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  for (std::size_t i = 0; i < n;) {
    const unsigned char b = p[i];
    if (b < 0x80) {
      ++i;
      continue;
    }
    std::size_t len;
    // The narrowed second-byte ranges refuse overlong forms after E0 and F0, surrogates after ED,
    // and code points beyond U+10FFFF after F4. Lead bytes C0, C1, F5 and above, and stray
    // continuation bytes fall to the refusal branch.
    unsigned char lo = 0x80, hi = 0xBF;  // the allowed range of the second byte
    if (b >= 0xC2 && b <= 0xDF) len = 2;
    else if (b >= 0xE0 && b <= 0xEF) {
      len = 3;
      if (b == 0xE0) lo = 0xA0;
      if (b == 0xED) hi = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      len = 4;
      if (b == 0xF0) lo = 0x90;
      if (b == 0xF4) hi = 0x8F;
    } else {
      return false;
    }
    // The length is checked before the second byte is read, so a sequence cut off at the end fails
    // without reading past the text.
    if (i + len > n || p[i + 1] < lo || p[i + 1] > hi) return false;
    for (std::size_t k = 2; k < len; ++k)
      if (p[i + k] < 0x80 || p[i + k] > 0xBF) return false;
    i += len;
  }
  return true;
}

// The header name as compared: blanks (also no-break spaces and tabs) gone,
// letters in lower case, umlauts too.
std::string NormalName(std::string_view name) {
  std::string out;
  for (char c : name) {
    auto b = static_cast<unsigned char>(c);
    if (b == ' ' || b == '\t' || b == 0xA0) continue;
    // ASCII capitals and Windows-1252 0xC0..0xDE are lowered by 0x20, leaving 0xD7 as it is. For
    // example, " GELÖSCHT " turns into the table entry "gelöscht".
    if ((b >= 'A' && b <= 'Z') || (b >= 0xC0 && b <= 0xDE && b != 0xD7)) b = static_cast<unsigned char>(b + 0x20);
    out.push_back(static_cast<char>(b));
  }
  return out;
}

}  // namespace

// Only an exact answer is accepted, with no trimming. "TAB" and "Tab" give a tab, while " ;" gives
// 0.
char TableSeparatorOf(const std::string& answer) {
  if (answer == ";" || answer == ",") return answer[0];
  if (answer == "\t") return '\t';
  std::string lower = answer;
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return lower == "tab" ? '\t' : 0;
}

const char* TableColumnName(TableColumn column) { return kExportNames[static_cast<std::size_t>(column)]; }

void AppendTableHeader(std::string& out, char separator) {
  for (std::size_t k = 0; k < kTableColumns; ++k) {
    if (k > 0) out.push_back(separator);
    // Header names pass through AppendField too, so the Windows-1252 umlaut in a name is written
    // as UTF-8.
    AppendField(out, kExportNames[k], separator);
  }
  out += "\r\n";
}

void AppendTableRow(std::string& out, const BackupRecord& r, char separator) {
  // The record's synopsis fills the Content column; the pointer order must match kExportNames.
  const std::string* fields[kTableColumns] = {&r.id,      &r.keywords, &r.title,   &r.authors,
                                              &r.sources, &r.synopsis, &r.deleted, &r.timestamp};
  for (std::size_t k = 0; k < kTableColumns; ++k) {
    if (k > 0) out.push_back(separator);
    AppendField(out, *fields[k], separator);
  }
  out += "\r\n";
}

TableText DetectTableText(std::string_view bytes) {
  // With a byte-order mark, the rest is taken as UTF-8 without checking. Without one, a single
  // invalid sequence anywhere makes the whole file Windows-1252; an empty body counts as UTF-8.
  if (bytes.substr(0, kUtf8Bom.size()) == kUtf8Bom) return {bytes.substr(kUtf8Bom.size()), TableEncoding::Utf8};
  return {bytes, IsValidUtf8(bytes) ? TableEncoding::Utf8 : TableEncoding::Cp1252};
}

char DetectSeparator(std::string_view body) {
  std::size_t counts[std::size(kTableSeparators)] = {};
  bool quoted = false;
  for (char c : body) {
    // Counting stops at the first line break outside quotes, so only the header row decides.
    if (c == '"') quoted = !quoted;  // a doubled quote toggles twice
    if (quoted) continue;
    if (c == '\r' || c == '\n') break;
    for (std::size_t k = 0; k < std::size(kTableSeparators); ++k)
      if (c == kTableSeparators[k]) ++counts[k];
  }
  // Ties go to the earlier separator. The header `ID,Titel;X` has one of each and gives ";", as
  // does a header with none.
  std::size_t best = 0;
  for (std::size_t k = 1; k < std::size(kTableSeparators); ++k)
    if (counts[k] > counts[best]) best = k;
  return kTableSeparators[best];
}

// Lines are counted as LFs plus CRs not followed by LF. The byte after a CR is read from the whole
// body, not just the chunk.
void TableRows::CountLines(std::size_t from, std::size_t to) {
  const std::string_view chunk = body_.substr(from, to - from);
  line_ += std::count(chunk.begin(), chunk.end(), '\n');
  // A lone CR is a line break too; CR LF counted once, at its LF.
  for (std::size_t cr = chunk.find('\r'); cr != std::string_view::npos; cr = chunk.find('\r', cr + 1))
    if (from + cr + 1 >= body_.size() || body_[from + cr + 1] != '\n') ++line_;
}

// CR LF is consumed as one break and adds a single line.
void TableRows::EndOfLine(std::size_t& at) {
  if (body_[at] == '\r' && at + 1 < body_.size() && body_[at + 1] == '\n') ++at;
  ++at;
  ++line_;
}

// The fields vector is reused: it grows only when a row has more fields than before and is cut
// back to this row's count.
RowStatus TableRows::Next(std::vector<std::string>& fields) {
  const std::size_t n = body_.size();
  if (pos_ >= n) return RowStatus::End;
  rowStart_ = pos_;
  // Line and RawRow refer to this row once it is read, because its start and line are saved before
  // parsing moves on.
  rowLine_ = line_;
  std::size_t at = pos_, k = 0;
  for (;;) {
    if (k == fields.size()) fields.emplace_back();
    std::string& f = fields[k++];
    f.clear();
    if (at < n && body_[at] == '"') {
      ++at;
      for (;;) {
        const std::size_t q = body_.find('"', at);
        const std::size_t stop = q == std::string_view::npos ? n : q;
        CountLines(at, stop);
        f.append(body_, at, stop - at);
        if (q == std::string_view::npos) {
          pos_ = n;
          fields.resize(k);
          return RowStatus::Unclosed;
        }
        // After the closing quote, text up to the next separator or break is appended as it
        // stands, so `"ab"cd` reads as `abcd`.
        at = q + 1;
        if (at < n && body_[at] == '"') {
          f.push_back('"');
          ++at;
          continue;
        }
        break;
      }
    }
    std::size_t end = at;
    while (end < n && body_[end] != separator_ && body_[end] != '\r' && body_[end] != '\n') ++end;
    f.append(body_, at, end - at);
    at = end;
    // A separator at the very end still yields a following empty field: `a;` gives two fields.
    if (at < n && body_[at] == separator_) {
      ++at;
      continue;
    }
    if (at < n) EndOfLine(at);
    pos_ = at;
    fields.resize(k);
    return RowStatus::Row;
  }
}

std::string TableFieldText(std::string_view raw, TableEncoding encoding, std::u32string* lost) {
  // Windows-1252 input and pure ASCII need no conversion and are returned unchanged.
  if (encoding == TableEncoding::Cp1252 || IsAscii(raw)) return std::string(raw);
  std::string out;
  out.reserve(raw.size());
  if (!Utf8ToCp1252(raw, out) && lost) {
    // Each character without a Windows-1252 byte is recorded once, however often it occurs.
    for (char32_t c : CharactersWithoutCp1252(raw))
      if (lost->find(c) == std::u32string::npos) lost->push_back(c);
  }
  return out;
}

std::optional<TableColumn> ColumnOfHeader(std::string_view name) {
  const std::string normal = NormalName(name);
  for (const ColumnName& c : kHeaderNames)
    if (normal == c.name) return c.column;
  return std::nullopt;
}

// The first name for a column wins. Later duplicates and unmatched names go to unknown once each,
// compared by exact text. For example, "ID","Titel","title","Foo","Foo" gives Id 0, Title 1, and
// unknown "title","Foo".
TableHeader MatchHeader(const std::vector<std::string>& names) {
  TableHeader header;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::optional<TableColumn> column = ColumnOfHeader(names[i]);
    if (column && !header.Has(*column)) {
      header.index[static_cast<std::size_t>(*column)] = static_cast<int>(i);
      continue;
    }
    bool named = false;
    for (const std::string& u : header.unknown) named = named || u == names[i];
    if (!named) header.unknown.push_back(names[i]);
  }
  return header;
}

std::string TableRowPlace(std::int64_t line, std::string_view rawRow, TableEncoding encoding) {
  constexpr std::size_t kShown = 80;
  // Four bytes at most for a character: enough of the row, never all of a long one.
  std::string text = TableFieldText(rawRow.substr(0, kShown * 4 + 4), encoding);
  while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.pop_back();
  for (char& c : text)
    if (c == '\r' || c == '\n') c = ' ';
  // After conversion the text is Windows-1252, so 80 bytes are 80 characters.
  if (text.size() > kShown) text = text.substr(0, kShown) + "...";
  return "Zeile " + std::to_string(line) + " [" + text + "]: ";
}

}  // namespace lorvik
