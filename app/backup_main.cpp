// lorvik-backup: the program's backup export and import without a window, for
// scheduled backups and restores. Same formats and rules as the menu commands,
// same database (found the way the program finds it), and never while the
// program itself runs.
#include <langinfo.h>
#include <locale.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "context/Settings.h"
#include "exchange/BackupCore.h"
#include "exchange/MarkdownExport.h"
#include "exchange/TableCore.h"
#include "exchange/SafeFile.h"
#include "exchange/SafetyCopy.h"
#include "exchange/pack/Pack.h"
#include "storage/Cp1252.h"
#include "storage/Database.h"
#include "storage/Schema.h"
#include "ui/LinuxPlatform.h"

namespace {
using namespace lorvik;

// Exit codes as the help text lists them; kFailed also covers an import that skipped rows.
enum ExitCode : int { kSuccess = 0, kFailed = 1, kUsage = 2, kProgramRunning = 3 };

// Printed on standard output for --help, and on standard error after any call that ParseArguments
// rejects.
const char kHelp[] =
    "Aufruf:\n"
    "  lorvik-backup export DATEI\n"
    "  lorvik-backup export --table DATEI [--separator ZEICHEN]\n"
    "  lorvik-backup export --markdown ORDNER\n"
    "  lorvik-backup import DATEI [--separator ZEICHEN] [--ohne-sicherung]\n"
    "  lorvik-backup import --table DATEI [--ohne-sicherung] [--mit-fragezeichen]\n"
    "  lorvik-backup --help | --version\n"
    "\n"
    "Sichert alle Datensätze der Lorvik-Datenbank in eine Datei oder liest eine\n"
    "solche Datei ein, ohne das Programmfenster zu öffnen (etwa für geplante\n"
    "Sicherungen mit cron).\n"
    "\n"
    "export  schreibt alle Datensätze, auch die zum Löschen markierten. Endet der\n"
    "        Name auf .csv, entsteht eine CSV-Datei (sechs Felder, Trennzeichen \";\");\n"
    "        sonst eine LVX-Datei, und ein Name ohne .LVX bekommt .LVX angehängt.\n"
    "        Eine vorhandene Datei wird erst ersetzt, wenn die neue vollständig ist.\n"
    "import  liest eine .LVX- oder .csv-Datei ein: neue IDs werden hinzugefügt,\n"
    "        vorhandene überschrieben. Zuvor wird eine Sicherungskopie aller\n"
    "        Datensätze im Ordner \"Sicherungen\" des Programmordners angelegt\n"
    "        (--ohne-sicherung lässt sie weg). --separator gilt für CSV-Dateien:\n"
    "        genau ein Zeichen, das Windows-1252 kennt (Vorgabe \";\"). Zeilen mit\n"
    "        unzulässiger ID werden gemeldet und übersprungen.\n"
    "\n"
    "Für andere Programme (die CSV-Datei oben bleibt, wie sie ist):\n"
    "export --table     schreibt eine Tabelle für Tabellenkalkulationen: UTF-8 mit\n"
    "        Byte-Order-Mark, Kopfzeile ID;Schlagworte;Titel;Autoren;Quellen;Inhalt;\n"
    "        Gelöscht;Zeitstempel, Felder in Anführungszeichen, wo nötig, Texte\n"
    "        unverändert. --separator: \";\" (Vorgabe), \",\" oder Tab (\"tab\").\n"
    "export --markdown  schreibt einen Ordner mit einer Markdown-Datei je Datensatz\n"
    "        (mit YAML-Kopf, Verweise @ID: als Links) und index.md. Einen\n"
    "        vorhandenen Ordner dieses Namens lässt es unverändert.\n"
    "import --table     liest eine solche Tabelle oder eine selbst gemachte ein:\n"
    "        Kodierung, Trennzeichen und Spalten (deutsche oder englische Namen)\n"
    "        werden erkannt; ohne Spalte ID wird nichts gelesen. Zeichen, die\n"
    "        Windows-1252 nicht kennt, werden genannt, und es wird nichts\n"
    "        importiert; --mit-fragezeichen speichert sie als \"?\".\n"
    "\n"
    "Die Datenbank LorvikDB.LVB liegt im Programmordner: $LORVIK_HOME, sonst der\n"
    "Ordner des Programms, wenn er beschreibbar ist, sonst ~/.local/share/Lorvik.\n"
    "Solange Lorvik läuft, verweigert lorvik-backup die Arbeit.\n"
    "\n"
    "Fortschritt und Meldungen erscheinen auf der Standardfehlerausgabe, die Zahl\n"
    "der Datensätze am Ende auf der Standardausgabe. Den Fortschritt in Prozent\n"
    "zeigt nur ein Terminal; in eine Datei (etwa ein cron-Protokoll) geht je\n"
    "Arbeitsschritt eine Zeile zu Beginn.\n"
    "Rückgabewert: 0 Erfolg; 1 Fehler oder übersprungene Zeilen; 2 falscher\n"
    "Aufruf; 3 Lorvik läuft gerade.\n";

// Messages of the program are Windows-1252; the terminal speaks UTF-8.
void Say(std::FILE* to, const std::string& cp1252) { std::fprintf(to, "%s\n", Cp1252ToUtf8(cp1252).c_str()); }

// Gives the tool LinuxPlatform's instance lock and settings; clipboard and shell-open each just
// report failure or empty text.
class ConsolePlatform : public LinuxPlatform {
 public:
  bool SetClipboardText(const std::string&) override { return false; }
  std::string ClipboardText() override { return {}; }
  bool ShellOpen(const std::string&, const std::string&) override { return false; }
};

class ConsoleErrors : public ErrorReport {
 public:
  // Prints the caption and the failed statement on standard error, then returns false.
  bool StatementFailed(const std::string& caption, const std::string& statement) override {
    Say(stderr, caption + "\n" + statement);
    return false;
  }
  void OpenFailed(const std::string& details) override { Say(stderr, "Die Datenbank kann nicht ge\xF6" "ffnet werden." + details); }
  void ChangesNotKept() override {
    Say(stderr, "Die \xC4nderungen wurden nicht gespeichert: die Datenbank hat sie nach einem Fehler verworfen.");
  }
};

// Progress on standard error. On a terminal one line, rewritten when the
// percentage changes; in a log (cron, a file) one line as the work begins, so
// the log holds no carriage returns. The count goes to standard output at the end.
class ConsoleProgress : public BackupObserver {
 public:
  // Closes any line left open by an earlier step first. A step count of zero or less becomes 1, so
  // Step never divides by zero, and shown_ = -1 makes the first Step print even at 0 %.
  void Begin(const std::string& title, std::int64_t steps) override {
    End();
    title_ = Cp1252ToUtf8(title);
    steps_ = steps > 0 ? steps : 1;
    shown_ = -1;
    if (!terminal_) {
      std::fprintf(stderr, "%s ...\n", title_.c_str());
      std::fflush(stderr);
      return;
    }
    Step(0);
  }
  Proceed Step(std::int64_t value) override {
    if (!terminal_) return Proceed::GoOn;
    // Example: value 50 of 200 steps gives 25; the line is rewritten only when this whole number
    // changes.
    const std::int64_t percent = value * 100 / steps_;
    // Nothing is drawn before Begin has set a title.
    if (percent == shown_ || title_.empty()) return Proceed::GoOn;
    shown_ = percent;
    std::fprintf(stderr, "\r%s: %3lld %%", title_.c_str(), static_cast<long long>(percent));
    std::fflush(stderr);
    // Marks the line as unfinished, so End adds the newline before anything else is printed.
    open_ = true;
    return Proceed::GoOn;
  }
  bool RowRefused(const std::string& error) override {
    // Ends the progress line first, so the skipped row's message starts on a line of its own.
    End();
    Say(stderr, "\xDC" "bersprungen: " + error);
    return true;
  }
  void End() {
    if (open_) std::fputc('\n', stderr);
    open_ = false;
  }

