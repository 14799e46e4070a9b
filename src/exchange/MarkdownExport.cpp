/*
 * Writes every record as its own Markdown file with a YAML header into a folder, and adds index.md
 * with a link to each. All IDs are read first into MarkdownNames, so that each record has a unique
 * file name before any file is written and references in a synopsis can become links.
 * ReadEveryRecord then hands each record to a callback that opens the ReplacingFolder on the first
 * record and writes that record's file. The index is written last, and Commit finishes the folder.
 */
#include "exchange/MarkdownExport.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "files/ReplacingFolder.h"
#include "records/ReferenceTokens.h"
#include "storage/Cp1252.h"
#include "storage/Database.h"
#include "storage/Schema.h"
#include "storage/TextRules.h"

namespace lorvik {
namespace {

// Room for "_NNN.md" within the 255 bytes a name may have.
constexpr std::size_t kMaxNameBytes = 200;

void AppendCharacter(std::string& out, char c) {
  const auto b = static_cast<unsigned char>(c);
  // ASCII bytes are copied as they are; bytes from 0x80 up are mapped through Windows-1252 and
  // written as UTF-8.
  if (b < 0x80) out.push_back(c);
  else AppendUtf8(out, Cp1252ToUnicode(b));
}

// UTF-8 with every line break (CR LF, CR, LF) as one LF.
void AppendText(std::string& out, std::string_view cp1252) {
  // For example, "a\r\nb\rc" becomes "a\nb\nc".
  for (std::size_t i = 0; i < cp1252.size(); ++i) {
    const char c = cp1252[i];
    if (c == '\r') {
      out.push_back('\n');
      if (i + 1 < cp1252.size() && cp1252[i + 1] == '\n') ++i;
    } else {
      AppendCharacter(out, c);
    }
  }
}

// Text that reads as itself inside a link's brackets or a list item.
void AppendEscaped(std::string& out, std::string_view cp1252) {
  for (char c : cp1252) {
    // A link text or list item must stay on one line, so line breaks become blanks.
    if (c == '\r' || c == '\n') {
      out.push_back(' ');
      continue;
    }
    // Each Markdown special character gets a backslash, so it is shown as itself and does not
    // start emphasis, code, a tag or a link.
    if (std::string_view("\\[]*_`<>#").find(c) != std::string_view::npos) out.push_back('\\');
    AppendCharacter(out, c);
  }
}

// Only ASCII letters are lowered; names are compared this way, so names that differ only in case
// count as the same.
std::string Lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return text;
}

// The ID as a file name's stem: what no file name (here or on other systems)
// may hold becomes "_".
std::string Stem(const std::string& id) {
  std::string utf8;
  for (char c : id) {
    const auto b = static_cast<unsigned char>(c);
    // Control bytes, DEL and the listed characters become '_'.
    if (b < 0x20 || b == 0x7F || std::string_view("/\\:*?\"<>|").find(c) != std::string_view::npos)
      utf8.push_back('_');
    else
      AppendCharacter(utf8, c);
  }
  if (utf8.size() > kMaxNameBytes) {
    std::size_t cut = kMaxNameBytes;
    while (cut > 0 && (static_cast<unsigned char>(utf8[cut]) & 0xC0) == 0x80) --cut;  // whole characters only
    utf8.resize(cut);
  }
  // An empty stem, "." or ".." would not name a usable file, so it becomes "_".
  if (utf8.empty() || utf8 == "." || utf8 == "..") utf8 = "_";
  return utf8;
}

}  // namespace

const std::string& MarkdownNames::Add(const std::string& id) {
  // An ID that is already known gets the same name again, so links and the index always agree with
  // the written file.
  if (const auto known = byId_.find(id); known != byId_.end()) return known->second;
  // "index.md" is reserved before the first name, so no record can take the index's name.
  if (taken_.empty()) taken_.insert("index.md");
  const std::string stem = Stem(id);
  std::string name = stem + ".md";
  // For example, if "ab.md" is taken, the ID gets "ab_2.md", then "ab_3.md", and so on; the check
  // ignores ASCII case.
  for (int n = 2; taken_.contains(Lower(name)); ++n) name = stem + "_" + std::to_string(n) + ".md";
  taken_.insert(Lower(name));
  return byId_.emplace(id, name).first->second;
}

const std::string* MarkdownNames::Find(std::string_view id) const {
  // Gives nullptr for an ID that was never added.
  const auto it = byId_.find(std::string(id));
  return it == byId_.end() ? nullptr : &it->second;
}

