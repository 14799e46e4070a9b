/*
 * Drives the table exchange from the menu. Export asks for a name and type, then either writes a
 * table with a separator the user types or writes a Markdown folder. Before handing the work to
 * RunExport, it checks what already stands at the path. Import reads the whole file and checks it
 * with CheckTable. It then shows what was found and warns about characters that cannot be stored.
 * Only after that does it open the progress window and store the rows through RunImport. Each
 * question answered with no or cancel ends the command before anything is written or stored.
 */
#include "exchange/TableExchange.h"

#include "exchange/Backup.h"
#include "exchange/MarkdownExport.h"
#include "exchange/SafeFile.h"
#include "exchange/TableCore.h"
#include "records/ShownProgress.h"
#include "storage/Cp1252.h"

namespace lorvik {
namespace {

const char kExportTitle[] = "Exportieren f\xFCr andere Programme";
const char kExportProposal[] = "Lorvik-Tabelle.csv";
const char kExportFilter[] = "Tabelle (*.csv)|*.csv|Markdown-Ordner|*";
constexpr int kMarkdownType = 1;  // the second type of kExportFilter
const char kSeparatorTitle[] = "Trennzeichen der Tabelle";
const char kSeparatorPrompt[] = "Welches Trennzeichen soll die Tabelle haben? (; , oder Tab)";
const char kBadSeparator[] =
    "Als Trennzeichen sind nur \";\", \",\" und Tab m\xF6glich.\r\nEs wurde nichts exportiert.";
const char kImportTitle[] = "Tabelle importieren";
const char kImportFilter[] = "Tabelle (*.csv)|*.csv|Alle Dateien|*.*";
const char kUnstorableQuestion[] =
    "Achtung, folgende Zeichen k\xF6nnen nicht gespeichert werden:\r\n\r\n";
const char kUnstorableTail[] =
    "\r\nAn ihrer Stelle wird je ein Fragezeichen (?) gespeichert.\r\n"
    "Trotzdem importieren? (Abbrechen: es wird nichts importiert)\r\n";

// At most this many rows of lost characters are listed; with 14 such rows, 10 lines follow and
// then a line giving the total of 14.
constexpr std::size_t kRowsNamed = 10;

// Case is ignored for ASCII letters only, so "Notes.CSV" counts, and a name shorter than four
// bytes never does.
bool EndsWithCsv(const std::string& path) {
  if (path.size() < 4) return false;
  std::string tail = path.substr(path.size() - 4);
  for (char& c : tail)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return tail == ".csv";
}

// Trailing slashes are dropped, so "a/b//" becomes "a/b"; a lone "/" is kept because the loop
// stops at one byte.
std::string ShownPathWithoutSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

void ExportTableTo(App& app, const std::string& path) {
  // ";" is offered as the default answer. If TableSeparatorOf returns 0 for the answer, a warning
  // is shown and nothing is written.
  const std::optional<std::string> answer = app.screen.InputRequester(kSeparatorTitle, kSeparatorPrompt, ";");
  if (!answer) return;  // dismissed: nothing written
  const char separator = TableSeparatorOf(*answer);
  if (separator == 0) {
    app.Message(kBadSeparator, MbIconWarning | MbOk);
    return;
  }
  RunExport(app, path, [&](BackupObserver& observer) { return ExportTable(app.db, path, separator, observer); });
}

std::string FolderExistsQuestion(const std::string& shown) {
  return "Den Ordner [" + shown + "] gibt es schon.\r\n"
         "Soll er durch den neuen ersetzt werden? Alles, was er enth\xE4lt, geht dabei verloren.\r\n\r\n"
         "Nein: Der Ordner bleibt unver\xE4ndert, und es wird nichts exportiert.";
}

std::string NotAFolderText(const std::string& shown) {
  return "Unter dem Namen [" + shown + "] gibt es schon eine Datei.\r\n"
         "Der Markdown-Ordner braucht einen eigenen Namen; es wurde nichts exportiert.";
}

void ExportMarkdownTo(App& app, const std::string& path) {
  const std::string shown = ShownFileName(path);
  bool replace = false;
  // The size decides the branch. -2 leads to the replace-folder question, and replace becomes true
  // only after Yes. Any other non-negative size means a file already has that name, and the export
  // stops. Other negative values go on with replace false.
  const std::int64_t size = app.platform.FileSize(path);
  if (size == -2) {
    if (app.Message(FolderExistsQuestion(shown), MbIconWarning | MbYesNo | MbDefaultSecond) != ResultYes) return;
    replace = true;
  } else if (size >= 0) {
    app.Message(NotAFolderText(shown), MbIconWarning | MbOk);
    return;
  }
  RunExport(
      app, path, [&](BackupObserver& observer) { return ExportMarkdown(app.db, path, replace, observer); },
      ExportTarget::Folder);
}

// The start question: what was found and what will happen. Unknown columns
// are named here once.
std::string StartText(const TableCheck& check) {
  std::string text =
      "Der Tabellen-Import wird jetzt gestartet.\r\n"
      "Dabei werden neue Datens\xE4tze hinzugef\xFCgt\r\n"
      "und bereits vorhandene \xFC" "berschrieben.\r\n\r\n" +
      std::to_string(check.rows) + " Zeilen, " + TableReadAsText(check) + "\r\n";
  if (!check.header.unknown.empty()) text += "\r\n" + UnknownColumnsText(check.header.unknown) + "\r\n";
  return text;
}

// UTF-8, so the characters themselves can be shown beside their codes.
std::string UnstorableText(const std::vector<LostInRow>& lost) {
  // The Windows-1252 constants are converted because LostInRowLine yields UTF-8 and the whole text
  // is shown through DisplayMessageUtf8.
  std::string text = Cp1252ToUtf8(kUnstorableQuestion);
  for (std::size_t i = 0; i < lost.size() && i < kRowsNamed; ++i) text += LostInRowLine(lost[i]) + "\r\n";
  if (lost.size() > kRowsNamed)
    text += "... (" + std::to_string(lost.size()) + Cp1252ToUtf8(" Zeilen insgesamt)\r\n");
  return text + Cp1252ToUtf8(kUnstorableTail);
}

}  // namespace

void ExportForOtherPrograms(App& app) {
  std::string path;
  int type = 0;
  for (;;) {
    const std::string typed =
        app.screen.SaveFileRequesterWithType(kExportTitle, kExportProposal, kExportFilter, type);
    if (typed.empty()) return;
    path = typed;
    // Only the Markdown type with a name not ending in ".csv" becomes a folder; a Markdown choice
    // named "x.csv" is written as a table.
    if (type == kMarkdownType && !EndsWithCsv(path)) {
      ExportMarkdownTo(app, ShownPathWithoutSlash(path));
      return;
    }
    // A table gets ".csv" when its name lacks it; that names another file,
    // which must not be replaced unasked either. No: choose again.
    if (!EndsWithCsv(path)) path += ".csv";
    // The loop ends when the typed name was kept, when the extended name names no existing file,
    // or when replacing it was confirmed. For example, "liste" becomes "liste.csv"; if that exists
    // and replacing is declined, the requester opens again with the chosen type.
    if (path == typed || !app.platform.FileExists(path) || app.screen.ConfirmReplace(kExportTitle, path)) break;
  }
  ExportTableTo(app, path);
}

void ImportTable(App& app) {
  const std::string path = app.screen.OpenFileRequester(kImportTitle, "", kImportFilter);
  if (path.empty()) return;
  const std::string shown = ShownFileName(path);
  Expected<std::string, std::string> read = ReadWholeFile(path);
  if (!read) {
    app.Message(UnreadableFileText(shown, Utf8ToCp1252(read.error())), MbIconWarning | MbOk);
    return;
  }
  const std::string data = std::move(read).value();
  // The whole table is checked before any question, so a table without an ID column is refused
  // before any import or transaction starts.
  const TableCheck check = CheckTable(data);
  if (check.status == TableCheckStatus::NoIdColumn) {
    app.Message(kNoIdColumn, MbIconWarning | MbOk);
    return;
  }
  if (app.Message(StartText(check), MbIconInformation | MbOkCancel) == ResultCancel) return;
  // This question appears only when some row lost characters; any answer but OK ends the import
  // with nothing stored.
  if (!check.lost.empty() &&
      app.screen.DisplayMessageUtf8(kWindowTitle, UnstorableText(check.lost), MbIconWarning | MbOkCancel) !=
          ResultOk)
    return;
  // Progress is counted in bytes of the file, not in rows, so the bar follows the amount read.
  const auto steps = static_cast<std::int64_t>(data.size());
  app.screen.OpenProgressWindow("Daten-Import (Tabelle)", BarSteps(steps));
  const ImportEnd end = RunImport(app, path, steps, [&](RecordImporter& importer) {
    ImportTableRows(importer, data, check);
    return true;
  });
  FinishImport(app, end);
}

}  // namespace lorvik