 private:
  // Decided once per object: on a terminal the percentage line is drawn, otherwise only the title
  // line from Begin.
  const bool terminal_ = isatty(STDERR_FILENO) == 1;
  std::string title_;
  std::int64_t steps_ = 1;
  std::int64_t shown_ = -1;
  bool open_ = false;
};

enum class Exchange { Backup, Table, Markdown };

// Filled by ParseArguments; separatorByte is set afterwards in main by TakeSeparator or
// TakeTableSeparator.
struct Options {
  std::string command, file;
  Exchange exchange = Exchange::Backup;
  // Set by either form of --separator, even when the value typed is the default ";", which table
  // import and Markdown export then reject.
  bool separatorGiven = false;
  bool questionMarks = false;  // store characters Windows-1252 lacks as '?'

  std::string separator = ";";  // as typed, in the locale's encoding
  char separatorByte = ';';     // the Windows-1252 character it stands for
  bool safetyCopy = true;
};

// The characters of an argument in the locale's encoding. The plain C locale
// knows nothing beyond ASCII; there the text is taken as UTF-8, what terminals
// and file names on this system speak.
bool ArgumentCharacters(const std::string& text, std::u32string& out) {
  // nl_langinfo reports ANSI_X3.4-1968 for the plain C locale. Only then is C.UTF-8 put in place,
  // for this thread alone, and the previous thread locale is restored afterwards.
  locale_t utf8 = nullptr, before = nullptr;
  if (std::strcmp(nl_langinfo(CODESET), "ANSI_X3.4-1968") == 0) {
    utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
    if (utf8) before = uselocale(utf8);
  }
  // Starts in the initial shift state; mbrtowc carries it from one call to the next.
  std::mbstate_t state{};
  bool ok = true;
  for (std::size_t i = 0; i < text.size() && ok;) {
    wchar_t wc = 0;
    const std::size_t used = std::mbrtowc(&wc, text.data() + i, text.size() - i, &state);
    // mbrtowc returns (size_t)-1 for an invalid sequence and (size_t)-2 for a cut one, both larger
    // than the bytes left, and 0 for a NUL.
    if (used == 0 || used > text.size() - i) {
      ok = false;  // an invalid or cut sequence, or a NUL
    } else {
      // On Linux, wchar_t is 32 bits, so each wide character is one code point.
      out.push_back(static_cast<char32_t>(wc));
      i += used;
    }
  }
  if (utf8) {
    uselocale(before);
    freelocale(utf8);
  }
  return ok;
}

// The separator must be one character the records' code page has.
bool TakeSeparator(Options& o) {
  std::u32string chars;
  // Example: ";" gives one character and byte 0x3B, while "ab" fails on the count.
  if (!ArgumentCharacters(o.separator, chars) || chars.size() != 1) return false;
  const int byte = UnicodeToCp1252(chars[0]);
  // A negative result means the code page has no such character.
  if (byte < 0) return false;
  o.separatorByte = static_cast<char>(byte);
  return true;
}

bool ParseArguments(int argc, char** argv, Options& o) {
  // Copied as strings so the comparisons below are plain ==. With no arguments the list is empty
  // and the checks after the loop reject the call.
  std::vector<std::string> args(argv + 1, argv + argc);
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // The value is kept as typed; main checks it later with TakeSeparator or TakeTableSeparator.
    if (a == "--separator" && i + 1 < args.size()) o.separator = args[++i], o.separatorGiven = true;
    else if (a.rfind("--separator=", 0) == 0) o.separator = a.substr(12), o.separatorGiven = true;
    else if (a == "--ohne-sicherung") o.safetyCopy = false;
    else if (a == "--mit-fragezeichen") o.questionMarks = true;
    else if (a == "--table" && o.exchange == Exchange::Backup) o.exchange = Exchange::Table;
    else if (a == "--markdown" && o.exchange == Exchange::Backup) o.exchange = Exchange::Markdown;
    else if (o.command.empty()) o.command = a;
    else if (o.file.empty()) o.file = a;
    else return false;
  }
  if (o.command != "export" && o.command != "import") return false;
  if (o.file.empty()) return false;
  // --mit-fragezeichen belongs to table import only; with any other command or exchange it is a
  // usage error.
  if (o.questionMarks && !(o.command == "import" && o.exchange == Exchange::Table)) return false;
  switch (o.exchange) {
    // Backup export accepts neither another separator nor --ohne-sicherung, while backup import
    // accepts both. Example: export x.LVX --separator , fails here, and export x.LVX --separator ;
    // passes.
    case Exchange::Backup: return o.command == "import" || (o.separator == ";" && o.safetyCopy);
    // The table's own separator is found in its header row.
    case Exchange::Table: return o.command == "export" ? o.safetyCopy : !o.separatorGiven;
    // Markdown is export only, with neither a separator nor --ohne-sicherung.
    case Exchange::Markdown: return o.command == "export" && !o.separatorGiven && o.safetyCopy;
  }
  return false;
}