std::string YamlQuoted(std::string_view cp1252) {
  static const char* const kHex = "0123456789ABCDEF";
  std::string out = "\"";
  // The result is a YAML double-quoted text: quote and backslash are escaped, CR, LF and TAB get
  // their short escapes, and other C0 or C1 controls are written as "\x" with two hex digits (for
  // example, byte 0x01 gives "\x01").
  for (char c : cp1252) {
    const auto b = static_cast<unsigned char>(c);
    const char32_t u = Cp1252ToUnicode(b);
    if (c == '"' || c == '\\') {
      out.push_back('\\');
      out.push_back(c);
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (u < 0x20 || (u >= 0x7F && u <= 0x9F)) {
      // Control characters are written as their codes, so the text stays printable.
      out += "\\x";
      out.push_back(kHex[u >> 4]);
      out.push_back(kHex[u & 15]);
    } else {
      AppendCharacter(out, c);
    }
  }
  return out + "\"";
}

std::string MarkdownRecord(const BackupRecord& r, const MarkdownNames& names) {
  std::string out;
  out.reserve(r.synopsis.size() + r.title.size() + 256);
  out += "---\nid: " + YamlQuoted(r.id) + "\ntitle: " + YamlQuoted(r.title) + "\nkeywords: " +
         YamlQuoted(r.keywords) + "\nauthors: " + YamlQuoted(r.authors) + "\nsources: " + YamlQuoted(r.sources) +
         "\ndeleted: " + (r.deleted.empty() || r.deleted == "0" ? "false" : "true") +
         "\ntimestamp: " + YamlQuoted(r.timestamp) + "\n---\n\n";
  const std::string_view text = r.synopsis;
  std::size_t copied = 0;
  // For each reference mark, the text before it is copied as text, then the mark and its token
  // become a link to the named file. `at` is set so that the next search starts at the token's
  // end.
  for (std::size_t at = text.find(kReferenceMark); at != std::string_view::npos;
       at = text.find(kReferenceMark, at + kReferenceMark.size())) {
    const std::size_t from = at + kReferenceMark.size();
    const std::size_t end = ReferenceTokenEnd(text, from);
    const std::string* name = names.Find(text.substr(from, end - from));
    if (!name) {  // no such record: the reference stays text
      // An unknown reference is not escaped; it is copied later with the plain text.
      at = end - kReferenceMark.size();
      continue;
    }
    AppendText(out, text.substr(copied, at - copied));
    out.push_back('[');
    AppendEscaped(out, text.substr(at, end - at));
    out += "](" + PercentEncoded(*name) + ")";
    copied = end;
    at = end - kReferenceMark.size();
  }
  AppendText(out, text.substr(copied));
  // A non-empty synopsis always ends with a newline.
  if (!text.empty() && out.back() != '\n') out.push_back('\n');
  return out;
}

ExportResult ExportMarkdown(Database& db, const std::string& folder, bool replaceExisting, BackupObserver& observer) {
  ExportResult result;
  // The IDs are read in ID order before any file is written, so a reference to a record later in
  // the order can still be linked.
  const int n = db.Query("SELECT ID FROM " + std::string(kTableBase) + " ORDER BY ID");
  if (db.LastResultCode() != 0) {
    result.error = "Die Datenbank kann nicht gelesen werden.";
    return result;
  }
  MarkdownNames names;
  for (int row = 1; row <= n; ++row) names.Add(std::string(db.CellView(row, 0)));
  ReplacingFolder out;
  std::vector<std::pair<std::string, std::string>> index;  // ID, title
  const auto fail = [&] {
    // The folder's own error is used when it gives one, otherwise a general write error; the
    // status stays Failed.
    result.error = Utf8ToCp1252(out.Error().empty() ? "Schreibfehler" : out.Error());
    return false;
  };
  const auto add = [&](const BackupRecord& r) {
    // The folder is opened only when the first record arrives.
    if (!out.IsOpen() && !out.Open(folder)) return fail();
    const std::string* name = names.Find(r.id);
    // A record stored after the ID query gets its name here; synopses read earlier could not link
    // to it.
    if (!name) name = &names.Add(r.id);  // stored meanwhile
    if (!out.Write(*name, MarkdownRecord(r, names))) return fail();
    index.emplace_back(r.id, r.title);
    return true;
  };
  // When reading fails, stops or is cancelled, `result` already holds the status and error set by
  // ReadEveryRecord or `fail`.
  if (!ReadEveryRecord(db, observer, "Markdown-Export", add, result)) return result;
  // The index is sorted by ID, then by title.
  std::sort(index.begin(), index.end());
  std::string list = "# Index\n\n";
  for (const auto& [id, title] : index) {
    list += "- [";
    AppendEscaped(list, id);
    list += "](" + PercentEncoded(*names.Find(id)) + ")";
    if (!title.empty()) {
      list += ": ";
      AppendEscaped(list, title);
    }
    list += "\n";
  }
  // index.md is written last; only after that does Commit make the folder final, with
  // `replaceExisting` passed on to it.
  if (!out.Write("index.md", list) || !out.Commit(replaceExisting)) {
    fail();
    return result;
  }
  result.status = ExportStatus::Written;
  return result;
}

}  // namespace lorvik
