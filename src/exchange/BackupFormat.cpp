/*
 * Turns backup records into the bytes of the two formats and back into lines, picks a format from
 * a file name, and builds the messages the backup commands show. AppendStreamRecord and
 * StreamRecordSize must agree byte for byte, because replaced control bytes keep the record's
 * length. CSV fields are rewritten so that each record stays one line with six fields. The text
 * helpers convert between UTF-8 and Windows-1252 only at the edges: IDs, file names and lost
 * characters.
 */
#include "exchange/BackupFormat.h"

#include <cstdint>
#include <cstring>

#include "storage/Cp1252.h"
#include "storage/TextRules.h"

namespace lorvik {
namespace {

// Only the text side is upper-cased (ASCII only), so `tail` must already be upper case: "a.csv"
// matches ".CSV", but a lower-case tail would never match a letter.
bool EndsWithNoCase(const std::string& text, std::string_view tail) {
  if (text.size() < tail.size()) return false;
  for (std::size_t i = 0; i < tail.size(); ++i) {
    char c = text[text.size() - tail.size() + i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    if (c != tail[i]) return false;
  }
  return true;
}

void AppendStreamField(std::string& out, std::string_view field, bool& changed) {
  // Only the bytes appended here are scanned, from `at` on, so earlier records already in `out`
  // are not looked at again.
  const std::size_t at = out.size();
  out.append(field);
  // Every byte of an export passes here and the two control bytes are rare:
  // eight bytes at a time are passed over unless one of them lies below 0x06.
  constexpr std::uint64_t kOnes = 0x0101010101010101ull, kTops = 0x8080808080808080ull;
  std::size_t i = at;
  for (; i + 8 <= out.size(); i += 8) {
    std::uint64_t w;
    std::memcpy(&w, out.data() + i, 8);
    // The word test is nonzero whenever some byte of the eight is below 6; only then are the eight
    // bytes checked one by one for the two control bytes.
    if (((w - kOnes * 6) & ~w & kTops) == 0) continue;
    for (std::size_t k = i; k < i + 8; ++k) {
      if (out[k] == kFieldSeparator || out[k] == kRecordTerminator) {
        out[k] = ' ';
        changed = true;
      }
    }
  }
  // The last up to seven bytes that do not fill a word are checked one at a time.
  for (; i < out.size(); ++i) {
    if (out[i] == kFieldSeparator || out[i] == kRecordTerminator) {
      out[i] = ' ';
      changed = true;
    }
  }
}

void AppendCsvField(std::string& out, std::string_view field) {
  for (std::size_t i = 0; i < field.size(); ++i) {
    const char c = field[i];
    // Turning ';' into '/' keeps each line at exactly six fields when it is split again.
    if (c == ';') {
      out.push_back('/');
    } else if (c == '\r' || c == '\n') {
      // Any line break inside a text would end the record on reading it back.
      out.push_back(' ');
      // CR LF is taken as one break, so it gives one blank and not two.
      if (c == '\r' && i + 1 < field.size() && field[i + 1] == '\n') ++i;
    } else {
      out.push_back(c);
    }
  }
}

}  // namespace

const char* const kCsvExportWarning =
    "Achtung, beim CSV-Export k\xF6nnen Datenart bedingt\r\n"
    "nicht alle Informationen exportiert werden.\r\n"
    "\r\n"
    "Wenn die exportierten Daten wieder in Lorvikt eingelesen\r\n"
    "werden sollen, sollte das LVX-Format verwendet werden.";

const char* const kImportWarning =
    "Der Datenbank-Import wird jetzt gestartet.\r\n"
    "Dabei werden neue Datens\xE4tze hinzugef\xFCgt\r\n"
    "und bereits vorhandene \xFC" "berschrieben.\r\n"
    "\r\n"
    "Beim CSV-Import m\xFCssen die Daten mit Trenn-\r\n"
    "zeichen getrennt in folgendem Format vorliegen:\r\n"
    "\r\n"
    "ID;SCHLAGWORTE;TITEL;AUTOR;QUELLEN;INHALT\r\n"
    "\r\n"
    "Achtung, es wird beim Daten-Import keine\r\n"
    "Plausibilit\xE4ts-\xDC" "berpr\xFC" "fung durchgef\xFChrt!\r\n";

const char* const kUnknownImportFormat = "Import nicht m\xF6glich (Unbekanntes Datei Format)";
const char* const kFileChangedWhileRead =
    "Die Datei wurde w\xE4hrend des Lesens ver\xE4ndert oder besch\xE4" "digt.";
const char* const kImportCancelled = "Import abgebrochen - nichts ge\xE4ndert.";

std::string ImportErrorPrompt(const std::string& error) {
  return "Hinweis!\r\n"
         "\r\n"
         "Beim importieren der Daten ist der folgende Fehler:\r\n"
         " \"" + error + "\" aufgetreten.\r\n"
         "\r\n"
         "Der Datenimport sollte deshalb abgebrochen werden,\r\n"
         "da m\xF6glicherweise fehlerhafte Datens\xE4tze einge-\r\n"
         "lesen werden oder Datenbank-Inkonsistenzen auf-\r\n"
         "treten k\xF6nnen.\r\n"
         "\r\n"
         "Bitte auf [OK] klicken um den Fehler zu ignorieren\r\n"
         "und den Daten-Import fortzusetzen, bzw. auf\r\n"
         "[Abbrechen] um den Import jetzt zu beenden.";
}

std::string InvalidIdText(const std::string& id) {
  // A line cut from a broken file can be a whole text; its start names it.
  constexpr std::size_t kShown = 80;
  // For example, a 100-byte ID shows its first 80 bytes followed by "...".
  return "Unzul\xE4ssige ID: [" + (id.size() > kShown ? id.substr(0, kShown) + "..." : id) + "]";
}

BackupFormat ExportFormatOf(std::string& name) {
  if (EndsWithNoCase(name, ".CSV")) return BackupFormat::Csv;
  // `name` is changed in place: "data" becomes "data.LVX", while "x.lvx" is left as it is.
  if (!EndsWithNoCase(name, ".LVX")) name += ".LVX";
  return BackupFormat::Lvx;
}

BackupFormat ImportFormatOf(const std::string& name) {
  const std::string trimmed = TrimBlanks(name);
  // No dot is required, so "Backup.lvx  " and also "BackupLVX" are both read as LVX.
  if (EndsWithNoCase(trimmed, "LVX")) return BackupFormat::Lvx;
  if (EndsWithNoCase(trimmed, "CSV")) return BackupFormat::Csv;
  return BackupFormat::Unknown;
}

void AppendStreamRecord(std::string& out, const BackupRecord& r, bool& changed) {
  // The fields are written in the order of BackupRecord, and StreamRecordSize counts the same
  // eight fields.
  const std::string* fields[] = {&r.id,      &r.keywords, &r.title,   &r.authors,
                                 &r.sources, &r.synopsis, &r.deleted, &r.timestamp};
  for (std::size_t k = 0; k < 8; ++k) {
    if (k > 0) out.push_back(kFieldSeparator);
    AppendStreamField(out, *fields[k], changed);
  }
  out.push_back(kRecordTerminator);
}

std::size_t StreamRecordSize(const BackupRecord& r) {
  // Eight fields, seven separators and the terminator.
  return r.id.size() + r.keywords.size() + r.title.size() + r.authors.size() + r.sources.size() +
         r.synopsis.size() + r.deleted.size() + r.timestamp.size() + 8;
}

void AppendCsvLine(std::string& out, const BackupRecord& r) {
  // Only the first six fields are written; the deleted mark and the timestamp are not carried in
  // CSV.
  const std::string* fields[] = {&r.id, &r.keywords, &r.title, &r.authors, &r.sources, &r.synopsis};
  for (std::size_t k = 0; k < 6; ++k) {
    if (k > 0) out.push_back(';');
    AppendCsvField(out, *fields[k]);
  }
  out += "\r\n";
}

std::string_view NextCsvLine(std::string_view data, std::size_t& pos) {
  const std::size_t start = pos;
  std::size_t i = start;
  while (i < data.size() && data[i] != '\r' && data[i] != '\n' && data[i] != '\0') ++i;
  std::string_view line = data.substr(start, i - start);
  // At the end of the data, `pos` becomes data.size(), which is how a caller knows the text is
  // used up. For example, "a\r\nb" gives "a" with pos 3, and then "b" with pos 4.
  if (i < data.size()) {
    pos = i + 1;
    if (data[i] == '\r' && pos < data.size()) ++pos;  // the byte after a CR is skipped unread
  } else {
    pos = data.size();
  }
  return line;
}

std::string LostCharactersLine(const LostInRecord& r) {
  // The ID is kept in Windows-1252 and converted to UTF-8 here, so that the whole line is UTF-8.
  std::string line = "[" + Cp1252ToUtf8(r.id) + "]:";
  for (std::size_t i = 0; i < r.characters.size(); ++i) {
    line += i == 0 ? " " : ", ";
    AppendCharacterName(line, r.characters[i]);
  }
  return line;
}

std::string ShownFileName(const std::string& path) {
  // Only '/' counts as a folder separator; a path without one is shown whole.
  const std::size_t cut = path.find_last_of('/');
  return Utf8ToCp1252(cut == std::string::npos ? path : path.substr(cut + 1));
}

}  // namespace lorvik