// A table's separator: ";", "," or Tab (typed as a tab or as "tab").
bool TakeTableSeparator(Options& o) {
  // TableSeparatorOf returns 0 for anything it does not accept, which is how a wrong value is told
  // apart here.
  o.separatorByte = TableSeparatorOf(o.separator);
  return o.separatorByte != 0;
}

int Export(Database& db, std::string path) {
  // The format follows from the file name; for CSV the warning is printed before any work starts.
  const BackupFormat format = ExportFormatOf(path);
  if (format == BackupFormat::Csv) Say(stderr, kCsvExportWarning);
  ConsoleProgress progress;
  const ExportResult r = ExportAllRecords(db, path, format, progress);
  // Ends the progress line before the results are printed.
  progress.End();
  if (r.status == ExportStatus::NoRecords) {
    Say(stderr, "Die Datenbank enth\xE4lt keine Datens\xE4tze; es wurde nichts exportiert.");
    // An empty database counts as a failure with exit code 1.
    return kFailed;
  }
  if (r.status == ExportStatus::Failed) {
    Say(stderr, "Export fehlgeschlagen: " + Utf8ToCp1252(path) + ": " + r.error +
                    " (eine vorhandene Datei ist unver\xE4ndert)");
    return kFailed;
  }
  // Records whose control characters were replaced are listed by ID; the export still succeeds.
  for (const std::string& id : r.cleaned)
    Say(stderr, "Hinweis: Steuerzeichen 0x04/0x05 in [" + id + "] als Leerzeichen gesichert.");
  for (const LostInRecord& lost : r.lost)
    std::fprintf(stderr, "Hinweis: Zeichen ohne Windows-1252-Entsprechung als ? gesichert: %s\n",
                 LostCharactersLine(lost).c_str());
  // Only this count line goes to standard output, as the help text says.
  Say(stdout, std::to_string(r.count) + " Datens\xE4tze in Datei: " + ShownFileName(path) + " exportiert");
  return kSuccess;
}

int ExportForOthers(Database& db, const Options& o) {
  const bool table = o.exchange == Exchange::Table;
  std::error_code ec;
  // Markdown only: the folder name must not exist in any form. symlink_status also sees a dangling
  // link, and a status error gives type none, which refuses as well.
  if (!table && std::filesystem::symlink_status(o.file, ec).type() != std::filesystem::file_type::not_found) {
    Say(stderr, "Export nicht m\xF6glich: " + Utf8ToCp1252(o.file) +
                    " gibt es schon; es bleibt unver\xE4ndert. Bitte einen neuen Ordnernamen angeben.");
    return kFailed;
  }
  ConsoleProgress progress;
  // Both exports return ExportResult, so the checks below serve the table and Markdown alike.
  const ExportResult r = table ? ExportTable(db, o.file, o.separatorByte, progress)
                               : ExportMarkdown(db, o.file, false, progress);
  progress.End();
  if (r.status == ExportStatus::NoRecords) {
    Say(stderr, "Die Datenbank enth\xE4lt keine Datens\xE4tze; es wurde nichts exportiert.");
    return kFailed;
  }
  if (r.status == ExportStatus::Failed) {
    Say(stderr, "Export fehlgeschlagen: " + Utf8ToCp1252(o.file) + ": " + r.error +
                    (table ? " (eine vorhandene Datei ist unver\xE4ndert)"
                           : " (ein vorhandener Ordner ist unver\xE4ndert)"));
    return kFailed;
  }
  for (const LostInRecord& lost : r.lost)
    std::fprintf(stderr, "Hinweis: Zeichen ohne Windows-1252-Entsprechung als ? geschrieben: %s\n",
                 LostCharactersLine(lost).c_str());
  Say(stdout, std::to_string(r.count) + " Datens\xE4tze in " + (table ? "Datei: " : "Ordner: ") +
                  ShownFileName(o.file) + " exportiert");
  return kSuccess;
}

// The import's own safety copy; false, after saying why, when it could not be
// written (nothing is imported then).
bool SafetyCopyBeforeImport(Database& db, Clock& clock, const std::string& programDir, ConsoleProgress& progress) {
  // Written before any row is stored; its progress goes through the same observer the import then
  // uses.
  const SafetyCopyResult copy = WriteSafetyCopy(db, clock, programDir, SafetyKind::Import, progress);
  progress.End();
  if (!copy.ok) {
    Say(stderr, "Die Sicherungskopie konnte nicht geschrieben werden: " + copy.error +
                    "\nNichts wurde importiert (--ohne-sicherung importiert ohne Kopie).");
    return false;
  }
  // An empty file name on success is allowed, and then no copy is named.
  if (!copy.file.empty()) Say(stderr, "Sicherungskopie: " + Utf8ToCp1252(copy.file));
  return true;
}

// A row refused by the tool is skipped, so an import stops only on a failed
// statement; what it stored before that is not kept either.
const std::string kImportStopped = kImportCancelled;

// The rows of one file stored in one transaction, after the import's safety
// copy, and their count told. `store` stores them and returns why none may be
// kept, or nothing.
int StoreImportedRows(Database& db, const std::string& programDir, const Options& o, const std::string& title,
                      std::int64_t size, const std::function<std::string(RecordImporter&)>& store) {
  // One clock dates both the safety copy and the imported records.
  SystemClock clock;
  ConsoleProgress progress;
  // A failed safety copy stops before the transaction starts, so the database is untouched.
  if (o.safetyCopy && !SafetyCopyBeforeImport(db, clock, programDir, progress)) return kFailed;
  // The versions kept of each replaced record follow the program's own setting.
  ConsolePlatform settingsPlatform;
  RecordImporter importer(db, clock, progress, ReadProgramSettings(settingsPlatform.Settings()).historyDepth);
  std::string refusal;
  bool kept;
  {
    // One transaction for the whole file. Commit is called only when store gave no refusal, and
    // kept is false when Commit fails.
    Database::Batch batch(db);
    // Begins after the safety copy has closed its own line. Step(size) then draws 100 % whether or
    // not store moved the count to the end.
    progress.Begin(title, size);
    refusal = store(importer);
    progress.Step(size);
    progress.End();
    kept = refusal.empty() && batch.Commit();
  }
  // A refusal prints its reason and returns before the pruning below, so the old safety copies
  // stay.
  if (!refusal.empty()) {
    Say(stderr, refusal);
    return kFailed;
  }
  // Only now: the file read may itself be one of the old copies.
  if (o.safetyCopy) PruneSafetyCopies(programDir, SafetyKind::Import, o.file);
  // When the commit failed, the count shown is 0 and the exit code is 1.
  Say(stdout, std::to_string(kept ? importer.Stored() : 0) + " Datens\xE4tze importiert");
  // Skipped rows make the exit code 1 even though the stored rows are kept.
  return kept && importer.Refused() == 0 ? kSuccess : kFailed;
}

int ImportTableFile(Database& db, const std::string& programDir, const Options& o) {
  // The whole table is held in memory, since CheckTable and ImportTableRows both go over it.
  Expected<std::string, std::string> read = ReadWholeFile(o.file);
  if (!read) {
    Say(stderr, "Import nicht m\xF6glich: " + Utf8ToCp1252(o.file) + ": " + Utf8ToCp1252(read.error()));
    return kFailed;
  }
  const std::string data = std::move(read).value();
  // The check runs before the safety copy, so a table without an ID column, or with characters
  // rejected below, leaves the database and the copies untouched.
  const TableCheck check = CheckTable(data);
  if (check.status == TableCheckStatus::NoIdColumn) {
    Say(stderr, kNoIdColumn);
    return kFailed;
  }
  Say(stderr, "Gelesen als " + TableReadAsText(check) + ", " + std::to_string(check.rows) + " Zeilen.");
  if (!check.header.unknown.empty()) Say(stderr, "Hinweis: " + UnknownColumnsText(check.header.unknown));
  if (!check.lost.empty()) {
    Say(stderr, o.questionMarks ? "Diese Zeichen kennt Windows-1252 nicht; sie werden als ? gespeichert:"
                                : "Diese Zeichen kennt Windows-1252 nicht:");
    for (const LostInRow& row : check.lost) std::fprintf(stderr, "  %s\n", LostInRowLine(row).c_str());
    if (!o.questionMarks) {
      Say(stderr, "Es wurde nichts importiert (--mit-fragezeichen speichert sie als ?).");
      return kFailed;
    }
  }
  // The file's byte size is the progress scale. The lambda runs inside StoreImportedRows while
  // data and check are still in scope.
  return StoreImportedRows(db, programDir, o, "Daten-Import (Tabelle)", static_cast<std::int64_t>(data.size()),
                           [&](RecordImporter& importer) {
                             // When ImportTableRows returns false, the refusal keeps the
                             // transaction from being committed.
                             return ImportTableRows(importer, data, check) ? std::string() : kImportStopped;
                           });
}

int Import(Database& db, const std::string& programDir, const Options& o) {
  // The format follows from the file name; an unknown one fails before anything is read.
  const BackupFormat format = ImportFormatOf(o.file);
  if (format == BackupFormat::Unknown) {
    Say(stderr, kUnknownImportFormat);
    return kFailed;
  }
  std::string csv, why;
  std::string_view data;
  // LVX is streamed from the open file, with Size() as the progress scale. CSV is read whole, and
  // data views csv, which lives until this function returns.
  LvxStream stream;
  std::int64_t size = 0;
  if (format == BackupFormat::Lvx) {
    if (stream.Open(o.file, why) != ReadStatus::Read) {
      Say(stderr, "Import nicht m\xF6glich: " + Utf8ToCp1252(o.file) + ": " + why);
      return kFailed;
    }
    size = stream.Size();
  } else {
    Expected<std::string, std::string> read = ReadWholeFile(o.file);
    if (!read) {
      Say(stderr, "Import nicht m\xF6glich: " + Utf8ToCp1252(o.file) + ": " + Utf8ToCp1252(read.error()));
      return kFailed;
    }
    csv = std::move(read).value();
    data = csv;
    size = static_cast<std::int64_t>(data.size());
  }
  const int outcome = StoreImportedRows(
      db, programDir, o, format == BackupFormat::Lvx ? "Daten-Import (LVX)" : "Daten-Import (CSV)", size,
      [&](RecordImporter& importer) {
        const bool finished =
            format == BackupFormat::Lvx ? stream.ImportInto(importer) : importer.ImportCsv(data, o.separatorByte);
        // Rows from a file that changed while it was read are not kept.
        if (stream.Damaged())
          return "Import nicht m\xF6glich: " + Utf8ToCp1252(o.file) + ": " + kFileChangedWhileRead;
        return finished ? std::string() : kImportStopped;
      });
  // Closed only after StoreImportedRows returns, since the lambda reads from the stream.
  stream.Close();
  return outcome;
}

}  // namespace

int main(int argc, char** argv) {
  // --help and --version take effect anywhere in the line, before any other argument is checked.
  // Example: lorvik-backup export --help prints the help and exits 0.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::fputs(kHelp, stdout);
      return kSuccess;
    }
    if (std::strcmp(argv[i], "--version") == 0 || std::strcmp(argv[i], "-V") == 0) {
      std::printf("lorvik-backup %s\n", kProgramVersion);
      return kSuccess;
    }
  }
  // Must come before ParseArguments and TakeSeparator, because ArgumentCharacters decodes with
  // LC_CTYPE.
  std::setlocale(LC_CTYPE, "");  // arguments come in the terminal's encoding
  Options o;
  if (!ParseArguments(argc, argv, o)) {
    // Any rejected call prints the full help on standard error and exits with code 2.
    std::fputs(kHelp, stderr);
    return kUsage;
  }
  // Separators are checked before the lock and the database, so a usage error touches neither.
  if (o.exchange == Exchange::Table && o.command == "export" && !TakeTableSeparator(o)) {
    std::fprintf(stderr, "Unzulässiges Trennzeichen [%s]: Eine Tabelle trennt mit \";\", \",\" oder Tab.\n",
                 o.separator.c_str());
    return kUsage;
  }
  // An empty value, as from --separator=, gets its own message instead of the code-page one.
  if (o.exchange == Exchange::Backup && o.command == "import" && o.separator.empty()) {
    Say(stderr, "Es wurde kein Trennzeichen angegeben.");
    return kUsage;
  }
  if (o.exchange == Exchange::Backup && o.command == "import" && !TakeSeparator(o)) {
    // The argument is shown as it was typed, in the terminal's own encoding.
    std::fprintf(stderr,
                 "Unzulässiges Trennzeichen [%s]: Es muss genau ein Zeichen sein, das Windows-1252 kennt.\n",
                 o.separator.c_str());
    return kUsage;
  }
  std::error_code ec;
  // On error, absolute gives an empty path; programFolder then stays empty, and the database name
  // is looked up relative to the working directory.
  const std::string programDir = std::filesystem::absolute(FindProgramDir(), ec).string();
  ConsolePlatform platform;
  // AlreadyRunning stops with exit code 3; any other result lets the work go on.
  const LockResult lock = platform.AcquireInstanceLock(kWindowTitle);
  if (lock == LockResult::AlreadyRunning) {
    Say(stderr, "Lorvik l\xE4uft gerade. Bitte das Programm beenden und die Sicherung dann erneut starten.");
    return kProgramRunning;
  }
  // Adds a slash unless the path is empty or already ends in one, so /opt/lorvik becomes
  // /opt/lorvik/.
  const std::string programFolder = programDir + (programDir.empty() || programDir.back() == '/' ? "" : "/");
  const std::string dbFile = programFolder + kDatabaseFile;
  // A missing, non-regular or empty file is refused before Open. An Open that does not report an
  // existing database also ends with exit code 1.
  if (!std::filesystem::is_regular_file(dbFile, ec) || std::filesystem::file_size(dbFile, ec) == 0) {
    Say(stderr, "Keine Datenbank gefunden: " + Utf8ToCp1252(dbFile));
    return kFailed;
  }
  ConsoleErrors errors;
  Database db(&errors);
  if (db.Open(dbFile) != OpenOutcome::Existing) return kFailed;
  // Run on the opened file before any export or import, so the lookup indexes and the history
  // table are present.
  EnsureLookupIndexes(db);
  EnsureHistoryTable(db);
  int code;
  if (o.exchange != Exchange::Backup) {
    code = o.command == "export" ? ExportForOthers(db, o) : ImportTableFile(db, programFolder, o);
  } else {
    code = o.command == "export" ? Export(db, o.file) : Import(db, programFolder, o);
  }
  // Reached on every path once the work has run; all earlier failures return before the database
  // is opened.
  db.Close();
  return code;
}
